<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name>Lanternquill</name>
    <message id="main.mnu_File.caption">
        <source>&amp;File</source>
        <translation>&amp;File</translation>
    </message>
    <message id="main.mnu_Settings.caption">
        <source>&amp;Settings</source>
        <translation>&amp;Settings</translation>
    </message>
    <message id="main.mnu_Help.caption">
        <source>&amp;Help</source>
        <translation>&amp;Help</translation>
    </message>
    <message id="main.Action1.caption">
        <source>&amp;Scan</source>
        <translation>&amp;Scan</translation>
    </message>
    <message id="main.FileExit1.caption">
        <source>E&amp;xit</source>
        <translation>E&amp;xit</translation>
    </message>
    <message id="main.FileExit1.hint">
        <source>Exit|Quits the application</source>
        <translation>Exit|Quits the application</translation>
    </message>
    <message id="main.Action_OnlineFAQ.caption">
        <source>&amp;Online FAQ</source>
        <translation>&amp;Online FAQ</translation>
    </message>
    <message id="main.Action_LanternquillOnLine.caption">
        <source>&amp;Lanternquill on-line</source>
        <translation>&amp;Lanternquill on-line</translation>
    </message>
    <message id="main.Action_About.caption">
        <source>&amp;About...</source>
        <translation>&amp;About...</translation>
    </message>
    <message id="main.gb_Presets.caption">
        <source>Presets</source>
        <translation>Presets</translation>
    </message>
    <message id="main.sbtn_AddPreset.hint">
        <source>Add preset</source>
        <translation>Add preset</translation>
    </message>
    <message id="main.sbtn_DelPreset.hint">
        <source>Delete selected preset</source>
        <translation>Delete selected preset</translation>
    </message>
    <message id="main.gb_ServerScanner.caption">
        <source>Servers &amp;&amp; scanners</source>
        <translation>Servers &amp;&amp; scanners</translation>
    </message>
    <message id="main.cmb_Server.hint">
        <source>Available servers</source>
        <translation>Available servers</translation>
    </message>
    <message id="main.spd_AddServer.hint">
        <source>Servers</source>
        <translation>Servers</translation>
    </message>
    <message id="main.cmb_Scanner.hint">
        <source>Scanners installed on current server</source>
        <translation>Scanners installed on current server</translation>
    </message>
    <message id="main.gb_Documents.caption">
        <source>Documents</source>
        <translation>Documents</translation>
    </message>
    <message id="main.cb_Multiple.caption">
        <source>Scan multiple documents</source>
        <translation>Scan multiple documents</translation>
    </message>
    <message id="main.rb_MultiFile.caption">
        <source>Create one file for each image</source>
        <translation>Create one file for each image</translation>
    </message>
    <message id="main.rb_OneFile.caption">
        <source>Create a single multipage file</source>
        <translation>Create a single multipage file</translation>
    </message>
    <message id="main.cb_Adf.caption">
        <source>Auto feeder</source>
        <translation>Auto feeder</translation>
    </message>
    <message id="main.cb_Duplex.caption">
        <source>Both sides</source>
        <translation>Both sides</translation>
    </message>
    <message id="main.cb_SkipBlank.caption">
        <source>Skip blank pages</source>
        <translation>Skip blank pages</translation>
    </message>
    <message id="main.gb_AutoScan.caption">
        <source>Autoscan with delay</source>
        <translation>Autoscan with delay</translation>
    </message>
    <message id="main.cb_UseTimer.caption">
        <source>Use timer</source>
        <translation>Use timer</translation>
    </message>
    <message id="main.cb_UseTimer.hint">
        <source>Check for set up timer</source>
        <translation>Check for set up timer</translation>
    </message>
    <message id="main.lbl_Delay.caption">
        <source>Delay</source>
        <translation>Delay</translation>
    </message>
    <message id="main.edt_Delay.hint">
        <source>Delay for source changing, seconds</source>
        <translation>Delay for source changing, seconds</translation>
    </message>
    <message id="main.lbl_Quantity.caption">
        <source>Quantity</source>
        <translation>Quantity</translation>
    </message>
    <message id="main.edt_Quantity.hint">
        <source>Quantity of pages</source>
        <translation>Quantity of pages</translation>
    </message>
    <message id="main.gb_Settings.caption">
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message id="main.lbl_Resolution.caption">
        <source>Resolution</source>
        <translation>Resolution</translation>
    </message>
    <message id="main.lbl_ColorMode.caption">
        <source>Color mode</source>
        <translation>Color mode</translation>
    </message>
    <message id="main.cmb_ColorMode.item0">
        <source>Black/white</source>
        <translation>Black/white</translation>
    </message>
    <message id="main.cmb_ColorMode.item1">
        <source>Gray</source>
        <translation>Gray</translation>
    </message>
    <message id="main.cmb_ColorMode.item2">
        <source>Color</source>
        <translation>Color</translation>
    </message>
    <message id="main.gb_FolderFormat.caption">
        <source>Destination folder &amp;&amp; format</source>
        <translation>Destination folder &amp;&amp; format</translation>
    </message>
    <message id="main.lbl_Compression.caption">
        <source>Quality</source>
        <translation>Quality</translation>
    </message>
    <message id="main.cmb_TIFF.hint">
        <source>TIFF compression</source>
        <translation>TIFF compression</translation>
    </message>
    <message id="main.btn_Go.caption">
        <source>Scan</source>
        <translation>Scan</translation>
    </message>
    <message id="main.btn_Go.hint">
        <source>Launch scanning process</source>
        <translation>Launch scanning process</translation>
    </message>
    <message id="main.siBrowseForFolder.DialogCaption">
        <source>Destination folder</source>
        <translation>Destination folder</translation>
    </message>
    <message id="main.siBrowseForFolder.Title">
        <source>Pick a folder</source>
        <translation>Pick a folder</translation>
    </message>
    <message id="main.IDS_1">
        <source>Preset must have name</source>
        <translation>Preset must have name</translation>
    </message>
    <message id="main.IDS_2">
        <source>Host not found</source>
        <translation>Host not found</translation>
    </message>
    <message id="main.IDS_3">
        <source>Connection timed out</source>
        <translation>Connection timed out</translation>
    </message>
    <message id="main.IDS_4">
        <source>Error opening remote Data Source</source>
        <translation>Error opening remote Data Source</translation>
    </message>
    <message id="main.IDS_5">
        <source>https://www.brightfen.com/lanternquill/faq/</source>
        <translation>https://www.brightfen.com/lanternquill/faq/</translation>
    </message>
    <message id="main.IDS_6">
        <source>Lanternquill Standard Client is older than server.
Please install appropriate version of the Lanternquill Standard Client.</source>
        <translation>Lanternquill Standard Client is older than server.
Please install appropriate version of the Lanternquill Standard Client.</translation>
    </message>
    <message id="main.IDS_7">
        <source>Please add at least one server scanner plugged to</source>
        <translation>Please add at least one server scanner plugged to</translation>
    </message>
    <message id="main.IDS_8">
        <source>Lanternquill Server is older than client.
Please install updated version of the Lanternquill Server.</source>
        <translation>Lanternquill Server is older than client.
Please install updated version of the Lanternquill Server.</translation>
    </message>
    <message id="main.IDS_9">
        <source>Version Check</source>
        <translation>Version Check</translation>
    </message>
    <message id="main.IDS_10">
        <source>Version check error</source>
        <translation>Version check error</translation>
    </message>
    <message id="main.IDS_11">
        <source>https://www.brightfen.com/lanternquill/</source>
        <translation>https://www.brightfen.com/lanternquill/</translation>
    </message>
    <message id="main.IDS_12">
        <source>Receiving scanner's list from server </source>
        <translation>Receiving scanner's list from server </translation>
    </message>
    <message id="main.IDS_13">
        <source>Scanning failed. Check the scanner</source>
        <translation>Scanning failed. Check the scanner</translation>
    </message>
    <message id="main.IDS_14">
        <source>Unable to create directory.</source>
        <translation>Unable to create directory.</translation>
    </message>
    <message id="main.IDS_15">
        <source>Ready</source>
        <translation>Ready</translation>
    </message>
    <message id="main.IDS_16">
        <source>This server doesn't have any TWAIN devices or TWAIN operation error occured on server</source>
        <translation>This server doesn't have any TWAIN devices or TWAIN operation error occured on server</translation>
    </message>
    <message id="main.IDS_17">
        <source>Can't communicate with server. Check your server and network connections</source>
        <translation>Can't communicate with server. Check your server and network connections</translation>
    </message>
    <message id="main.IDS_18">
        <source>Selected server busied by another user. Try another server or wait please.</source>
        <translation>Selected server busied by another user. Try another server or wait please.</translation>
    </message>
    <message id="main.IDS_19">
        <source>Page # </source>
        <translation>Page # </translation>
    </message>
    <message id="main.IDS_20">
        <source>Scanning...</source>
        <translation>Scanning...</translation>
    </message>
    <message id="main.IDS_21">
        <source>Select a scanner</source>
        <translation>Select a scanner</translation>
    </message>
    <message id="main.IDS_22">
        <source>Select a destination folder</source>
        <translation>Select a destination folder</translation>
    </message>
    <message id="main.IDS_23">
        <source>Do you want to add preset with current settings?</source>
        <translation>Do you want to add preset with current settings?</translation>
    </message>
    <message id="main.IDS_24">
        <source>Adding preset</source>
        <translation>Adding preset</translation>
    </message>
    <message id="main.IDS_25">
        <source>Preset name</source>
        <translation>Preset name</translation>
    </message>
    <message id="main.IDS_26">
        <source>Type the most appropriate name for this preset</source>
        <translation>Type the most appropriate name for this preset</translation>
    </message>
    <message id="main.IDS_27">
        <source>New preset</source>
        <translation>New preset</translation>
    </message>
    <message id="main.IDS_44">
        <source>Do you want to delete </source>
        <translation>Do you want to delete </translation>
    </message>
    <message id="main.IDS_45">
        <source> preset?</source>
        <translation> preset?</translation>
    </message>
    <message id="main.IDS_46">
        <source>Deleting preset</source>
        <translation>Deleting preset</translation>
    </message>
    <message id="main.IDS_87">
        <source>Starting scanning from remote scanner</source>
        <translation>Starting scanning from remote scanner</translation>
    </message>
    <message id="main.IDS_88">
        <source>Selected folder doesn't exists. Would you like to create it?</source>
        <translation>Selected folder doesn't exists. Would you like to create it?</translation>
    </message>
    <message id="main.IDS_92">
        <source>Connecting</source>
        <translation>Connecting</translation>
    </message>
    <message id="main.IDS_93">
        <source>Sending parameters to server</source>
        <translation>Sending parameters to server</translation>
    </message>
    <message id="main.IDS_95">
        <source>Start scanning with Timer</source>
        <translation>Start scanning with Timer</translation>
    </message>
    <message id="main.IDS_97">
        <source>Scanning from remote </source>
        <translation>Scanning from remote </translation>
    </message>
    <message id="main.IDS_98">
        <source> at </source>
        <translation> at </translation>
    </message>
    <message id="main.IDS_102">
        <source>Start scanning from automatic document feeder</source>
        <translation>Start scanning from automatic document feeder</translation>
    </message>
    <message id="main.IDS_106">
        <source>Connecting to remote (</source>
        <translation>Connecting to remote (</translation>
    </message>
    <message id="main.IDS_107">
        <source>) server</source>
        <translation>) server</translation>
    </message>
    <message id="main.IDS_108">
        <source>Connected to remote (</source>
        <translation>Connected to remote (</translation>
    </message>
    <message id="main.IDS_109">
        <source>) server. Open scanner</source>
        <translation>) server. Open scanner</translation>
    </message>
    <message id="main.IDS_200">
        <source>Cannot create the file %1</source>
        <translation>Cannot create the file %1</translation>
    </message>
    <message id="main.IDS_201">
        <source>Cannot write the file %1</source>
        <translation>Cannot write the file %1</translation>
    </message>
    <message id="main.IDS_202">
        <source>The field "%1" does not hold a whole number</source>
        <translation>The field "%1" does not hold a whole number</translation>
    </message>
    <message id="main.IDS_203">
        <source>The operation failed unexpectedly; the client log has the details.</source>
        <translation>The operation failed unexpectedly; the client log has the details.</translation>
    </message>
    <message id="main.cb_Straighten.caption">
        <source>Straighten pages</source>
        <translation>Straighten pages</translation>
    </message>
    <message id="main.cb_Searchable.caption">
        <source>Searchable text</source>
        <translation>Searchable text</translation>
    </message>
    <message id="main.btn_OcrLanguages.hint">
        <source>Languages of the text</source>
        <translation>Languages of the text</translation>
    </message>
    <message id="main.gb_Preview.caption">
        <source>Preview</source>
        <translation>Preview</translation>
    </message>
    <message id="main.btn_Preview.caption">
        <source>Preview</source>
        <translation>Preview</translation>
    </message>
    <message id="main.btn_Preview.hint">
        <source>Scan the whole glass quickly at low resolution</source>
        <translation>Scan the whole glass quickly at low resolution</translation>
    </message>
    <message id="main.btn_WholePage.caption">
        <source>Whole page</source>
        <translation>Whole page</translation>
    </message>
    <message id="main.btn_WholePage.hint">
        <source>Scan the whole page again, not a part of it</source>
        <translation>Scan the whole page again, not a part of it</translation>
    </message>
    <message id="main.lbl_RegionLeft.caption">
        <source>Left</source>
        <translation>Left</translation>
    </message>
    <message id="main.lbl_RegionTop.caption">
        <source>Top</source>
        <translation>Top</translation>
    </message>
    <message id="main.lbl_RegionWidth.caption">
        <source>Width</source>
        <translation>Width</translation>
    </message>
    <message id="main.lbl_RegionHeight.caption">
        <source>Height</source>
        <translation>Height</translation>
    </message>
    <message id="main.gb_Received.caption">
        <source>Received pages</source>
        <translation>Received pages</translation>
    </message>
    <message id="main.lst_Received.hint">
        <source>Double-click a page to open its file</source>
        <translation>Double-click a page to open its file</translation>
    </message>
    <message id="main.btn_OpenFolder.caption">
        <source>Open folder</source>
        <translation>Open folder</translation>
    </message>
    <message id="main.btn_OpenFolder.hint">
        <source>Open the folder the files were stored in</source>
        <translation>Open the folder the files were stored in</translation>
    </message>
    <message id="main.prg_Transfer.hint">
        <source>The file that is arriving</source>
        <translation>The file that is arriving</translation>
    </message>
    <message id="main.IDS_300">
        <source>Scanning a preview...</source>
        <translation>Scanning a preview...</translation>
    </message>
    <message id="main.IDS_301">
        <source>This server scans the whole page</source>
        <translation>This server scans the whole page</translation>
    </message>
    <message id="main.IDS_302">
        <source>Drag on the preview to choose the part to scan</source>
        <translation>Drag on the preview to choose the part to scan</translation>
    </message>
    <message id="main.IDS_303">
        <source>Press Preview to see the page</source>
        <translation>Press Preview to see the page</translation>
    </message>
    <message id="main.IDS_304">
        <source> mm</source>
        <translation> mm</translation>
    </message>
    <message id="main.IDS_305">
        <source>Server's languages</source>
        <translation>Server's languages</translation>
    </message>
    <message id="main.IDS_320">
        <source>The server cannot run the document steps: %1</source>
        <translation>The server cannot run the document steps: %1</translation>
    </message>
    <message id="std.Warning">
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message id="std.Error">
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message id="std.Information">
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message id="std.Confirm">
        <source>Confirm</source>
        <translation>Confirm</translation>
    </message>
    <message id="addserver.Tfrm_AddServer.caption">
        <source>Adding new server</source>
        <translation>Adding new server</translation>
    </message>
    <message id="addserver.gb_Servers.caption">
        <source>Servers</source>
        <translation>Servers</translation>
    </message>
    <message id="addserver.btn_Search.caption">
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message id="addserver.btn_Delete.caption">
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message id="addserver.gb_NewServer.caption">
        <source>New server</source>
        <translation>New server</translation>
    </message>
    <message id="addserver.lbl_Hint.caption">
        <source>Type your server PC name or IP address 
(192.168.0.5 or comp5 for example)</source>
        <translation>Type your server PC name or IP address 
(192.168.0.5 or comp5 for example)</translation>
    </message>
    <message id="addserver.lbl_Server.caption">
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message id="addserver.lbl_Port.caption">
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message id="addserver.btn_Left.caption">
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message id="addserver.btn_Close.caption">
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message id="addserver.IDS_0">
        <source>You haven't specified server name or address</source>
        <translation>You haven't specified server name or address</translation>
    </message>
    <message id="addserver.IDS_1">
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message id="addserver.IDS_2">
        <source>Port should be integer number</source>
        <translation>Port should be integer number</translation>
    </message>
    <message id="about.Tfrm_About.caption">
        <source>About Lanternquill Standard</source>
        <translation>About Lanternquill Standard</translation>
    </message>
    <message id="about.lbl_Version.caption">
        <source>V. </source>
        <translation>V. </translation>
    </message>
    <message id="about.lbl_Website.caption">
        <source>Web-site:</source>
        <translation>Web-site:</translation>
    </message>
    <message id="about.lbl_Desc.caption">
        <source>Client-server application for scanning via local network</source>
        <translation>Client-server application for scanning via local network</translation>
    </message>
    <message id="about.btn_Close.caption">
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message id="about.IDS_0">
        <source>V. </source>
        <translation>V. </translation>
    </message>
    <message id="about.IDS_2">
        <source>https://www.brightfen.com/lanternquill/</source>
        <translation>https://www.brightfen.com/lanternquill/</translation>
    </message>
    <message id="process.Tfrm_Process.caption">
        <source>Scanning...</source>
        <translation>Scanning...</translation>
    </message>
    <message id="process.Label1.caption">
        <source>Page number</source>
        <translation>Page number</translation>
    </message>
    <message id="process.LabelInfo.caption">
        <source> ...</source>
        <translation> ...</translation>
    </message>
    <message id="process.Button1.caption">
        <source>Next</source>
        <translation>Next</translation>
    </message>
    <message id="process.Button2.caption">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
</TS>

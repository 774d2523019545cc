<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en_US">
<context>
    <name>Lanternquill</name>
    <message id="main.mnu_File.caption">
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message id="main.mnu_Settings.caption">
        <source>&amp;Settings</source>
        <translation>&amp;Einstellungen</translation>
    </message>
    <message id="main.mnu_Help.caption">
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message id="main.Action1.caption">
        <source>&amp;Scan</source>
        <translation>&amp;Scannen</translation>
    </message>
    <message id="main.FileExit1.caption">
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message id="main.FileExit1.hint">
        <source>Exit|Quits the application</source>
        <translation>Beenden|Beendet die Anwendung</translation>
    </message>
    <message id="main.Action_OnlineFAQ.caption">
        <source>&amp;Online FAQ</source>
        <translation>&amp;Online-FAQ</translation>
    </message>
    <message id="main.Action_LanternquillOnLine.caption">
        <source>&amp;Lanternquill on-line</source>
        <translation>&amp;Lanternquill im Internet</translation>
    </message>
    <message id="main.Action_About.caption">
        <source>&amp;About...</source>
        <translation>Ü&amp;ber...</translation>
    </message>
    <message id="main.gb_Presets.caption">
        <source>Presets</source>
        <translation>Profile</translation>
    </message>
    <message id="main.sbtn_AddPreset.hint">
        <source>Add preset</source>
        <translation>Profil hinzufügen</translation>
    </message>
    <message id="main.sbtn_DelPreset.hint">
        <source>Delete selected preset</source>
        <translation>Ausgewähltes Profil löschen</translation>
    </message>
    <message id="main.gb_ServerScanner.caption">
        <source>Servers &amp;&amp; scanners</source>
        <translation>Server &amp;&amp; Scanner</translation>
    </message>
    <message id="main.cmb_Server.hint">
        <source>Available servers</source>
        <translation>Verfügbare Server</translation>
    </message>
    <message id="main.spd_AddServer.hint">
        <source>Servers</source>
        <translation>Serverliste</translation>
    </message>
    <message id="main.cmb_Scanner.hint">
        <source>Scanners installed on current server</source>
        <translation>Auf dem aktuellen Server installierte Scanner</translation>
    </message>
    <message id="main.gb_Documents.caption">
        <source>Documents</source>
        <translation>Dokumente</translation>
    </message>
    <message id="main.cb_Multiple.caption">
        <source>Scan multiple documents</source>
        <translation>Mehrere Dokumente scannen</translation>
    </message>
    <message id="main.rb_MultiFile.caption">
        <source>Create one file for each image</source>
        <translation>Eine Datei pro Bild erstellen</translation>
    </message>
    <message id="main.rb_OneFile.caption">
        <source>Create a single multipage file</source>
        <translation>Eine mehrseitige Datei erstellen</translation>
    </message>
    <message id="main.cb_Adf.caption">
        <source>Auto feeder</source>
        <translation>Automatischer Einzug</translation>
    </message>
    <message id="main.cb_Duplex.caption">
        <source>Both sides</source>
        <translation>Beidseitig</translation>
    </message>
    <message id="main.cb_SkipBlank.caption">
        <source>Skip blank pages</source>
        <translation>Leere Seiten überspringen</translation>
    </message>
    <message id="main.gb_AutoScan.caption">
        <source>Autoscan with delay</source>
        <translation>Automatischer Scan mit Verzögerung</translation>
    </message>
    <message id="main.cb_UseTimer.caption">
        <source>Use timer</source>
        <translation>Timer verwenden</translation>
    </message>
    <message id="main.cb_UseTimer.hint">
        <source>Check for set up timer</source>
        <translation>Aktivieren, um den Timer einzuschalten</translation>
    </message>
    <message id="main.lbl_Delay.caption">
        <source>Delay</source>
        <translation>Verzögerung</translation>
    </message>
    <message id="main.edt_Delay.hint">
        <source>Delay for source changing, seconds</source>
        <translation>Verzögerung für den Dokumentwechsel in Sekunden</translation>
    </message>
    <message id="main.lbl_Quantity.caption">
        <source>Quantity</source>
        <translation>Anzahl</translation>
    </message>
    <message id="main.edt_Quantity.hint">
        <source>Quantity of pages</source>
        <translation>Anzahl der Seiten</translation>
    </message>
    <message id="main.gb_Settings.caption">
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message id="main.lbl_Resolution.caption">
        <source>Resolution</source>
        <translation>Auflösung</translation>
    </message>
    <message id="main.lbl_ColorMode.caption">
        <source>Color mode</source>
        <translation>Farbmodus</translation>
    </message>
    <message id="main.cmb_ColorMode.item0">
        <source>Black/white</source>
        <translation>Schwarzweiß</translation>
    </message>
    <message id="main.cmb_ColorMode.item1">
        <source>Gray</source>
        <translation>Graustufen</translation>
    </message>
    <message id="main.cmb_ColorMode.item2">
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
    <message id="main.gb_FolderFormat.caption">
        <source>Destination folder &amp;&amp; format</source>
        <translation>Zielordner &amp;&amp; Format</translation>
    </message>
    <message id="main.lbl_Compression.caption">
        <source>Quality</source>
        <translation>Qualität</translation>
    </message>
    <message id="main.cmb_TIFF.hint">
        <source>TIFF compression</source>
        <translation>TIFF-Komprimierung</translation>
    </message>
    <message id="main.btn_Go.caption">
        <source>Scan</source>
        <translation>Scannen</translation>
    </message>
    <message id="main.btn_Go.hint">
        <source>Launch scanning process</source>
        <translation>Scanvorgang starten</translation>
    </message>
    <message id="main.siBrowseForFolder.DialogCaption">
        <source>Destination folder</source>
        <translation>Zielordner</translation>
    </message>
    <message id="main.siBrowseForFolder.Title">
        <source>Pick a folder</source>
        <translation>Wählen Sie einen Ordner aus</translation>
    </message>
    <message id="main.IDS_1">
        <source>Preset must have name</source>
        <translation>Das Profil muss einen Namen haben</translation>
    </message>
    <message id="main.IDS_2">
        <source>Host not found</source>
        <translation>Host nicht gefunden</translation>
    </message>
    <message id="main.IDS_3">
        <source>Connection timed out</source>
        <translation>Zeitüberschreitung bei der Verbindung</translation>
    </message>
    <message id="main.IDS_4">
        <source>Error opening remote Data Source</source>
        <translation>Fehler beim Öffnen des entfernten Scanners</translation>
    </message>
    <message id="main.IDS_5">
        <source>https://www.brightfen.com/lanternquill/faq/</source>
        <translation>https://www.brightfen.com/lanternquill/faq/</translation>
    </message>
    <message id="main.IDS_6">
        <source>Lanternquill Standard Client is older than server.
Please install appropriate version of the Lanternquill Standard Client.</source>
        <translation>Lanternquill Standard Client ist älter als der Server.
Bitte installieren Sie eine passende Version von Lanternquill Standard Client.</translation>
    </message>
    <message id="main.IDS_7">
        <source>Please add at least one server scanner plugged to</source>
        <translation>Bitte fügen Sie mindestens einen Server mit angeschlossenem Scanner hinzu</translation>
    </message>
    <message id="main.IDS_8">
        <source>Lanternquill Server is older than client.
Please install updated version of the Lanternquill Server.</source>
        <translation>Lanternquill Server ist älter als der Client.
Bitte installieren Sie eine aktuelle Version von Lanternquill Server.</translation>
    </message>
    <message id="main.IDS_9">
        <source>Version Check</source>
        <translation>Versionsprüfung</translation>
    </message>
    <message id="main.IDS_10">
        <source>Version check error</source>
        <translation>Fehler bei der Versionsprüfung</translation>
    </message>
    <message id="main.IDS_11">
        <source>https://www.brightfen.com/lanternquill/</source>
        <translation>https://www.brightfen.com/lanternquill/</translation>
    </message>
    <message id="main.IDS_12">
        <source>Receiving scanner's list from server </source>
        <translation>Abrufen der Scannerliste vom Server </translation>
    </message>
    <message id="main.IDS_13">
        <source>Scanning failed. Check the scanner</source>
        <translation>Scanvorgang fehlgeschlagen. Überprüfen Sie den Scanner</translation>
    </message>
    <message id="main.IDS_14">
        <source>Unable to create directory.</source>
        <translation>Der Ordner kann nicht erstellt werden.</translation>
    </message>
    <message id="main.IDS_15">
        <source>Ready</source>
        <translation>Bereit</translation>
    </message>
    <message id="main.IDS_16">
        <source>This server doesn't have any TWAIN devices or TWAIN operation error occured on server</source>
        <translation>Dieser Server hat keine TWAIN-Geräte, oder auf dem Server ist ein TWAIN-Fehler aufgetreten</translation>
    </message>
    <message id="main.IDS_17">
        <source>Can't communicate with server. Check your server and network connections</source>
        <translation>Keine Verbindung zum Server möglich. Überprüfen Sie den Server und die Netzwerkverbindungen</translation>
    </message>
    <message id="main.IDS_18">
        <source>Selected server busied by another user. Try another server or wait please.</source>
        <translation>Der ausgewählte Server wird von einem anderen Benutzer verwendet. Wählen Sie einen anderen Server oder warten Sie bitte.</translation>
    </message>
    <message id="main.IDS_19">
        <source>Page # </source>
        <translation>Seite # </translation>
    </message>
    <message id="main.IDS_20">
        <source>Scanning...</source>
        <translation>Scanvorgang läuft...</translation>
    </message>
    <message id="main.IDS_21">
        <source>Select a scanner</source>
        <translation>Wählen Sie einen Scanner aus</translation>
    </message>
    <message id="main.IDS_22">
        <source>Select a destination folder</source>
        <translation>Wählen Sie einen Zielordner aus</translation>
    </message>
    <message id="main.IDS_23">
        <source>Do you want to add preset with current settings?</source>
        <translation>Möchten Sie ein Profil mit den aktuellen Einstellungen hinzufügen?</translation>
    </message>
    <message id="main.IDS_24">
        <source>Adding preset</source>
        <translation>Profil hinzufügen</translation>
    </message>
    <message id="main.IDS_25">
        <source>Preset name</source>
        <translation>Profilname</translation>
    </message>
    <message id="main.IDS_26">
        <source>Type the most appropriate name for this preset</source>
        <translation>Geben Sie einen passenden Namen für dieses Profil ein</translation>
    </message>
    <message id="main.IDS_27">
        <source>New preset</source>
        <translation>Neues Profil</translation>
    </message>
    <message id="main.IDS_44">
        <source>Do you want to delete </source>
        <translation>Möchten Sie das Profil </translation>
    </message>
    <message id="main.IDS_45">
        <source> preset?</source>
        <translation> löschen?</translation>
    </message>
    <message id="main.IDS_46">
        <source>Deleting preset</source>
        <translation>Profil löschen</translation>
    </message>
    <message id="main.IDS_87">
        <source>Starting scanning from remote scanner</source>
        <translation>Scanvorgang am entfernten Scanner wird gestartet</translation>
    </message>
    <message id="main.IDS_88">
        <source>Selected folder doesn't exists. Would you like to create it?</source>
        <translation>Der ausgewählte Ordner existiert nicht. Möchten Sie ihn erstellen?</translation>
    </message>
    <message id="main.IDS_92">
        <source>Connecting</source>
        <translation>Verbindung wird hergestellt</translation>
    </message>
    <message id="main.IDS_93">
        <source>Sending parameters to server</source>
        <translation>Parameter werden an den Server gesendet</translation>
    </message>
    <message id="main.IDS_95">
        <source>Start scanning with Timer</source>
        <translation>Scanvorgang mit Timer wird gestartet</translation>
    </message>
    <message id="main.IDS_97">
        <source>Scanning from remote </source>
        <translation>Scannen mit entferntem Scanner </translation>
    </message>
    <message id="main.IDS_98">
        <source> at </source>
        <translation> auf dem Server </translation>
    </message>
    <message id="main.IDS_102">
        <source>Start scanning from automatic document feeder</source>
        <translation>Scanvorgang aus dem automatischen Dokumenteneinzug wird gestartet</translation>
    </message>
    <message id="main.IDS_106">
        <source>Connecting to remote (</source>
        <translation>Verbindung zum entfernten Server (</translation>
    </message>
    <message id="main.IDS_107">
        <source>) server</source>
        <translation>) wird hergestellt</translation>
    </message>
    <message id="main.IDS_108">
        <source>Connected to remote (</source>
        <translation>Verbunden mit entferntem Server (</translation>
    </message>
    <message id="main.IDS_109">
        <source>) server. Open scanner</source>
        <translation>). Scanner wird geöffnet</translation>
    </message>
    <message id="main.IDS_200">
        <source>Cannot create the file %1</source>
        <translation>Die Datei %1 kann nicht angelegt werden</translation>
    </message>
    <message id="main.IDS_201">
        <source>Cannot write the file %1</source>
        <translation>Die Datei %1 kann nicht geschrieben werden</translation>
    </message>
    <message id="main.IDS_202">
        <source>The field "%1" does not hold a whole number</source>
        <translation>Das Feld „%1“ enthält keine ganze Zahl</translation>
    </message>
    <message id="main.IDS_203">
        <source>The operation failed unexpectedly; the client log has the details.</source>
        <translation>Der Vorgang ist unerwartet fehlgeschlagen; Einzelheiten stehen im Protokoll des Clients.</translation>
    </message>
    <message id="main.cb_Straighten.caption">
        <source>Straighten pages</source>
        <translation>Seiten begradigen</translation>
    </message>
    <message id="main.cb_Searchable.caption">
        <source>Searchable text</source>
        <translation>Durchsuchbarer Text</translation>
    </message>
    <message id="main.btn_OcrLanguages.hint">
        <source>Languages of the text</source>
        <translation>Sprachen des Textes</translation>
    </message>
    <message id="main.gb_Preview.caption">
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message id="main.btn_Preview.caption">
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message id="main.btn_Preview.hint">
        <source>Scan the whole glass quickly at low resolution</source>
        <translation>Das ganze Glas schnell mit niedriger Auflösung scannen</translation>
    </message>
    <message id="main.btn_WholePage.caption">
        <source>Whole page</source>
        <translation>Ganze Seite</translation>
    </message>
    <message id="main.btn_WholePage.hint">
        <source>Scan the whole page again, not a part of it</source>
        <translation>Wieder die ganze Seite scannen, nicht nur einen Teil</translation>
    </message>
    <message id="main.lbl_RegionLeft.caption">
        <source>Left</source>
        <translation>Links</translation>
    </message>
    <message id="main.lbl_RegionTop.caption">
        <source>Top</source>
        <translation>Oben</translation>
    </message>
    <message id="main.lbl_RegionWidth.caption">
        <source>Width</source>
        <translation>Breite</translation>
    </message>
    <message id="main.lbl_RegionHeight.caption">
        <source>Height</source>
        <translation>Höhe</translation>
    </message>
    <message id="main.gb_Received.caption">
        <source>Received pages</source>
        <translation>Empfangene Seiten</translation>
    </message>
    <message id="main.lst_Received.hint">
        <source>Double-click a page to open its file</source>
        <translation>Doppelklick auf eine Seite öffnet ihre Datei</translation>
    </message>
    <message id="main.btn_OpenFolder.caption">
        <source>Open folder</source>
        <translation>Ordner öffnen</translation>
    </message>
    <message id="main.btn_OpenFolder.hint">
        <source>Open the folder the files were stored in</source>
        <translation>Den Ordner öffnen, in dem die Dateien liegen</translation>
    </message>
    <message id="main.prg_Transfer.hint">
        <source>The file that is arriving</source>
        <translation>Die Datei, die gerade ankommt</translation>
    </message>
    <message id="main.IDS_300">
        <source>Scanning a preview...</source>
        <translation>Vorschau wird gescannt...</translation>
    </message>
    <message id="main.IDS_301">
        <source>This server scans the whole page</source>
        <translation>Dieser Server scannt die ganze Seite</translation>
    </message>
    <message id="main.IDS_302">
        <source>Drag on the preview to choose the part to scan</source>
        <translation>Auf der Vorschau den zu scannenden Teil aufziehen</translation>
    </message>
    <message id="main.IDS_303">
        <source>Press Preview to see the page</source>
        <translation>Vorschau drücken, um die Seite zu sehen</translation>
    </message>
    <message id="main.IDS_304">
        <source> mm</source>
        <translation> mm</translation>
    </message>
    <message id="main.IDS_305">
        <source>Server's languages</source>
        <translation>Sprachen des Servers</translation>
    </message>
    <message id="main.IDS_320">
        <source>The server cannot run the document steps: %1</source>
        <translation>Der Server kann die Dokumentschritte nicht ausführen: %1</translation>
    </message>
    <message id="std.Warning">
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message id="std.Error">
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message id="std.Information">
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message id="std.Confirm">
        <source>Confirm</source>
        <translation>Bestätigung</translation>
    </message>
    <message id="addserver.Tfrm_AddServer.caption">
        <source>Adding new server</source>
        <translation>Neuen Server hinzufügen</translation>
    </message>
    <message id="addserver.gb_Servers.caption">
        <source>Servers</source>
        <translation>Server</translation>
    </message>
    <message id="addserver.btn_Search.caption">
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message id="addserver.btn_Delete.caption">
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message id="addserver.gb_NewServer.caption">
        <source>New server</source>
        <translation>Neuer Server</translation>
    </message>
    <message id="addserver.lbl_Hint.caption">
        <source>Type your server PC name or IP address 
(192.168.0.5 or comp5 for example)</source>
        <translation>Geben Sie den Namen oder die IP-Adresse des Server-PCs ein 
(zum Beispiel 192.168.0.5 oder comp5)</translation>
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
        <translation>Hinzufügen</translation>
    </message>
    <message id="addserver.btn_Close.caption">
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message id="addserver.IDS_0">
        <source>You haven't specified server name or address</source>
        <translation>Sie haben weder einen Servernamen noch eine Adresse angegeben</translation>
    </message>
    <message id="addserver.IDS_1">
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message id="addserver.IDS_2">
        <source>Port should be integer number</source>
        <translation>Der Port muss eine ganze Zahl sein</translation>
    </message>
    <message id="about.Tfrm_About.caption">
        <source>About Lanternquill Standard</source>
        <translation>Über Lanternquill Standard</translation>
    </message>
    <message id="about.lbl_Version.caption">
        <source>V. </source>
        <translation>Version </translation>
    </message>
    <message id="about.lbl_Website.caption">
        <source>Web-site:</source>
        <translation>Website:</translation>
    </message>
    <message id="about.lbl_Desc.caption">
        <source>Client-server application for scanning via local network</source>
        <translation>Client-Server-Anwendung zum Scannen über das lokale Netzwerk</translation>
    </message>
    <message id="about.btn_Close.caption">
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message id="about.IDS_0">
        <source>V. </source>
        <translation>Version </translation>
    </message>
    <message id="about.IDS_2">
        <source>https://www.brightfen.com/lanternquill/</source>
        <translation>https://www.brightfen.com/lanternquill/</translation>
    </message>
    <message id="process.Tfrm_Process.caption">
        <source>Scanning...</source>
        <translation>Scanvorgang läuft...</translation>
    </message>
    <message id="process.Label1.caption">
        <source>Page number</source>
        <translation>Seitennummer</translation>
    </message>
    <message id="process.LabelInfo.caption">
        <source> ...</source>
        <translation> ...</translation>
    </message>
    <message id="process.Button1.caption">
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message id="process.Button2.caption">
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT" sourcelanguage="en_US">
<context>
    <name>Lanternquill</name>
    <message id="main.mnu_File.caption">
        <source>&amp;File</source>
        <translation>&amp;File</translation>
    </message>
    <message id="main.mnu_Settings.caption">
        <source>&amp;Settings</source>
        <translation>&amp;Impostazioni</translation>
    </message>
    <message id="main.mnu_Help.caption">
        <source>&amp;Help</source>
        <translation>Aiuto</translation>
    </message>
    <message id="main.Action1.caption">
        <source>&amp;Scan</source>
        <translation>&amp;Scansiona</translation>
    </message>
    <message id="main.FileExit1.caption">
        <source>E&amp;xit</source>
        <translation>&amp;Esci</translation>
    </message>
    <message id="main.FileExit1.hint">
        <source>Exit|Quits the application</source>
        <translation>Esci|Chiude l'applicazione</translation>
    </message>
    <message id="main.Action_OnlineFAQ.caption">
        <source>&amp;Online FAQ</source>
        <translation>&amp;FAQ online</translation>
    </message>
    <message id="main.Action_LanternquillOnLine.caption">
        <source>&amp;Lanternquill on-line</source>
        <translation>&amp;Lanternquill online</translation>
    </message>
    <message id="main.Action_About.caption">
        <source>&amp;About...</source>
        <translation>&amp;Informazioni...</translation>
    </message>
    <message id="main.gb_Presets.caption">
        <source>Presets</source>
        <translation>Profili</translation>
    </message>
    <message id="main.sbtn_AddPreset.hint">
        <source>Add preset</source>
        <translation>Aggiungi profilo</translation>
    </message>
    <message id="main.sbtn_DelPreset.hint">
        <source>Delete selected preset</source>
        <translation>Elimina il profilo selezionato</translation>
    </message>
    <message id="main.gb_ServerScanner.caption">
        <source>Servers &amp;&amp; scanners</source>
        <translation>Server &amp;&amp; scanner</translation>
    </message>
    <message id="main.cmb_Server.hint">
        <source>Available servers</source>
        <translation>Server disponibili</translation>
    </message>
    <message id="main.spd_AddServer.hint">
        <source>Servers</source>
        <translation>Elenco server</translation>
    </message>
    <message id="main.cmb_Scanner.hint">
        <source>Scanners installed on current server</source>
        <translation>Scanner installati sul server corrente</translation>
    </message>
    <message id="main.gb_Documents.caption">
        <source>Documents</source>
        <translation>Documenti</translation>
    </message>
    <message id="main.cb_Multiple.caption">
        <source>Scan multiple documents</source>
        <translation>Scansiona più documenti</translation>
    </message>
    <message id="main.rb_MultiFile.caption">
        <source>Create one file for each image</source>
        <translation>Crea un file per ogni immagine</translation>
    </message>
    <message id="main.rb_OneFile.caption">
        <source>Create a single multipage file</source>
        <translation>Crea un unico file multipagina</translation>
    </message>
    <message id="main.cb_Adf.caption">
        <source>Auto feeder</source>
        <translation>Alimentatore automatico</translation>
    </message>
    <message id="main.cb_Duplex.caption">
        <source>Both sides</source>
        <translation>Fronte/retro</translation>
    </message>
    <message id="main.cb_SkipBlank.caption">
        <source>Skip blank pages</source>
        <translation>Ignora pagine vuote</translation>
    </message>
    <message id="main.gb_AutoScan.caption">
        <source>Autoscan with delay</source>
        <translation>Scansione automatica con ritardo</translation>
    </message>
    <message id="main.cb_UseTimer.caption">
        <source>Use timer</source>
        <translation>Usa timer</translation>
    </message>
    <message id="main.cb_UseTimer.hint">
        <source>Check for set up timer</source>
        <translation>Seleziona per attivare il timer</translation>
    </message>
    <message id="main.lbl_Delay.caption">
        <source>Delay</source>
        <translation>Ritardo</translation>
    </message>
    <message id="main.edt_Delay.hint">
        <source>Delay for source changing, seconds</source>
        <translation>Ritardo per il cambio del documento, in secondi</translation>
    </message>
    <message id="main.lbl_Quantity.caption">
        <source>Quantity</source>
        <translation>Quantità</translation>
    </message>
    <message id="main.edt_Quantity.hint">
        <source>Quantity of pages</source>
        <translation>Numero di pagine</translation>
    </message>
    <message id="main.gb_Settings.caption">
        <source>Settings</source>
        <translation>Impostazioni</translation>
    </message>
    <message id="main.lbl_Resolution.caption">
        <source>Resolution</source>
        <translation>Risoluzione</translation>
    </message>
    <message id="main.lbl_ColorMode.caption">
        <source>Color mode</source>
        <translation>Modalità colore</translation>
    </message>
    <message id="main.cmb_ColorMode.item0">
        <source>Black/white</source>
        <translation>Bianco e nero</translation>
    </message>
    <message id="main.cmb_ColorMode.item1">
        <source>Gray</source>
        <translation>Scala di grigi</translation>
    </message>
    <message id="main.cmb_ColorMode.item2">
        <source>Color</source>
        <translation>Colore</translation>
    </message>
    <message id="main.gb_FolderFormat.caption">
        <source>Destination folder &amp;&amp; format</source>
        <translation>Cartella di destinazione &amp;&amp; formato</translation>
    </message>
    <message id="main.lbl_Compression.caption">
        <source>Quality</source>
        <translation>Qualità</translation>
    </message>
    <message id="main.cmb_TIFF.hint">
        <source>TIFF compression</source>
        <translation>Compressione TIFF</translation>
    </message>
    <message id="main.btn_Go.caption">
        <source>Scan</source>
        <translation>Scansiona</translation>
    </message>
    <message id="main.btn_Go.hint">
        <source>Launch scanning process</source>
        <translation>Avvia la scansione</translation>
    </message>
    <message id="main.siBrowseForFolder.DialogCaption">
        <source>Destination folder</source>
        <translation>Cartella di destinazione</translation>
    </message>
    <message id="main.siBrowseForFolder.Title">
        <source>Pick a folder</source>
        <translation>Seleziona una cartella</translation>
    </message>
    <message id="main.IDS_1">
        <source>Preset must have name</source>
        <translation>Il profilo deve avere un nome</translation>
    </message>
    <message id="main.IDS_2">
        <source>Host not found</source>
        <translation>Host non trovato</translation>
    </message>
    <message id="main.IDS_3">
        <source>Connection timed out</source>
        <translation>Tempo di connessione scaduto</translation>
    </message>
    <message id="main.IDS_4">
        <source>Error opening remote Data Source</source>
        <translation>Errore durante l'apertura dello scanner remoto</translation>
    </message>
    <message id="main.IDS_5">
        <source>https://www.brightfen.com/lanternquill/faq/</source>
        <translation>https://www.brightfen.com/lanternquill/faq/</translation>
    </message>
    <message id="main.IDS_6">
        <source>Lanternquill Standard Client is older than server.
Please install appropriate version of the Lanternquill Standard Client.</source>
        <translation>Lanternquill Standard Client è meno recente del server.
Installa una versione adeguata di Lanternquill Standard Client.</translation>
    </message>
    <message id="main.IDS_7">
        <source>Please add at least one server scanner plugged to</source>
        <translation>Aggiungi almeno un server a cui è collegato uno scanner</translation>
    </message>
    <message id="main.IDS_8">
        <source>Lanternquill Server is older than client.
Please install updated version of the Lanternquill Server.</source>
        <translation>Lanternquill Server è meno recente del client.
Installa una versione aggiornata di Lanternquill Server.</translation>
    </message>
    <message id="main.IDS_9">
        <source>Version Check</source>
        <translation>Controllo versione</translation>
    </message>
    <message id="main.IDS_10">
        <source>Version check error</source>
        <translation>Errore nel controllo della versione</translation>
    </message>
    <message id="main.IDS_11">
        <source>https://www.brightfen.com/lanternquill/</source>
        <translation>https://www.brightfen.com/lanternquill/</translation>
    </message>
    <message id="main.IDS_12">
        <source>Receiving scanner's list from server </source>
        <translation>Ricezione dell'elenco degli scanner dal server </translation>
    </message>
    <message id="main.IDS_13">
        <source>Scanning failed. Check the scanner</source>
        <translation>Scansione non riuscita. Controlla lo scanner</translation>
    </message>
    <message id="main.IDS_14">
        <source>Unable to create directory.</source>
        <translation>Impossibile creare la cartella.</translation>
    </message>
    <message id="main.IDS_15">
        <source>Ready</source>
        <translation>Pronto</translation>
    </message>
    <message id="main.IDS_16">
        <source>This server doesn't have any TWAIN devices or TWAIN operation error occured on server</source>
        <translation>Questo server non dispone di dispositivi TWAIN oppure sul server si è verificato un errore TWAIN</translation>
    </message>
    <message id="main.IDS_17">
        <source>Can't communicate with server. Check your server and network connections</source>
        <translation>Impossibile comunicare con il server. Controlla il server e le connessioni di rete</translation>
    </message>
    <message id="main.IDS_18">
        <source>Selected server busied by another user. Try another server or wait please.</source>
        <translation>Il server selezionato è occupato da un altro utente. Prova un altro server o attendi.</translation>
    </message>
    <message id="main.IDS_19">
        <source>Page # </source>
        <translation>Pagina # </translation>
    </message>
    <message id="main.IDS_20">
        <source>Scanning...</source>
        <translation>Scansione in corso...</translation>
    </message>
    <message id="main.IDS_21">
        <source>Select a scanner</source>
        <translation>Seleziona uno scanner</translation>
    </message>
    <message id="main.IDS_22">
        <source>Select a destination folder</source>
        <translation>Seleziona una cartella di destinazione</translation>
    </message>
    <message id="main.IDS_23">
        <source>Do you want to add preset with current settings?</source>
        <translation>Vuoi aggiungere un profilo con le impostazioni correnti?</translation>
    </message>
    <message id="main.IDS_24">
        <source>Adding preset</source>
        <translation>Aggiunta profilo</translation>
    </message>
    <message id="main.IDS_25">
        <source>Preset name</source>
        <translation>Nome del profilo</translation>
    </message>
    <message id="main.IDS_26">
        <source>Type the most appropriate name for this preset</source>
        <translation>Digita un nome adatto per questo profilo</translation>
    </message>
    <message id="main.IDS_27">
        <source>New preset</source>
        <translation>Nuovo profilo</translation>
    </message>
    <message id="main.IDS_44">
        <source>Do you want to delete </source>
        <translation>Vuoi eliminare il profilo </translation>
    </message>
    <message id="main.IDS_45">
        <source> preset?</source>
        <translation>?</translation>
    </message>
    <message id="main.IDS_46">
        <source>Deleting preset</source>
        <translation>Eliminazione profilo</translation>
    </message>
    <message id="main.IDS_87">
        <source>Starting scanning from remote scanner</source>
        <translation>Avvio della scansione dallo scanner remoto</translation>
    </message>
    <message id="main.IDS_88">
        <source>Selected folder doesn't exists. Would you like to create it?</source>
        <translation>La cartella selezionata non esiste. Vuoi crearla?</translation>
    </message>
    <message id="main.IDS_92">
        <source>Connecting</source>
        <translation>Connessione in corso</translation>
    </message>
    <message id="main.IDS_93">
        <source>Sending parameters to server</source>
        <translation>Invio dei parametri al server</translation>
    </message>
    <message id="main.IDS_95">
        <source>Start scanning with Timer</source>
        <translation>Avvio della scansione con timer</translation>
    </message>
    <message id="main.IDS_97">
        <source>Scanning from remote </source>
        <translation>Scansione dallo scanner remoto </translation>
    </message>
    <message id="main.IDS_98">
        <source> at </source>
        <translation> sul server </translation>
    </message>
    <message id="main.IDS_102">
        <source>Start scanning from automatic document feeder</source>
        <translation>Avvio della scansione dall'alimentatore automatico di documenti</translation>
    </message>
    <message id="main.IDS_106">
        <source>Connecting to remote (</source>
        <translation>Connessione al server remoto (</translation>
    </message>
    <message id="main.IDS_107">
        <source>) server</source>
        <translation>)</translation>
    </message>
    <message id="main.IDS_108">
        <source>Connected to remote (</source>
        <translation>Connesso al server remoto (</translation>
    </message>
    <message id="main.IDS_109">
        <source>) server. Open scanner</source>
        <translation>). Apertura dello scanner</translation>
    </message>
    <message id="main.IDS_200">
        <source>Cannot create the file %1</source>
        <translation>Impossibile creare il file %1</translation>
    </message>
    <message id="main.IDS_201">
        <source>Cannot write the file %1</source>
        <translation>Impossibile scrivere il file %1</translation>
    </message>
    <message id="main.IDS_202">
        <source>The field "%1" does not hold a whole number</source>
        <translation>Il campo "%1" non contiene un numero intero</translation>
    </message>
    <message id="main.IDS_203">
        <source>The operation failed unexpectedly; the client log has the details.</source>
        <translation>L'operazione non è riuscita in modo inatteso; i dettagli sono nel registro del client.</translation>
    </message>
    <message id="main.cb_Straighten.caption">
        <source>Straighten pages</source>
        <translation>Raddrizza le pagine</translation>
    </message>
    <message id="main.cb_Searchable.caption">
        <source>Searchable text</source>
        <translation>Testo ricercabile</translation>
    </message>
    <message id="main.btn_OcrLanguages.hint">
        <source>Languages of the text</source>
        <translation>Lingue del testo</translation>
    </message>
    <message id="main.gb_Preview.caption">
        <source>Preview</source>
        <translation>Anteprima</translation>
    </message>
    <message id="main.btn_Preview.caption">
        <source>Preview</source>
        <translation>Anteprima</translation>
    </message>
    <message id="main.btn_Preview.hint">
        <source>Scan the whole glass quickly at low resolution</source>
        <translation>Acquisisci rapidamente tutto il vetro a bassa risoluzione</translation>
    </message>
    <message id="main.btn_WholePage.caption">
        <source>Whole page</source>
        <translation>Pagina intera</translation>
    </message>
    <message id="main.btn_WholePage.hint">
        <source>Scan the whole page again, not a part of it</source>
        <translation>Acquisisci di nuovo la pagina intera, non una parte</translation>
    </message>
    <message id="main.lbl_RegionLeft.caption">
        <source>Left</source>
        <translation>Sinistra</translation>
    </message>
    <message id="main.lbl_RegionTop.caption">
        <source>Top</source>
        <translation>Alto</translation>
    </message>
    <message id="main.lbl_RegionWidth.caption">
        <source>Width</source>
        <translation>Larghezza</translation>
    </message>
    <message id="main.lbl_RegionHeight.caption">
        <source>Height</source>
        <translation>Altezza</translation>
    </message>
    <message id="main.gb_Received.caption">
        <source>Received pages</source>
        <translation>Pagine ricevute</translation>
    </message>
    <message id="main.lst_Received.hint">
        <source>Double-click a page to open its file</source>
        <translation>Doppio clic su una pagina per aprirne il file</translation>
    </message>
    <message id="main.btn_OpenFolder.caption">
        <source>Open folder</source>
        <translation>Apri cartella</translation>
    </message>
    <message id="main.btn_OpenFolder.hint">
        <source>Open the folder the files were stored in</source>
        <translation>Apri la cartella in cui sono stati salvati i file</translation>
    </message>
    <message id="main.prg_Transfer.hint">
        <source>The file that is arriving</source>
        <translation>Il file in arrivo</translation>
    </message>
    <message id="main.IDS_300">
        <source>Scanning a preview...</source>
        <translation>Acquisizione dell'anteprima...</translation>
    </message>
    <message id="main.IDS_301">
        <source>This server scans the whole page</source>
        <translation>Questo server acquisisce la pagina intera</translation>
    </message>
    <message id="main.IDS_302">
        <source>Drag on the preview to choose the part to scan</source>
        <translation>Trascina sull'anteprima per scegliere la parte da acquisire</translation>
    </message>
    <message id="main.IDS_303">
        <source>Press Preview to see the page</source>
        <translation>Premi Anteprima per vedere la pagina</translation>
    </message>
    <message id="main.IDS_304">
        <source> mm</source>
        <translation> mm</translation>
    </message>
    <message id="main.IDS_305">
        <source>Server's languages</source>
        <translation>Lingue del server</translation>
    </message>
    <message id="main.IDS_320">
        <source>The server cannot run the document steps: %1</source>
        <translation>Il server non può eseguire le fasi del documento: %1</translation>
    </message>
    <message id="std.Warning">
        <source>Warning</source>
        <translation>Avviso</translation>
    </message>
    <message id="std.Error">
        <source>Error</source>
        <translation>Errore</translation>
    </message>
    <message id="std.Information">
        <source>Information</source>
        <translation>Informazioni</translation>
    </message>
    <message id="std.Confirm">
        <source>Confirm</source>
        <translation>Conferma</translation>
    </message>
    <message id="addserver.Tfrm_AddServer.caption">
        <source>Adding new server</source>
        <translation>Aggiunta nuovo server</translation>
    </message>
    <message id="addserver.gb_Servers.caption">
        <source>Servers</source>
        <translation>Server</translation>
    </message>
    <message id="addserver.btn_Search.caption">
        <source>Search</source>
        <translation>Cerca</translation>
    </message>
    <message id="addserver.btn_Delete.caption">
        <source>Delete</source>
        <translation>Elimina</translation>
    </message>
    <message id="addserver.gb_NewServer.caption">
        <source>New server</source>
        <translation>Nuovo server</translation>
    </message>
    <message id="addserver.lbl_Hint.caption">
        <source>Type your server PC name or IP address 
(192.168.0.5 or comp5 for example)</source>
        <translation>Digita il nome del PC server o il suo indirizzo IP 
(ad esempio 192.168.0.5 o comp5)</translation>
    </message>
    <message id="addserver.lbl_Server.caption">
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message id="addserver.lbl_Port.caption">
        <source>Port</source>
        <translation>Porta</translation>
    </message>
    <message id="addserver.btn_Left.caption">
        <source>Add</source>
        <translation>Aggiungi</translation>
    </message>
    <message id="addserver.btn_Close.caption">
        <source>Close</source>
        <translation>Chiudi</translation>
    </message>
    <message id="addserver.IDS_0">
        <source>You haven't specified server name or address</source>
        <translation>Non hai specificato il nome o l'indirizzo del server</translation>
    </message>
    <message id="addserver.IDS_1">
        <source>Error</source>
        <translation>Errore</translation>
    </message>
    <message id="addserver.IDS_2">
        <source>Port should be integer number</source>
        <translation>La porta deve essere un numero intero</translation>
    </message>
    <message id="about.Tfrm_About.caption">
        <source>About Lanternquill Standard</source>
        <translation>Informazioni su Lanternquill Standard</translation>
    </message>
    <message id="about.lbl_Version.caption">
        <source>V. </source>
        <translation>Versione </translation>
    </message>
    <message id="about.lbl_Website.caption">
        <source>Web-site:</source>
        <translation>Sito web:</translation>
    </message>
    <message id="about.lbl_Desc.caption">
        <source>Client-server application for scanning via local network</source>
        <translation>Applicazione client-server per la scansione tramite rete locale</translation>
    </message>
    <message id="about.btn_Close.caption">
        <source>Close</source>
        <translation>Chiudi</translation>
    </message>
    <message id="about.IDS_0">
        <source>V. </source>
        <translation>Versione </translation>
    </message>
    <message id="about.IDS_2">
        <source>https://www.brightfen.com/lanternquill/</source>
        <translation>https://www.brightfen.com/lanternquill/</translation>
    </message>
    <message id="process.Tfrm_Process.caption">
        <source>Scanning...</source>
        <translation>Scansione in corso...</translation>
    </message>
    <message id="process.Label1.caption">
        <source>Page number</source>
        <translation>Numero di pagina</translation>
    </message>
    <message id="process.LabelInfo.caption">
        <source> ...</source>
        <translation> ...</translation>
    </message>
    <message id="process.Button1.caption">
        <source>Next</source>
        <translation>Avanti</translation>
    </message>
    <message id="process.Button2.caption">
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
</context>
</TS>

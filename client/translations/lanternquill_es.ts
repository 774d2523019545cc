<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en_US">
<context>
    <name>Lanternquill</name>
    <message id="main.mnu_File.caption">
        <source>&amp;File</source>
        <translation>&amp;Archivo</translation>
    </message>
    <message id="main.mnu_Settings.caption">
        <source>&amp;Settings</source>
        <translation>&amp;Configuración</translation>
    </message>
    <message id="main.mnu_Help.caption">
        <source>&amp;Help</source>
        <translation>A&amp;yuda</translation>
    </message>
    <message id="main.Action1.caption">
        <source>&amp;Scan</source>
        <translation>&amp;Escanear</translation>
    </message>
    <message id="main.FileExit1.caption">
        <source>E&amp;xit</source>
        <translation>&amp;Salir</translation>
    </message>
    <message id="main.FileExit1.hint">
        <source>Exit|Quits the application</source>
        <translation>Salir|Cierra la aplicación</translation>
    </message>
    <message id="main.Action_OnlineFAQ.caption">
        <source>&amp;Online FAQ</source>
        <translation>&amp;Preguntas frecuentes en línea</translation>
    </message>
    <message id="main.Action_LanternquillOnLine.caption">
        <source>&amp;Lanternquill on-line</source>
        <translation>&amp;Lanternquill en línea</translation>
    </message>
    <message id="main.Action_About.caption">
        <source>&amp;About...</source>
        <translation>Acerca &amp;de...</translation>
    </message>
    <message id="main.gb_Presets.caption">
        <source>Presets</source>
        <translation>Perfiles</translation>
    </message>
    <message id="main.sbtn_AddPreset.hint">
        <source>Add preset</source>
        <translation>Añadir perfil</translation>
    </message>
    <message id="main.sbtn_DelPreset.hint">
        <source>Delete selected preset</source>
        <translation>Eliminar el perfil seleccionado</translation>
    </message>
    <message id="main.gb_ServerScanner.caption">
        <source>Servers &amp;&amp; scanners</source>
        <translation>Servidores &amp;&amp; escáneres</translation>
    </message>
    <message id="main.cmb_Server.hint">
        <source>Available servers</source>
        <translation>Servidores disponibles</translation>
    </message>
    <message id="main.spd_AddServer.hint">
        <source>Servers</source>
        <translation>Lista de servidores</translation>
    </message>
    <message id="main.cmb_Scanner.hint">
        <source>Scanners installed on current server</source>
        <translation>Escáneres instalados en el servidor actual</translation>
    </message>
    <message id="main.gb_Documents.caption">
        <source>Documents</source>
        <translation>Documentos</translation>
    </message>
    <message id="main.cb_Multiple.caption">
        <source>Scan multiple documents</source>
        <translation>Escanear varios documentos</translation>
    </message>
    <message id="main.rb_MultiFile.caption">
        <source>Create one file for each image</source>
        <translation>Crear un archivo por cada imagen</translation>
    </message>
    <message id="main.rb_OneFile.caption">
        <source>Create a single multipage file</source>
        <translation>Crear un único archivo multipágina</translation>
    </message>
    <message id="main.cb_Adf.caption">
        <source>Auto feeder</source>
        <translation>Alimentador automático</translation>
    </message>
    <message id="main.cb_Duplex.caption">
        <source>Both sides</source>
        <translation>Doble cara</translation>
    </message>
    <message id="main.cb_SkipBlank.caption">
        <source>Skip blank pages</source>
        <translation>Omitir páginas en blanco</translation>
    </message>
    <message id="main.gb_AutoScan.caption">
        <source>Autoscan with delay</source>
        <translation>Escaneo automático con retardo</translation>
    </message>
    <message id="main.cb_UseTimer.caption">
        <source>Use timer</source>
        <translation>Usar temporizador</translation>
    </message>
    <message id="main.cb_UseTimer.hint">
        <source>Check for set up timer</source>
        <translation>Marque esta casilla para activar el temporizador</translation>
    </message>
    <message id="main.lbl_Delay.caption">
        <source>Delay</source>
        <translation>Retardo</translation>
    </message>
    <message id="main.edt_Delay.hint">
        <source>Delay for source changing, seconds</source>
        <translation>Retardo para cambiar el documento, en segundos</translation>
    </message>
    <message id="main.lbl_Quantity.caption">
        <source>Quantity</source>
        <translation>Cantidad</translation>
    </message>
    <message id="main.edt_Quantity.hint">
        <source>Quantity of pages</source>
        <translation>Número de páginas</translation>
    </message>
    <message id="main.gb_Settings.caption">
        <source>Settings</source>
        <translation>Configuración</translation>
    </message>
    <message id="main.lbl_Resolution.caption">
        <source>Resolution</source>
        <translation>Resolución</translation>
    </message>
    <message id="main.lbl_ColorMode.caption">
        <source>Color mode</source>
        <translation>Modo de color</translation>
    </message>
    <message id="main.cmb_ColorMode.item0">
        <source>Black/white</source>
        <translation>Blanco y negro</translation>
    </message>
    <message id="main.cmb_ColorMode.item1">
        <source>Gray</source>
        <translation>Escala de grises</translation>
    </message>
    <message id="main.cmb_ColorMode.item2">
        <source>Color</source>
        <translation>Color</translation>
    </message>
    <message id="main.gb_FolderFormat.caption">
        <source>Destination folder &amp;&amp; format</source>
        <translation>Carpeta de destino &amp;&amp; formato</translation>
    </message>
    <message id="main.lbl_Compression.caption">
        <source>Quality</source>
        <translation>Calidad</translation>
    </message>
    <message id="main.cmb_TIFF.hint">
        <source>TIFF compression</source>
        <translation>Compresión TIFF</translation>
    </message>
    <message id="main.btn_Go.caption">
        <source>Scan</source>
        <translation>Escanear</translation>
    </message>
    <message id="main.btn_Go.hint">
        <source>Launch scanning process</source>
        <translation>Iniciar el escaneo</translation>
    </message>
    <message id="main.siBrowseForFolder.DialogCaption">
        <source>Destination folder</source>
        <translation>Carpeta de destino</translation>
    </message>
    <message id="main.siBrowseForFolder.Title">
        <source>Pick a folder</source>
        <translation>Seleccione una carpeta</translation>
    </message>
    <message id="main.IDS_1">
        <source>Preset must have name</source>
        <translation>El perfil debe tener un nombre</translation>
    </message>
    <message id="main.IDS_2">
        <source>Host not found</source>
        <translation>No se encontró el host</translation>
    </message>
    <message id="main.IDS_3">
        <source>Connection timed out</source>
        <translation>Se agotó el tiempo de espera de la conexión</translation>
    </message>
    <message id="main.IDS_4">
        <source>Error opening remote Data Source</source>
        <translation>Error al abrir el escáner remoto</translation>
    </message>
    <message id="main.IDS_5">
        <source>https://www.brightfen.com/lanternquill/faq/</source>
        <translation>https://www.brightfen.com/lanternquill/faq/</translation>
    </message>
    <message id="main.IDS_6">
        <source>Lanternquill Standard Client is older than server.
Please install appropriate version of the Lanternquill Standard Client.</source>
        <translation>Lanternquill Standard Client es más antiguo que el servidor.
Instale la versión correspondiente de Lanternquill Standard Client.</translation>
    </message>
    <message id="main.IDS_7">
        <source>Please add at least one server scanner plugged to</source>
        <translation>Añada al menos un servidor con un escáner conectado</translation>
    </message>
    <message id="main.IDS_8">
        <source>Lanternquill Server is older than client.
Please install updated version of the Lanternquill Server.</source>
        <translation>Lanternquill Server es más antiguo que el cliente.
Instale una versión actualizada de Lanternquill Server.</translation>
    </message>
    <message id="main.IDS_9">
        <source>Version Check</source>
        <translation>Comprobación de versión</translation>
    </message>
    <message id="main.IDS_10">
        <source>Version check error</source>
        <translation>Error al comprobar la versión</translation>
    </message>
    <message id="main.IDS_11">
        <source>https://www.brightfen.com/lanternquill/</source>
        <translation>https://www.brightfen.com/lanternquill/</translation>
    </message>
    <message id="main.IDS_12">
        <source>Receiving scanner's list from server </source>
        <translation>Recibiendo la lista de escáneres del servidor </translation>
    </message>
    <message id="main.IDS_13">
        <source>Scanning failed. Check the scanner</source>
        <translation>El escaneo ha fallado. Compruebe el escáner</translation>
    </message>
    <message id="main.IDS_14">
        <source>Unable to create directory.</source>
        <translation>No se puede crear la carpeta.</translation>
    </message>
    <message id="main.IDS_15">
        <source>Ready</source>
        <translation>Listo</translation>
    </message>
    <message id="main.IDS_16">
        <source>This server doesn't have any TWAIN devices or TWAIN operation error occured on server</source>
        <translation>Este servidor no tiene dispositivos TWAIN o se produjo un error de TWAIN en el servidor</translation>
    </message>
    <message id="main.IDS_17">
        <source>Can't communicate with server. Check your server and network connections</source>
        <translation>No se puede comunicar con el servidor. Compruebe el servidor y las conexiones de red</translation>
    </message>
    <message id="main.IDS_18">
        <source>Selected server busied by another user. Try another server or wait please.</source>
        <translation>El servidor seleccionado está ocupado por otro usuario. Pruebe otro servidor o espere, por favor.</translation>
    </message>
    <message id="main.IDS_19">
        <source>Page # </source>
        <translation>Página # </translation>
    </message>
    <message id="main.IDS_20">
        <source>Scanning...</source>
        <translation>Escaneando...</translation>
    </message>
    <message id="main.IDS_21">
        <source>Select a scanner</source>
        <translation>Seleccione un escáner</translation>
    </message>
    <message id="main.IDS_22">
        <source>Select a destination folder</source>
        <translation>Seleccione una carpeta de destino</translation>
    </message>
    <message id="main.IDS_23">
        <source>Do you want to add preset with current settings?</source>
        <translation>¿Desea añadir un perfil con la configuración actual?</translation>
    </message>
    <message id="main.IDS_24">
        <source>Adding preset</source>
        <translation>Añadir perfil</translation>
    </message>
    <message id="main.IDS_25">
        <source>Preset name</source>
        <translation>Nombre del perfil</translation>
    </message>
    <message id="main.IDS_26">
        <source>Type the most appropriate name for this preset</source>
        <translation>Escriba un nombre adecuado para este perfil</translation>
    </message>
    <message id="main.IDS_27">
        <source>New preset</source>
        <translation>Nuevo perfil</translation>
    </message>
    <message id="main.IDS_44">
        <source>Do you want to delete </source>
        <translation>¿Desea eliminar el perfil </translation>
    </message>
    <message id="main.IDS_45">
        <source> preset?</source>
        <translation>?</translation>
    </message>
    <message id="main.IDS_46">
        <source>Deleting preset</source>
        <translation>Eliminar perfil</translation>
    </message>
    <message id="main.IDS_87">
        <source>Starting scanning from remote scanner</source>
        <translation>Iniciando el escaneo desde el escáner remoto</translation>
    </message>
    <message id="main.IDS_88">
        <source>Selected folder doesn't exists. Would you like to create it?</source>
        <translation>La carpeta seleccionada no existe. ¿Desea crearla?</translation>
    </message>
    <message id="main.IDS_92">
        <source>Connecting</source>
        <translation>Conectando</translation>
    </message>
    <message id="main.IDS_93">
        <source>Sending parameters to server</source>
        <translation>Enviando parámetros al servidor</translation>
    </message>
    <message id="main.IDS_95">
        <source>Start scanning with Timer</source>
        <translation>Iniciando el escaneo con temporizador</translation>
    </message>
    <message id="main.IDS_97">
        <source>Scanning from remote </source>
        <translation>Escaneando desde el escáner remoto </translation>
    </message>
    <message id="main.IDS_98">
        <source> at </source>
        <translation> en el servidor </translation>
    </message>
    <message id="main.IDS_102">
        <source>Start scanning from automatic document feeder</source>
        <translation>Iniciando el escaneo desde el alimentador automático de documentos</translation>
    </message>
    <message id="main.IDS_106">
        <source>Connecting to remote (</source>
        <translation>Conectando al servidor remoto (</translation>
    </message>
    <message id="main.IDS_107">
        <source>) server</source>
        <translation>)</translation>
    </message>
    <message id="main.IDS_108">
        <source>Connected to remote (</source>
        <translation>Conectado al servidor remoto (</translation>
    </message>
    <message id="main.IDS_109">
        <source>) server. Open scanner</source>
        <translation>). Abriendo el escáner</translation>
    </message>
    <message id="main.IDS_200">
        <source>Cannot create the file %1</source>
        <translation>No se puede crear el archivo %1</translation>
    </message>
    <message id="main.IDS_201">
        <source>Cannot write the file %1</source>
        <translation>No se puede escribir el archivo %1</translation>
    </message>
    <message id="main.IDS_202">
        <source>The field "%1" does not hold a whole number</source>
        <translation>El campo "%1" no contiene un número entero</translation>
    </message>
    <message id="main.IDS_203">
        <source>The operation failed unexpectedly; the client log has the details.</source>
        <translation>La operación falló de forma inesperada; los detalles están en el registro del cliente.</translation>
    </message>
    <message id="main.cb_Straighten.caption">
        <source>Straighten pages</source>
        <translation>Enderezar páginas</translation>
    </message>
    <message id="main.cb_Searchable.caption">
        <source>Searchable text</source>
        <translation>Texto con búsqueda</translation>
    </message>
    <message id="main.btn_OcrLanguages.hint">
        <source>Languages of the text</source>
        <translation>Idiomas del texto</translation>
    </message>
    <message id="main.gb_Preview.caption">
        <source>Preview</source>
        <translation>Vista previa</translation>
    </message>
    <message id="main.btn_Preview.caption">
        <source>Preview</source>
        <translation>Vista previa</translation>
    </message>
    <message id="main.btn_Preview.hint">
        <source>Scan the whole glass quickly at low resolution</source>
        <translation>Escanear rápido todo el cristal a baja resolución</translation>
    </message>
    <message id="main.btn_WholePage.caption">
        <source>Whole page</source>
        <translation>Página entera</translation>
    </message>
    <message id="main.btn_WholePage.hint">
        <source>Scan the whole page again, not a part of it</source>
        <translation>Escanear de nuevo la página entera, no una parte</translation>
    </message>
    <message id="main.lbl_RegionLeft.caption">
        <source>Left</source>
        <translation>Izquierda</translation>
    </message>
    <message id="main.lbl_RegionTop.caption">
        <source>Top</source>
        <translation>Arriba</translation>
    </message>
    <message id="main.lbl_RegionWidth.caption">
        <source>Width</source>
        <translation>Ancho</translation>
    </message>
    <message id="main.lbl_RegionHeight.caption">
        <source>Height</source>
        <translation>Alto</translation>
    </message>
    <message id="main.gb_Received.caption">
        <source>Received pages</source>
        <translation>Páginas recibidas</translation>
    </message>
    <message id="main.lst_Received.hint">
        <source>Double-click a page to open its file</source>
        <translation>Doble clic en una página para abrir su archivo</translation>
    </message>
    <message id="main.btn_OpenFolder.caption">
        <source>Open folder</source>
        <translation>Abrir carpeta</translation>
    </message>
    <message id="main.btn_OpenFolder.hint">
        <source>Open the folder the files were stored in</source>
        <translation>Abrir la carpeta donde se guardaron los archivos</translation>
    </message>
    <message id="main.prg_Transfer.hint">
        <source>The file that is arriving</source>
        <translation>El archivo que está llegando</translation>
    </message>
    <message id="main.IDS_300">
        <source>Scanning a preview...</source>
        <translation>Escaneando la vista previa...</translation>
    </message>
    <message id="main.IDS_301">
        <source>This server scans the whole page</source>
        <translation>Este servidor escanea la página entera</translation>
    </message>
    <message id="main.IDS_302">
        <source>Drag on the preview to choose the part to scan</source>
        <translation>Arrastre en la vista previa para elegir la parte a escanear</translation>
    </message>
    <message id="main.IDS_303">
        <source>Press Preview to see the page</source>
        <translation>Pulse Vista previa para ver la página</translation>
    </message>
    <message id="main.IDS_304">
        <source> mm</source>
        <translation> mm</translation>
    </message>
    <message id="main.IDS_305">
        <source>Server's languages</source>
        <translation>Idiomas del servidor</translation>
    </message>
    <message id="main.IDS_320">
        <source>The server cannot run the document steps: %1</source>
        <translation>El servidor no puede realizar los pasos del documento: %1</translation>
    </message>
    <message id="std.Warning">
        <source>Warning</source>
        <translation>Advertencia</translation>
    </message>
    <message id="std.Error">
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message id="std.Information">
        <source>Information</source>
        <translation>Información</translation>
    </message>
    <message id="std.Confirm">
        <source>Confirm</source>
        <translation>Confirmación</translation>
    </message>
    <message id="addserver.Tfrm_AddServer.caption">
        <source>Adding new server</source>
        <translation>Añadir nuevo servidor</translation>
    </message>
    <message id="addserver.gb_Servers.caption">
        <source>Servers</source>
        <translation>Servidores</translation>
    </message>
    <message id="addserver.btn_Search.caption">
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message id="addserver.btn_Delete.caption">
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
    <message id="addserver.gb_NewServer.caption">
        <source>New server</source>
        <translation>Nuevo servidor</translation>
    </message>
    <message id="addserver.lbl_Hint.caption">
        <source>Type your server PC name or IP address 
(192.168.0.5 or comp5 for example)</source>
        <translation>Escriba el nombre del equipo servidor o su dirección IP 
(por ejemplo, 192.168.0.5 o comp5)</translation>
    </message>
    <message id="addserver.lbl_Server.caption">
        <source>Server</source>
        <translation>Servidor</translation>
    </message>
    <message id="addserver.lbl_Port.caption">
        <source>Port</source>
        <translation>Puerto</translation>
    </message>
    <message id="addserver.btn_Left.caption">
        <source>Add</source>
        <translation>Añadir</translation>
    </message>
    <message id="addserver.btn_Close.caption">
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message id="addserver.IDS_0">
        <source>You haven't specified server name or address</source>
        <translation>No ha especificado el nombre ni la dirección del servidor</translation>
    </message>
    <message id="addserver.IDS_1">
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message id="addserver.IDS_2">
        <source>Port should be integer number</source>
        <translation>El puerto debe ser un número entero</translation>
    </message>
    <message id="about.Tfrm_About.caption">
        <source>About Lanternquill Standard</source>
        <translation>Acerca de Lanternquill Standard</translation>
    </message>
    <message id="about.lbl_Version.caption">
        <source>V. </source>
        <translation>Versión </translation>
    </message>
    <message id="about.lbl_Website.caption">
        <source>Web-site:</source>
        <translation>Sitio web:</translation>
    </message>
    <message id="about.lbl_Desc.caption">
        <source>Client-server application for scanning via local network</source>
        <translation>Aplicación cliente-servidor para escanear a través de la red local</translation>
    </message>
    <message id="about.btn_Close.caption">
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message id="about.IDS_0">
        <source>V. </source>
        <translation>Versión </translation>
    </message>
    <message id="about.IDS_2">
        <source>https://www.brightfen.com/lanternquill/</source>
        <translation>https://www.brightfen.com/lanternquill/</translation>
    </message>
    <message id="process.Tfrm_Process.caption">
        <source>Scanning...</source>
        <translation>Escaneando...</translation>
    </message>
    <message id="process.Label1.caption">
        <source>Page number</source>
        <translation>Número de página</translation>
    </message>
    <message id="process.LabelInfo.caption">
        <source> ...</source>
        <translation> ...</translation>
    </message>
    <message id="process.Button1.caption">
        <source>Next</source>
        <translation>Siguiente</translation>
    </message>
    <message id="process.Button2.caption">
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="en_US">
<context>
    <name>Lanternquill</name>
    <message id="main.mnu_File.caption">
        <source>&amp;File</source>
        <translation>&amp;Файл</translation>
    </message>
    <message id="main.mnu_Settings.caption">
        <source>&amp;Settings</source>
        <translation>&amp;Настройки</translation>
    </message>
    <message id="main.mnu_Help.caption">
        <source>&amp;Help</source>
        <translation>Помощь</translation>
    </message>
    <message id="main.Action1.caption">
        <source>&amp;Scan</source>
        <translation>&amp;Сканировать</translation>
    </message>
    <message id="main.FileExit1.caption">
        <source>E&amp;xit</source>
        <translation>В&amp;ыход</translation>
    </message>
    <message id="main.FileExit1.hint">
        <source>Exit|Quits the application</source>
        <translation>Выход|Завершение работы программы</translation>
    </message>
    <message id="main.Action_OnlineFAQ.caption">
        <source>&amp;Online FAQ</source>
        <translation>&amp;Вопросы и ответы в Интернете</translation>
    </message>
    <message id="main.Action_LanternquillOnLine.caption">
        <source>&amp;Lanternquill on-line</source>
        <translation>Lanternquill в &amp;Интернете</translation>
    </message>
    <message id="main.Action_About.caption">
        <source>&amp;About...</source>
        <translation>&amp;О программе...</translation>
    </message>
    <message id="main.gb_Presets.caption">
        <source>Presets</source>
        <translation>Профили</translation>
    </message>
    <message id="main.sbtn_AddPreset.hint">
        <source>Add preset</source>
        <translation>Добавить профиль</translation>
    </message>
    <message id="main.sbtn_DelPreset.hint">
        <source>Delete selected preset</source>
        <translation>Удалить выбранный профиль</translation>
    </message>
    <message id="main.gb_ServerScanner.caption">
        <source>Servers &amp;&amp; scanners</source>
        <translation>Серверы &amp;&amp; сканеры</translation>
    </message>
    <message id="main.cmb_Server.hint">
        <source>Available servers</source>
        <translation>Доступные серверы</translation>
    </message>
    <message id="main.spd_AddServer.hint">
        <source>Servers</source>
        <translation>Список серверов</translation>
    </message>
    <message id="main.cmb_Scanner.hint">
        <source>Scanners installed on current server</source>
        <translation>Сканеры, установленные на выбранном сервере</translation>
    </message>
    <message id="main.gb_Documents.caption">
        <source>Documents</source>
        <translation>Документы</translation>
    </message>
    <message id="main.cb_Multiple.caption">
        <source>Scan multiple documents</source>
        <translation>Сканировать несколько документов</translation>
    </message>
    <message id="main.rb_MultiFile.caption">
        <source>Create one file for each image</source>
        <translation>Файл для каждого изображения</translation>
    </message>
    <message id="main.rb_OneFile.caption">
        <source>Create a single multipage file</source>
        <translation>Один многостраничный файл</translation>
    </message>
    <message id="main.cb_Adf.caption">
        <source>Auto feeder</source>
        <translation>Автоподатчик</translation>
    </message>
    <message id="main.cb_Duplex.caption">
        <source>Both sides</source>
        <translation>С двух сторон</translation>
    </message>
    <message id="main.cb_SkipBlank.caption">
        <source>Skip blank pages</source>
        <translation>Пропускать пустые страницы</translation>
    </message>
    <message id="main.gb_AutoScan.caption">
        <source>Autoscan with delay</source>
        <translation>Автосканирование с задержкой</translation>
    </message>
    <message id="main.cb_UseTimer.caption">
        <source>Use timer</source>
        <translation>Использовать таймер</translation>
    </message>
    <message id="main.cb_UseTimer.hint">
        <source>Check for set up timer</source>
        <translation>Отметьте, чтобы включить таймер</translation>
    </message>
    <message id="main.lbl_Delay.caption">
        <source>Delay</source>
        <translation>Задержка</translation>
    </message>
    <message id="main.edt_Delay.hint">
        <source>Delay for source changing, seconds</source>
        <translation>Задержка на смену документа, в секундах</translation>
    </message>
    <message id="main.lbl_Quantity.caption">
        <source>Quantity</source>
        <translation>Количество</translation>
    </message>
    <message id="main.edt_Quantity.hint">
        <source>Quantity of pages</source>
        <translation>Количество страниц</translation>
    </message>
    <message id="main.gb_Settings.caption">
        <source>Settings</source>
        <translation>Настройки</translation>
    </message>
    <message id="main.lbl_Resolution.caption">
        <source>Resolution</source>
        <translation>Разрешение</translation>
    </message>
    <message id="main.lbl_ColorMode.caption">
        <source>Color mode</source>
        <translation>Цветовой режим</translation>
    </message>
    <message id="main.cmb_ColorMode.item0">
        <source>Black/white</source>
        <translation>Чёрно-белый</translation>
    </message>
    <message id="main.cmb_ColorMode.item1">
        <source>Gray</source>
        <translation>Оттенки серого</translation>
    </message>
    <message id="main.cmb_ColorMode.item2">
        <source>Color</source>
        <translation>Цветной</translation>
    </message>
    <message id="main.gb_FolderFormat.caption">
        <source>Destination folder &amp;&amp; format</source>
        <translation>Папка назначения &amp;&amp; формат</translation>
    </message>
    <message id="main.lbl_Compression.caption">
        <source>Quality</source>
        <translation>Качество</translation>
    </message>
    <message id="main.cmb_TIFF.hint">
        <source>TIFF compression</source>
        <translation>Сжатие TIFF</translation>
    </message>
    <message id="main.btn_Go.caption">
        <source>Scan</source>
        <translation>Сканировать</translation>
    </message>
    <message id="main.btn_Go.hint">
        <source>Launch scanning process</source>
        <translation>Запустить сканирование</translation>
    </message>
    <message id="main.siBrowseForFolder.DialogCaption">
        <source>Destination folder</source>
        <translation>Папка назначения</translation>
    </message>
    <message id="main.siBrowseForFolder.Title">
        <source>Pick a folder</source>
        <translation>Выберите папку</translation>
    </message>
    <message id="main.IDS_1">
        <source>Preset must have name</source>
        <translation>У профиля должно быть имя</translation>
    </message>
    <message id="main.IDS_2">
        <source>Host not found</source>
        <translation>Узел не найден</translation>
    </message>
    <message id="main.IDS_3">
        <source>Connection timed out</source>
        <translation>Истекло время ожидания подключения</translation>
    </message>
    <message id="main.IDS_4">
        <source>Error opening remote Data Source</source>
        <translation>Ошибка открытия удалённого сканера</translation>
    </message>
    <message id="main.IDS_5">
        <source>https://www.brightfen.com/lanternquill/faq/</source>
        <translation>https://www.brightfen.com/ru/lanternquill/faq/</translation>
    </message>
    <message id="main.IDS_6">
        <source>Lanternquill Standard Client is older than server.
Please install appropriate version of the Lanternquill Standard Client.</source>
        <translation>Версия Lanternquill Standard Client устарела по сравнению с сервером.
Установите подходящую версию Lanternquill Standard Client.</translation>
    </message>
    <message id="main.IDS_7">
        <source>Please add at least one server scanner plugged to</source>
        <translation>Добавьте хотя бы один сервер с подключённым сканером</translation>
    </message>
    <message id="main.IDS_8">
        <source>Lanternquill Server is older than client.
Please install updated version of the Lanternquill Server.</source>
        <translation>Версия Lanternquill Server устарела по сравнению с клиентом.
Установите новую версию Lanternquill Server.</translation>
    </message>
    <message id="main.IDS_9">
        <source>Version Check</source>
        <translation>Проверка версии</translation>
    </message>
    <message id="main.IDS_10">
        <source>Version check error</source>
        <translation>Ошибка проверки версии</translation>
    </message>
    <message id="main.IDS_11">
        <source>https://www.brightfen.com/lanternquill/</source>
        <translation>https://www.brightfen.com/ru/lanternquill/</translation>
    </message>
    <message id="main.IDS_12">
        <source>Receiving scanner's list from server </source>
        <translation>Получение списка сканеров с сервера </translation>
    </message>
    <message id="main.IDS_13">
        <source>Scanning failed. Check the scanner</source>
        <translation>Ошибка сканирования. Проверьте сканер</translation>
    </message>
    <message id="main.IDS_14">
        <source>Unable to create directory.</source>
        <translation>Не удалось создать папку.</translation>
    </message>
    <message id="main.IDS_15">
        <source>Ready</source>
        <translation>Ожидание</translation>
    </message>
    <message id="main.IDS_16">
        <source>This server doesn't have any TWAIN devices or TWAIN operation error occured on server</source>
        <translation>На этом сервере нет устройств TWAIN, либо на сервере произошла ошибка TWAIN</translation>
    </message>
    <message id="main.IDS_17">
        <source>Can't communicate with server. Check your server and network connections</source>
        <translation>Нет связи с сервером. Проверьте сервер и сетевые подключения</translation>
    </message>
    <message id="main.IDS_18">
        <source>Selected server busied by another user. Try another server or wait please.</source>
        <translation>Выбранный сервер занят другим пользователем. Выберите другой сервер или подождите.</translation>
    </message>
    <message id="main.IDS_19">
        <source>Page # </source>
        <translation>Страница № </translation>
    </message>
    <message id="main.IDS_20">
        <source>Scanning...</source>
        <translation>Сканирование...</translation>
    </message>
    <message id="main.IDS_21">
        <source>Select a scanner</source>
        <translation>Выберите сканер</translation>
    </message>
    <message id="main.IDS_22">
        <source>Select a destination folder</source>
        <translation>Выберите папку назначения</translation>
    </message>
    <message id="main.IDS_23">
        <source>Do you want to add preset with current settings?</source>
        <translation>Добавить профиль с текущими настройками?</translation>
    </message>
    <message id="main.IDS_24">
        <source>Adding preset</source>
        <translation>Добавление профиля</translation>
    </message>
    <message id="main.IDS_25">
        <source>Preset name</source>
        <translation>Имя профиля</translation>
    </message>
    <message id="main.IDS_26">
        <source>Type the most appropriate name for this preset</source>
        <translation>Введите подходящее имя для этого профиля</translation>
    </message>
    <message id="main.IDS_27">
        <source>New preset</source>
        <translation>Новый профиль</translation>
    </message>
    <message id="main.IDS_44">
        <source>Do you want to delete </source>
        <translation>Вы хотите удалить профиль </translation>
    </message>
    <message id="main.IDS_45">
        <source> preset?</source>
        <translation>?</translation>
    </message>
    <message id="main.IDS_46">
        <source>Deleting preset</source>
        <translation>Удаление профиля</translation>
    </message>
    <message id="main.IDS_87">
        <source>Starting scanning from remote scanner</source>
        <translation>Запуск сканирования на удалённом сканере</translation>
    </message>
    <message id="main.IDS_88">
        <source>Selected folder doesn't exists. Would you like to create it?</source>
        <translation>Выбранная папка не существует. Создать её?</translation>
    </message>
    <message id="main.IDS_92">
        <source>Connecting</source>
        <translation>Подключение</translation>
    </message>
    <message id="main.IDS_93">
        <source>Sending parameters to server</source>
        <translation>Отправка параметров на сервер</translation>
    </message>
    <message id="main.IDS_95">
        <source>Start scanning with Timer</source>
        <translation>Запуск сканирования с таймером</translation>
    </message>
    <message id="main.IDS_97">
        <source>Scanning from remote </source>
        <translation>Сканирование с удалённого сканера </translation>
    </message>
    <message id="main.IDS_98">
        <source> at </source>
        <translation> на сервере </translation>
    </message>
    <message id="main.IDS_102">
        <source>Start scanning from automatic document feeder</source>
        <translation>Запуск сканирования из автоподатчика документов</translation>
    </message>
    <message id="main.IDS_106">
        <source>Connecting to remote (</source>
        <translation>Подключение к удалённому серверу (</translation>
    </message>
    <message id="main.IDS_107">
        <source>) server</source>
        <translation>)</translation>
    </message>
    <message id="main.IDS_108">
        <source>Connected to remote (</source>
        <translation>Подключено к удалённому серверу (</translation>
    </message>
    <message id="main.IDS_109">
        <source>) server. Open scanner</source>
        <translation>). Открытие сканера</translation>
    </message>
    <message id="main.IDS_200">
        <source>Cannot create the file %1</source>
        <translation>Не удаётся создать файл %1</translation>
    </message>
    <message id="main.IDS_201">
        <source>Cannot write the file %1</source>
        <translation>Не удаётся записать файл %1</translation>
    </message>
    <message id="main.IDS_202">
        <source>The field "%1" does not hold a whole number</source>
        <translation>Поле «%1» не содержит целого числа</translation>
    </message>
    <message id="main.IDS_203">
        <source>The operation failed unexpectedly; the client log has the details.</source>
        <translation>Операция неожиданно завершилась ошибкой; подробности в журнале клиента.</translation>
    </message>
    <message id="main.cb_Straighten.caption">
        <source>Straighten pages</source>
        <translation>Выравнивать страницы</translation>
    </message>
    <message id="main.cb_Searchable.caption">
        <source>Searchable text</source>
        <translation>Текст с поиском</translation>
    </message>
    <message id="main.btn_OcrLanguages.hint">
        <source>Languages of the text</source>
        <translation>Языки текста</translation>
    </message>
    <message id="main.gb_Preview.caption">
        <source>Preview</source>
        <translation>Предпросмотр</translation>
    </message>
    <message id="main.btn_Preview.caption">
        <source>Preview</source>
        <translation>Просмотр</translation>
    </message>
    <message id="main.btn_Preview.hint">
        <source>Scan the whole glass quickly at low resolution</source>
        <translation>Быстро отсканировать всё стекло с низким разрешением</translation>
    </message>
    <message id="main.btn_WholePage.caption">
        <source>Whole page</source>
        <translation>Вся страница</translation>
    </message>
    <message id="main.btn_WholePage.hint">
        <source>Scan the whole page again, not a part of it</source>
        <translation>Снова сканировать всю страницу, а не её часть</translation>
    </message>
    <message id="main.lbl_RegionLeft.caption">
        <source>Left</source>
        <translation>Слева</translation>
    </message>
    <message id="main.lbl_RegionTop.caption">
        <source>Top</source>
        <translation>Сверху</translation>
    </message>
    <message id="main.lbl_RegionWidth.caption">
        <source>Width</source>
        <translation>Ширина</translation>
    </message>
    <message id="main.lbl_RegionHeight.caption">
        <source>Height</source>
        <translation>Высота</translation>
    </message>
    <message id="main.gb_Received.caption">
        <source>Received pages</source>
        <translation>Полученные страницы</translation>
    </message>
    <message id="main.lst_Received.hint">
        <source>Double-click a page to open its file</source>
        <translation>Дважды щёлкните страницу, чтобы открыть её файл</translation>
    </message>
    <message id="main.btn_OpenFolder.caption">
        <source>Open folder</source>
        <translation>Открыть папку</translation>
    </message>
    <message id="main.btn_OpenFolder.hint">
        <source>Open the folder the files were stored in</source>
        <translation>Открыть папку с полученными файлами</translation>
    </message>
    <message id="main.prg_Transfer.hint">
        <source>The file that is arriving</source>
        <translation>Получаемый файл</translation>
    </message>
    <message id="main.IDS_300">
        <source>Scanning a preview...</source>
        <translation>Сканирование предпросмотра...</translation>
    </message>
    <message id="main.IDS_301">
        <source>This server scans the whole page</source>
        <translation>Этот сервер сканирует всю страницу</translation>
    </message>
    <message id="main.IDS_302">
        <source>Drag on the preview to choose the part to scan</source>
        <translation>Выделите на предпросмотре часть для сканирования</translation>
    </message>
    <message id="main.IDS_303">
        <source>Press Preview to see the page</source>
        <translation>Нажмите «Просмотр», чтобы увидеть страницу</translation>
    </message>
    <message id="main.IDS_304">
        <source> mm</source>
        <translation> мм</translation>
    </message>
    <message id="main.IDS_305">
        <source>Server's languages</source>
        <translation>Языки сервера</translation>
    </message>
    <message id="main.IDS_320">
        <source>The server cannot run the document steps: %1</source>
        <translation>Сервер не может выполнить обработку документа: %1</translation>
    </message>
    <message id="std.Warning">
        <source>Warning</source>
        <translation>Предупреждение</translation>
    </message>
    <message id="std.Error">
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message id="std.Information">
        <source>Information</source>
        <translation>Информация</translation>
    </message>
    <message id="std.Confirm">
        <source>Confirm</source>
        <translation>Подтверждение</translation>
    </message>
    <message id="addserver.Tfrm_AddServer.caption">
        <source>Adding new server</source>
        <translation>Добавление нового сервера</translation>
    </message>
    <message id="addserver.gb_Servers.caption">
        <source>Servers</source>
        <translation>Серверы</translation>
    </message>
    <message id="addserver.btn_Search.caption">
        <source>Search</source>
        <translation>Поиск</translation>
    </message>
    <message id="addserver.btn_Delete.caption">
        <source>Delete</source>
        <translation>Удалить</translation>
    </message>
    <message id="addserver.gb_NewServer.caption">
        <source>New server</source>
        <translation>Новый сервер</translation>
    </message>
    <message id="addserver.lbl_Hint.caption">
        <source>Type your server PC name or IP address 
(192.168.0.5 or comp5 for example)</source>
        <translation>Введите имя компьютера-сервера или его IP-адрес 
(например, 192.168.0.5 или comp5)</translation>
    </message>
    <message id="addserver.lbl_Server.caption">
        <source>Server</source>
        <translation>Сервер</translation>
    </message>
    <message id="addserver.lbl_Port.caption">
        <source>Port</source>
        <translation>Порт</translation>
    </message>
    <message id="addserver.btn_Left.caption">
        <source>Add</source>
        <translation>Добавить</translation>
    </message>
    <message id="addserver.btn_Close.caption">
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message id="addserver.IDS_0">
        <source>You haven't specified server name or address</source>
        <translation>Не указано имя или адрес сервера</translation>
    </message>
    <message id="addserver.IDS_1">
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message id="addserver.IDS_2">
        <source>Port should be integer number</source>
        <translation>Порт должен быть целым числом</translation>
    </message>
    <message id="about.Tfrm_About.caption">
        <source>About Lanternquill Standard</source>
        <translation>О программе Lanternquill Standard</translation>
    </message>
    <message id="about.lbl_Version.caption">
        <source>V. </source>
        <translation>Версия </translation>
    </message>
    <message id="about.lbl_Website.caption">
        <source>Web-site:</source>
        <translation>Веб-сайт:</translation>
    </message>
    <message id="about.lbl_Desc.caption">
        <source>Client-server application for scanning via local network</source>
        <translation>Клиент-серверное приложение для сканирования по локальной сети</translation>
    </message>
    <message id="about.btn_Close.caption">
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message id="about.IDS_0">
        <source>V. </source>
        <translation>Версия </translation>
    </message>
    <message id="about.IDS_2">
        <source>https://www.brightfen.com/lanternquill/</source>
        <translation>https://www.brightfen.com/lanternquill/</translation>
    </message>
    <message id="process.Tfrm_Process.caption">
        <source>Scanning...</source>
        <translation>Сканирование...</translation>
    </message>
    <message id="process.Label1.caption">
        <source>Page number</source>
        <translation>Номер страницы</translation>
    </message>
    <message id="process.LabelInfo.caption">
        <source> ...</source>
        <translation> ...</translation>
    </message>
    <message id="process.Button1.caption">
        <source>Next</source>
        <translation>Далее</translation>
    </message>
    <message id="process.Button2.caption">
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
</context>
</TS>

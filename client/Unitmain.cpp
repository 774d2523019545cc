#include "Unitmain.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "ClientLog.h"
#include "MainSettings.h"
#include "MessageBoxes.h"
#include "Named.h"
#include "PresetSettings.h"
#include "ScanJob.h"
#include "ScanJobHost.h"
#include "ScanRequest.h"
#include "ScannerListSession.h"
#include "ServerListSettings.h"
#include "SessionContext.h"
#include "SessionWorker.h"
#include "StatusPanel.h"
#include "Translations.h"
#include "Unitabout.h"
#include "Unitaddserver.h"
#include "Unitprocess.h"
#include "UpDownEdit.h"
#include "WindowFont.h"
#include "WindowHost.h"

namespace {

const char* const kCaption = "Lanternquill Standard Client";
// Caption of the boxes that stop a scan before it starts.
const char* const kProductCaption = "Lanternquill Standard";

// Format and compression names stay English in every language: the scan job
// takes the format code from the first three letters and maps the TIFF name
// to its number.
const QString kJpeg = QStringLiteral("JPG (JPEG)");
const QStringList kAllFormats{
    "BMP (Windows Bitmap)",           "GIF (Graphic Interchange Format)", kJpeg,
    "PDF (Portable Document Format)", "PNG (Portable Network Graphics)",  "TIFF (Tag Image File Format)"};
const QStringList kMultipageFormats{"PDF (Portable Document Format)", "TIFF (Tag Image File Format)"};
constexpr int kPngPosition = 4;
constexpr int kDefaultFormatPosition = 2;

const QStringList kTiffCommon{"No compression", "Generic RLE", "LZW compression"};
const QStringList kTiffColor{"JPEG DCT"};
const QStringList kTiffBlackWhite{"CCITT Huffman RLE", "CCITT Group 3 fax", "CCITT Group 4 fax"};

const QStringList kResolutions{"75",  "100",  "150",  "200",  "300",  "400", "600",
                               "800", "1000", "1200", "1600", "2400", "4800"};

constexpr int kStatusPanelWidth = 420;
constexpr int kPagePanelWidth = 50;
constexpr int kClientWidth = 530;
constexpr int kClientHeight = 416;

// Keeps a choice wide enough to show each of these texts whole.
void fitTexts(QComboBox* box, const QStringList& texts)
{
    int widest = 0;
    for (const QString& text : texts) widest = std::max(widest, box->fontMetrics().horizontalAdvance(text));
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    const QSize contents(widest, box->fontMetrics().height());
    box->setMinimumWidth(box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, box).width());
}

// A position outside the list leaves it without a selection.
void selectPosition(QComboBox* box, int position)
{
    box->setCurrentIndex(position >= 0 && position < box->count() ? position : -1);
}

// The number in an edit field, or the end of the settings operation.
int settingsNumber(const QString& name, const QString& text)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok) throw MainSettings::BadValue(name.toStdString() + " field is not a whole number");
    return number;
}

// The number in a field a job reads; captionId names the field's label.
int fieldNumber(const char* captionId, const QString& text)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (!ok)
        throw SessionFailure(SessionFailure::Kind::BadField,
                             std::string(captionId) + " holds no whole number: " + text.toStdString(),
                             QString::fromLatin1(captionId));
    return number;
}

// How long a closing window waits for its running session to stop.
constexpr int kCloseWait = 5000;

// Shows a folder path from its start, as a path is read.
void showFolder(QLineEdit* field, const QString& path)
{
    field->setText(path);
    field->setCursorPosition(0);
}

QString desktopFolder()
{
    return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

}  // namespace

Tfrm_Main::Tfrm_Main(Translations& translations, const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), translations_(translations), worker_(std::make_unique<SessionWorker>())
{
    ClientLog::ensureDataFolder();
    setObjectName("Tfrm_Main");
    setFont(WindowFont::font());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setWindowTitle(kCaption);

    createMenus();
    createControls();
    retranslateUi();
    connectControls();
    setFixedSize(kClientWidth, menuBar()->sizeHint().height() + kClientHeight);

    worker_->setFailureHandler([this](const SessionFailure& failure) { showSessionFailure(failure); });
    connect(worker_.get(), &SessionWorker::idle, this, [this] {
        if (closePending_) close();
    });
    FormCreate(arguments);
}

Tfrm_Main::~Tfrm_Main()
{
    // The running session must end before the controls it reports to go away.
    worker_.reset();
}

void Tfrm_Main::setDialogs(std::function<Tfrm_AddServer&()> addServer, std::function<Tfrm_About&()> about,
                           Tfrm_Process* process)
{
    frm_AddServer_ = std::move(addServer);
    frm_About_ = std::move(about);
    frm_Process_ = process;
    // The page prompt's buttons reach the running job as commands.
    if (frm_Process_) {
        connect(frm_Process_, &Tfrm_Process::nextRequested, this,
                [this] { worker_->postCommand(static_cast<int>(ScanJobHost::PromptCommand::Next)); });
        connect(frm_Process_, &Tfrm_Process::cancelRequested, this,
                [this] { worker_->postCommand(static_cast<int>(ScanJobHost::PromptCommand::Cancel)); });
    }
}

void Tfrm_Main::createMenus()
{
    mnu_File = menuBar()->addMenu(QString());
    mnu_File->setObjectName("mnu_File");
    Action1 = mnu_File->addAction(QString());
    Action1->setObjectName("Action1");
    mnu_File->addSeparator();
    FileExit1 = mnu_File->addAction(QString());
    FileExit1->setObjectName("FileExit1");

    mnu_Settings = menuBar()->addMenu(QString());
    mnu_Settings->setObjectName("mnu_Settings");
    mnu_Language = mnu_Settings->addMenu("&Language");
    mnu_Language->setObjectName("mnu_Language");
    languageGroup_ = new QActionGroup(this);
    languageGroup_->setExclusive(true);

    mnu_Help = menuBar()->addMenu(QString());
    mnu_Help->setObjectName("mnu_Help");
    Action_OnlineFAQ = mnu_Help->addAction(QString());
    Action_OnlineFAQ->setObjectName("Action_OnlineFAQ");
    Action_LanternquillOnLine = mnu_Help->addAction(QString());
    Action_LanternquillOnLine->setObjectName("Action_LanternquillOnLine");
    mnu_Help->addSeparator();
    Action_About = mnu_Help->addAction(QString());
    Action_About->setObjectName("Action_About");
}

void Tfrm_Main::createControls()
{
    auto* central = new QWidget(this);
    central->setObjectName("client");
    setCentralWidget(central);

    // Presets.
    gb_Presets = named(new QGroupBox(central), "gb_Presets");
    cmb_Presets = named(new QComboBox(gb_Presets), "cmb_Presets");
    sbtn_AddPreset = named(new QToolButton(gb_Presets), "sbtn_AddPreset");
    sbtn_AddPreset->setText("+");
    sbtn_DelPreset = named(new QToolButton(gb_Presets), "sbtn_DelPreset");
    sbtn_DelPreset->setText(QString(QChar(0x2212)));
    auto* presetsRow = new QHBoxLayout(gb_Presets);
    presetsRow->addWidget(cmb_Presets, 1);
    presetsRow->addWidget(sbtn_AddPreset);
    presetsRow->addWidget(sbtn_DelPreset);

    // Servers and scanners.
    gb_ServerScanner = named(new QGroupBox(central), "gb_ServerScanner");
    cmb_Server = named(new QComboBox(gb_ServerScanner), "cmb_Server");
    spd_AddServer = named(new QToolButton(gb_ServerScanner), "spd_AddServer");
    spd_AddServer->setText("...");
    cmb_Scanner = named(new QComboBox(gb_ServerScanner), "cmb_Scanner");
    auto* serverGrid = new QGridLayout(gb_ServerScanner);
    serverGrid->addWidget(cmb_Server, 0, 0);
    serverGrid->addWidget(spd_AddServer, 0, 1);
    serverGrid->addWidget(cmb_Scanner, 1, 0, 1, 2);
    serverGrid->setColumnStretch(0, 1);

    // Documents.
    gb_Documents = named(new QGroupBox(central), "gb_Documents");
    cb_Multiple = named(new QCheckBox(gb_Documents), "cb_Multiple");
    rb_MultiFile = named(new QRadioButton(gb_Documents), "rb_MultiFile");
    rb_OneFile = named(new QRadioButton(gb_Documents), "rb_OneFile");
    cb_Adf = named(new QCheckBox(gb_Documents), "cb_Adf");
    cb_Duplex = named(new QCheckBox(gb_Documents), "cb_Duplex");
    cb_SkipBlank = named(new QCheckBox(gb_Documents), "cb_SkipBlank");
    auto* documents = new QGridLayout(gb_Documents);
    documents->setHorizontalSpacing(0);
    documents->addWidget(cb_Multiple, 0, 0, 1, 2);
    documents->addWidget(rb_MultiFile, 1, 0, 1, 2);
    documents->addWidget(rb_OneFile, 2, 0, 1, 2);
    documents->addWidget(cb_Adf, 3, 0, 1, 2);
    // Both sides and blank skipping belong to the feeder.
    documents->addWidget(cb_Duplex, 4, 1);
    documents->addWidget(cb_SkipBlank, 5, 1);
    documents->setColumnMinimumWidth(0, 20);
    documents->setColumnStretch(1, 1);
    documents->setRowStretch(6, 1);

    // Autoscan with delay.
    gb_AutoScan = named(new QGroupBox(central), "gb_AutoScan");
    cb_UseTimer = named(new QCheckBox(gb_AutoScan), "cb_UseTimer");
    lbl_Delay = named(new QLabel(gb_AutoScan), "lbl_Delay");
    edt_Delay = named(new UpDownEdit(0, 100, 1, 0, gb_AutoScan), "edt_Delay");
    lbl_Quantity = named(new QLabel(gb_AutoScan), "lbl_Quantity");
    edt_Quantity = named(new UpDownEdit(0, 100, 1, 0, gb_AutoScan), "edt_Quantity");
    auto* autoScan = new QGridLayout(gb_AutoScan);
    autoScan->addWidget(cb_UseTimer, 0, 0, 1, 2);
    autoScan->addWidget(lbl_Delay, 1, 0);
    autoScan->addWidget(edt_Delay, 1, 1);
    autoScan->addWidget(lbl_Quantity, 2, 0);
    autoScan->addWidget(edt_Quantity, 2, 1);
    autoScan->setColumnStretch(0, 1);
    edt_Delay->setFixedWidth(64);
    edt_Quantity->setFixedWidth(64);

    // Settings.
    gb_Settings = named(new QGroupBox(central), "gb_Settings");
    lbl_Resolution = named(new QLabel(gb_Settings), "lbl_Resolution");
    cmb_Resolution = named(new QComboBox(gb_Settings), "cmb_Resolution");
    cmb_Resolution->setEditable(true);
    cmb_Resolution->setInsertPolicy(QComboBox::NoInsert);
    cmb_Resolution->addItems(kResolutions);
    lbl_ColorMode = named(new QLabel(gb_Settings), "lbl_ColorMode");
    cmb_ColorMode = named(new QComboBox(gb_Settings), "cmb_ColorMode");
    cmb_ColorMode->addItems({QString(), QString(), QString()});
    // Each label above its choice, so that long labels and items of every
    // language fit the column side by side.
    auto* settings = new QGridLayout(gb_Settings);
    settings->setVerticalSpacing(1);
    settings->addWidget(lbl_Resolution, 0, 0);
    settings->addWidget(cmb_Resolution, 1, 0);
    settings->addWidget(lbl_ColorMode, 0, 1);
    settings->addWidget(cmb_ColorMode, 1, 1);
    settings->setColumnStretch(1, 1);

    // Destination folder and format.
    gb_FolderFormat = named(new QGroupBox(central), "gb_FolderFormat");
    edt_Folder = named(new QLineEdit(gb_FolderFormat), "edt_Folder");
    spd_SelectFolder = named(new QToolButton(gb_FolderFormat), "spd_SelectFolder");
    spd_SelectFolder->setText("...");
    cmb_Format = named(new QComboBox(gb_FolderFormat), "cmb_Format");
    lbl_Compression = named(new QLabel(gb_FolderFormat), "lbl_Compression");
    cmb_TIFF = named(new QComboBox(gb_FolderFormat), "cmb_TIFF");
    edt_Compression = named(new UpDownEdit(0, 100, 5, 75, gb_FolderFormat), "edt_Compression");
    edt_Compression->setFixedWidth(64);
    auto* folder = new QGridLayout(gb_FolderFormat);
    folder->addWidget(edt_Folder, 0, 0, 1, 2);
    folder->addWidget(spd_SelectFolder, 0, 2);
    folder->addWidget(cmb_Format, 1, 0, 1, 3);
    folder->addWidget(lbl_Compression, 2, 0);
    folder->addWidget(edt_Compression, 2, 1, Qt::AlignLeft);
    folder->addWidget(cmb_TIFF, 3, 0, 1, 3);
    folder->setColumnStretch(1, 1);

    btn_Go = named(new QPushButton(central), "btn_Go");
    QFont bold = btn_Go->font();
    bold.setBold(true);
    btn_Go->setFont(bold);
    btn_Go->setDefault(true);
    btn_Go->setMinimumWidth(110);

    // Two columns of groups: the left one as wide as the longest document
    // option of the active language needs, the right one taking the rest.
    auto* leftColumn = new QWidget(central);
    auto* left = new QVBoxLayout(leftColumn);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(gb_Presets);
    left->addWidget(gb_ServerScanner);
    left->addWidget(gb_Documents, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(gb_AutoScan);
    right->addWidget(gb_Settings);
    right->addWidget(gb_FolderFormat, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btn_Go);
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(6, 4, 6, 6);
    grid->setHorizontalSpacing(6);
    grid->addWidget(leftColumn, 0, 0);
    grid->addLayout(right, 0, 1);
    grid->addLayout(bottom, 1, 0, 1, 2);
    // Room beyond what both need goes mostly to the left, where the server
    // and scanner names are.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 1);
    for (QGroupBox* group : {gb_Presets, gb_ServerScanner, gb_Documents, gb_AutoScan, gb_Settings, gb_FolderFormat}) {
        group->layout()->setContentsMargins(6, 4, 6, 6);
    }
    // Choices shrink to the room their column has; their lists open wide enough.
    for (QComboBox* box : {cmb_Presets, cmb_Server, cmb_Scanner, cmb_Resolution, cmb_ColorMode, cmb_Format, cmb_TIFF}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(3);
    }
    edt_Folder->setMinimumWidth(60);

    // Status line: panel 0 drawn by the program, panel 1 plain text.
    statusBar()->setObjectName("StatusBar");
    statusBar()->setSizeGripEnabled(false);
    StatusPanel0 = named(new StatusPanel(statusBar()), "StatusPanel0");
    StatusPanel0->setFixedWidth(kStatusPanelWidth);
    StatusPanel1 = named(new QLabel(statusBar()), "StatusPanel1");
    StatusPanel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    statusBar()->addWidget(StatusPanel0);
    statusBar()->addWidget(StatusPanel1);

    // Initial states.
    cmb_Resolution->setCurrentIndex(kResolutions.indexOf("100"));
    cmb_ColorMode->setCurrentIndex(1);
    cmb_Server->setCurrentIndex(-1);
    cmb_Scanner->setCurrentIndex(-1);
    cmb_TIFF->setEnabled(false);
    edt_Compression->setEnabled(false);
    lbl_Compression->setEnabled(false);
    rb_MultiFile->setChecked(true);
    rb_MultiFile->setEnabled(false);
    rb_OneFile->setEnabled(false);
    cb_Adf->setEnabled(false);
    cb_Duplex->setEnabled(false);
    cb_SkipBlank->setEnabled(false);
    gb_AutoScan->setEnabled(false);
    cb_UseTimer->setEnabled(false);
    lbl_Delay->setEnabled(false);
    edt_Delay->setEnabled(false);
    lbl_Quantity->setEnabled(false);
    edt_Quantity->setEnabled(false);
}

void Tfrm_Main::connectControls()
{
    connect(Action1, &QAction::triggered, this, &Tfrm_Main::btn_GoClick);
    connect(FileExit1, &QAction::triggered, this, &QWidget::close);
    connect(Action_OnlineFAQ, &QAction::triggered, this, &Tfrm_Main::Action_OnlineFAQExecute);
    connect(Action_LanternquillOnLine, &QAction::triggered, this, &Tfrm_Main::Action_LanternquillOnLineExecute);
    connect(Action_About, &QAction::triggered, this, &Tfrm_Main::Action_AboutExecute);
    connect(languageGroup_, &QActionGroup::triggered, this, &Tfrm_Main::LanguageItemExecute);

    connect(btn_Go, &QPushButton::clicked, this, &Tfrm_Main::btn_GoClick);
    connect(spd_AddServer, &QToolButton::clicked, this, &Tfrm_Main::spd_AddServerClick);
    connect(spd_SelectFolder, &QToolButton::clicked, this, &Tfrm_Main::spd_SelectFolderClick);
    connect(cmb_Server, &QComboBox::activated, this, &Tfrm_Main::cmb_ServerSelect);
    connect(cmb_Scanner, &QComboBox::activated, this, &Tfrm_Main::cmb_ScannerSelect);
    connect(sbtn_AddPreset, &QToolButton::clicked, this, &Tfrm_Main::sbtn_AddPresetClick);
    connect(sbtn_DelPreset, &QToolButton::clicked, this, &Tfrm_Main::sbtn_DelPresetClick);
    connect(cmb_Presets, &QComboBox::activated, this, &Tfrm_Main::cmb_PresetsSelect);

    // Check boxes and radio buttons run their rule whenever their state
    // changes, by the user or by the program.
    connect(cb_Multiple, &QCheckBox::toggled, this, &Tfrm_Main::cb_MultipleClick);
    connect(cb_Adf, &QCheckBox::toggled, this, &Tfrm_Main::cb_AdfClick);
    connect(cb_UseTimer, &QCheckBox::toggled, this, &Tfrm_Main::cb_UseTimerClick);
    connect(rb_MultiFile, &QRadioButton::toggled, this, &Tfrm_Main::rb_MultiFileClick);
    connect(rb_OneFile, &QRadioButton::toggled, this, &Tfrm_Main::rb_OneFileClick);
    // The choices run theirs for the user's changes; the program calls them.
    connect(cmb_ColorMode, &QComboBox::activated, this, &Tfrm_Main::cmb_ColorModeChange);
    connect(cmb_Format, &QComboBox::activated, this, &Tfrm_Main::cmb_FormatChange);
}

void Tfrm_Main::retranslateUi()
{
    mnu_File->setTitle(qtTrId("main.mnu_File.caption"));
    mnu_Settings->setTitle(qtTrId("main.mnu_Settings.caption"));
    mnu_Help->setTitle(qtTrId("main.mnu_Help.caption"));
    Action1->setText(qtTrId("main.Action1.caption"));
    FileExit1->setText(qtTrId("main.FileExit1.caption"));
    // "short|long": the short hint is the tip, the long one goes to the status bar.
    const QString exitHint = qtTrId("main.FileExit1.hint");
    FileExit1->setToolTip(exitHint.section('|', 0, 0));
    FileExit1->setStatusTip(exitHint.section('|', 1));
    Action_OnlineFAQ->setText(qtTrId("main.Action_OnlineFAQ.caption"));
    Action_LanternquillOnLine->setText(qtTrId("main.Action_LanternquillOnLine.caption"));
    Action_About->setText(qtTrId("main.Action_About.caption"));

    gb_Presets->setTitle(qtTrId("main.gb_Presets.caption"));
    sbtn_AddPreset->setToolTip(qtTrId("main.sbtn_AddPreset.hint"));
    sbtn_DelPreset->setToolTip(qtTrId("main.sbtn_DelPreset.hint"));
    gb_ServerScanner->setTitle(qtTrId("main.gb_ServerScanner.caption"));
    cmb_Server->setToolTip(qtTrId("main.cmb_Server.hint"));
    spd_AddServer->setToolTip(qtTrId("main.spd_AddServer.hint"));
    cmb_Scanner->setToolTip(qtTrId("main.cmb_Scanner.hint"));
    gb_Documents->setTitle(qtTrId("main.gb_Documents.caption"));
    cb_Multiple->setText(qtTrId("main.cb_Multiple.caption"));
    rb_MultiFile->setText(qtTrId("main.rb_MultiFile.caption"));
    rb_OneFile->setText(qtTrId("main.rb_OneFile.caption"));
    cb_Adf->setText(qtTrId("main.cb_Adf.caption"));
    cb_Duplex->setText(qtTrId("main.cb_Duplex.caption"));
    cb_SkipBlank->setText(qtTrId("main.cb_SkipBlank.caption"));
    gb_AutoScan->setTitle(qtTrId("main.gb_AutoScan.caption"));
    cb_UseTimer->setText(qtTrId("main.cb_UseTimer.caption"));
    cb_UseTimer->setToolTip(qtTrId("main.cb_UseTimer.hint"));
    lbl_Delay->setText(qtTrId("main.lbl_Delay.caption"));
    edt_Delay->setToolTip(qtTrId("main.edt_Delay.hint"));
    lbl_Quantity->setText(qtTrId("main.lbl_Quantity.caption"));
    edt_Quantity->setToolTip(qtTrId("main.edt_Quantity.hint"));
    gb_Settings->setTitle(qtTrId("main.gb_Settings.caption"));
    lbl_Resolution->setText(qtTrId("main.lbl_Resolution.caption"));
    lbl_ColorMode->setText(qtTrId("main.lbl_ColorMode.caption"));
    cmb_ColorMode->setItemText(0, qtTrId("main.cmb_ColorMode.item0"));
    cmb_ColorMode->setItemText(1, qtTrId("main.cmb_ColorMode.item1"));
    cmb_ColorMode->setItemText(2, qtTrId("main.cmb_ColorMode.item2"));
    gb_FolderFormat->setTitle(qtTrId("main.gb_FolderFormat.caption"));
    lbl_Compression->setText(qtTrId("main.lbl_Compression.caption"));
    cmb_TIFF->setToolTip(qtTrId("main.cmb_TIFF.hint"));
    btn_Go->setText(qtTrId("main.btn_Go.caption"));
    btn_Go->setToolTip(qtTrId("main.btn_Go.hint"));
    // The program's own choices show every item whole in every language.
    fitTexts(cmb_ColorMode, {cmb_ColorMode->itemText(0), cmb_ColorMode->itemText(1), cmb_ColorMode->itemText(2)});
    fitTexts(cmb_Format, kAllFormats);
    fitTexts(cmb_TIFF, kTiffCommon + kTiffColor + kTiffBlackWhite);
    fitTexts(cmb_Resolution, kResolutions);
    // The page panel holds a page number of three digits whole in every
    // language.
    const int pageText = StatusPanel1->fontMetrics().horizontalAdvance(qtTrId("main.IDS_19") + "000");
    StatusPanel1->setFixedWidth(std::max(kPagePanelWidth, pageText + 2 * StatusPanel1->frameWidth() + 4));
}

void Tfrm_Main::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) retranslateUi();
    QMainWindow::changeEvent(event);
}

void Tfrm_Main::FormCreate(const QStringList& arguments)
{
    ClientLog::write("");
    ClientLog::write(" ");
    ClientLog::write(" ");
    options_ = StartOptions::parse(arguments);
}

void Tfrm_Main::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void Tfrm_Main::FormShow()
{
    ClientLog::write(QString::fromStdString(lq::SystemReport()));
    LoadPresetList();
    RebuildFormatList();
    LoadSettings();
    // With a scanner on the command line the scan needs no list.
    if (options_.scanner.isEmpty()) LoadServerList();

    if (options_.resolution != 0) {
        const int match = cmb_Resolution->findText(QString::number(options_.resolution));
        cmb_Resolution->setCurrentIndex(match >= 0 ? match : cmb_Resolution->count() - 1);
    }
    const int savedColorMode = cmb_ColorMode->currentIndex();
    if (options_.mode != 0) selectPosition(cmb_ColorMode, options_.mode - 1);
    bool choiceChanged = cmb_ColorMode->currentIndex() != savedColorMode;
    if (!options_.path.isEmpty()) showFolder(edt_Folder, options_.path);

    if (options_.adf) {
        cb_Multiple->setChecked(true);
        cb_MultipleClick();
        cb_Adf->setChecked(true);
        cb_AdfClick();
        if (options_.onefile) {
            rb_OneFile->setChecked(true);
            rb_OneFileClick();
        } else {
            rb_MultiFile->setChecked(true);
            rb_MultiFileClick();
        }
        cb_Duplex->setChecked(options_.duplex);
    } else {
        // Every start without the feeder option begins with single documents.
        cb_Multiple->setChecked(false);
        cb_MultipleClick();
        cb_Adf->setChecked(false);
        cb_AdfClick();
    }

    if (!options_.ext.isEmpty()) {
        const QString wanted = options_.ext.toUpper();
        int position = cmb_Format->count() - 1;
        for (int i = 0; i < cmb_Format->count(); ++i) {
            if (cmb_Format->itemText(i).contains(wanted)) {
                position = i;
                break;
            }
        }
        choiceChanged = choiceChanged || position != cmb_Format->currentIndex();
        cmb_Format->setCurrentIndex(position);
    }
    // Options that name what is already chosen leave the saved choices (the
    // TIFF compression among them) alone.
    if (choiceChanged) {
        // The document rules above may have turned a black-and-white JPG
        // into gray; the colour asked for wins, and JPG gives way to PNG.
        if (options_.mode != 0) selectPosition(cmb_ColorMode, options_.mode - 1);
        cmb_ColorModeChange();
        cmb_FormatChange();
    }

    if (options_.start == 1) {
        // After the scanner list the server list asked for, if any; the
        // window closes after the scan.
        const auto startupScan = [this] {
            startupScan_ = true;
            btn_GoClick();
            // A scan that could not start is no "Ready" either.
            if (!jobRunning_) {
                startupScan_ = false;
                exitCode_ = 1;
            }
            if (options_.close != 0) closeWhenIdle();
        };
        if (worker_->isIdle())
            startupScan();
        else
            worker_->run({}, startupScan);
    }

    if (languageActions.isEmpty()) {
        for (const QString& name : Translations::languageNames()) AddLanguageItem(mnu_Language, name);
    }
}

void Tfrm_Main::closeEvent(QCloseEvent* event)
{
    if (!worker_->isIdle() && !closeForced_) {
        // The running session ends first, cleanly: a page prompt sends "n", a
        // file keeps what arrived. One that cannot be woken (a connect in
        // progress) is left behind after a while.
        event->ignore();
        if (!closePending_) {
            closePending_ = true;
            if (jobRunning_) ClientLog::write("\tThe window is closing: the scan job stops");
            worker_->requestStop();
            QTimer::singleShot(kCloseWait, this, [this] {
                closeForced_ = true;
                close();
            });
        }
        return;
    }
    if (frm_Process_) frm_Process_->abandonRun();
    SaveSettings();
    event->accept();
}

void Tfrm_Main::closeWhenIdle()
{
    // From the event loop, which may not run yet when the window is shown.
    if (worker_->isIdle())
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    else
        closePending_ = true;
}

void Tfrm_Main::bringToFront()
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
        return;
    }
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void Tfrm_Main::ShowStatus(const QString& text, bool error)
{
    StatusPanel0->setStatus(text, error);
    // Drawn now, so that it shows even before the next pass of the event loop.
    StatusPanel0->repaint();
}

QString Tfrm_Main::statusText() const
{
    return StatusPanel0->text();
}

bool Tfrm_Main::statusIsError() const
{
    return StatusPanel0->isError();
}

void Tfrm_Main::LoadSettings()
{
    MainSettings settings;
    // The first value that cannot be read ends loading; what was applied stays.
    try {
        if (settings.exists("Multiple") && settings.boolean("Multiple")) {
            cb_Multiple->setChecked(true);
            cb_MultipleClick();
            if (settings.boolean("SingleFile")) {
                rb_OneFile->setChecked(true);
                rb_OneFileClick();
            } else {
                rb_MultiFile->setChecked(true);
                rb_MultiFileClick();
            }
            if (settings.boolean("ADF")) {
                cb_Adf->setChecked(true);
                cb_AdfClick();
                cb_Duplex->setChecked(settings.boolean("Duplex"));
                cb_SkipBlank->setChecked(settings.boolean("SkipBlank"));
            } else if (settings.boolean("Timer")) {
                cb_UseTimer->setChecked(true);
                cb_UseTimerClick();
                edt_Delay->setText(QString::number(settings.integer("Delay")));
                edt_Quantity->setText(QString::number(settings.integer("Quantity")));
            }
        }
        if (settings.exists("Resolution")) selectPosition(cmb_Resolution, settings.integer("Resolution"));
        if (settings.exists("ColorMode")) selectPosition(cmb_ColorMode, settings.integer("ColorMode"));
        cmb_ColorModeChange();
        showFolder(edt_Folder, settings.exists("Folder") ? settings.text("Folder") : desktopFolder());
        selectPosition(cmb_Format, settings.exists("Format") ? settings.integer("Format") : kDefaultFormatPosition);
        cmb_FormatChange();
        // A number outside 1 to 5 leaves the language as it is.
        if (settings.exists("Language")) translations_.setLanguageNumber(settings.integer("Language"));
        if (settings.exists("Compression")) edt_Compression->setText(QString::number(settings.integer("Compression")));
        if (settings.exists("TIFFCompression")) selectPosition(cmb_TIFF, settings.integer("TIFFCompression"));
    } catch (const MainSettings::BadValue&) {
    }
}

void Tfrm_Main::SaveSettings()
{
    MainSettings settings;
    // The first value that cannot be written ends saving; later values keep
    // what was stored before.
    try {
        settings.setBoolean("Multiple", cb_Multiple->isChecked());
        settings.setBoolean("SingleFile", rb_OneFile->isChecked());
        settings.setBoolean("ADF", cb_Adf->isChecked());
        settings.setBoolean("Duplex", cb_Duplex->isChecked());
        settings.setBoolean("SkipBlank", cb_SkipBlank->isChecked());
        settings.setBoolean("Timer", cb_UseTimer->isChecked());
        settings.setInteger("Delay", settingsNumber("Delay", edt_Delay->text()));
        settings.setInteger("Quantity", settingsNumber("Quantity", edt_Quantity->text()));
        // A typed resolution that matches no item is stored as -1.
        settings.setInteger("Resolution", cmb_Resolution->findText(cmb_Resolution->currentText()));
        settings.setInteger("ColorMode", cmb_ColorMode->currentIndex());
        settings.setText("Folder", edt_Folder->text());
        settings.setInteger("Format", cmb_Format->currentIndex());
        settings.setInteger("Language", translations_.languageNumber());
        settings.setInteger("Compression", settingsNumber("Compression", edt_Compression->text()));
        settings.setInteger("TIFFCompression", cmb_TIFF->currentIndex());
        settings.setInteger("ActivePreset", cmb_Presets->currentIndex());
    } catch (const MainSettings::BadValue&) {
    }
}

void Tfrm_Main::RebuildFormatList()
{
    const int remembered = cmb_Format->currentIndex();
    cmb_Format->clear();
    cmb_Format->addItems(cb_Multiple->isChecked() && rb_OneFile->isChecked() ? kMultipageFormats : kAllFormats);
    cmb_Format->setCurrentIndex(remembered < cmb_Format->count() ? remembered : 0);
    cmb_FormatChange();
}

void Tfrm_Main::RebuildTiffList(int colorPosition)
{
    cmb_TIFF->clear();
    cmb_TIFF->addItems(kTiffCommon);
    cmb_TIFF->addItems(colorPosition == 1 || colorPosition == 2 ? kTiffColor : kTiffBlackWhite);
    cmb_TIFF->setCurrentIndex(0);
}

void Tfrm_Main::cb_MultipleClick()
{
    const bool multiple = cb_Multiple->isChecked();
    rb_MultiFile->setEnabled(multiple);
    rb_OneFile->setEnabled(multiple);
    cb_Adf->setEnabled(multiple);
    if (!multiple) cb_Duplex->setEnabled(false);
    gb_AutoScan->setEnabled(multiple);
    cb_UseTimer->setEnabled(multiple);
    cb_SkipBlank->setEnabled(multiple && cb_Adf->isChecked());
    // Every change of the mode leaves the feeder off.
    if (cb_Adf->isChecked()) {
        cb_Adf->setChecked(false);
        cb_AdfClick();
    }
    if (multiple) {
        cb_UseTimer->setEnabled(!cb_Adf->isChecked());
    } else {
        cb_UseTimer->setChecked(false);
        cb_UseTimerClick();
    }
    RebuildFormatList();
}

void Tfrm_Main::cb_AdfClick()
{
    const bool feeder = cb_Adf->isChecked();
    // The feeder and the timer exclude each other; both sides and blank
    // skipping exist only with the feeder.
    if (feeder) {
        cb_UseTimer->setChecked(false);
        cb_UseTimer->setEnabled(false);
    } else {
        cb_UseTimer->setEnabled(true);
        cb_SkipBlank->setChecked(false);
        cb_Duplex->setChecked(false);
    }
    cb_Duplex->setEnabled(feeder);
    cb_SkipBlank->setEnabled(feeder);
    cb_UseTimerClick();
}

void Tfrm_Main::cb_UseTimerClick()
{
    const bool timer = cb_UseTimer->isChecked();
    lbl_Delay->setEnabled(timer);
    edt_Delay->setEnabled(timer);
    lbl_Quantity->setEnabled(timer);
    edt_Quantity->setEnabled(timer);
}

void Tfrm_Main::rb_MultiFileClick()
{
    RebuildFormatList();
}

void Tfrm_Main::rb_OneFileClick()
{
    RebuildFormatList();
}

void Tfrm_Main::cmb_ColorModeChange()
{
    const int color = cmb_ColorMode->currentIndex();
    // No JPEG in black and white.
    if (color == 0 && cmb_Format->currentText() == kJpeg) {
        cmb_Format->setCurrentIndex(kPngPosition);
        cmb_FormatChange();
    }
    RebuildTiffList(color);
}

void Tfrm_Main::cmb_FormatChange()
{
    const QString format = cmb_Format->currentText();
    if (cmb_ColorMode->currentIndex() == 0 && format == kJpeg) {
        cmb_ColorMode->setCurrentIndex(1);
        RebuildTiffList(1);
    }
    const bool quality = format.contains("JPEG") || format.contains("PDF");
    const bool tiff = format.contains("TIFF");
    edt_Compression->setEnabled(quality);
    cmb_TIFF->setEnabled(tiff);
    lbl_Compression->setEnabled(quality || tiff);
}

void Tfrm_Main::spd_SelectFolderClick()
{
    QFileDialog dialog(this, qtTrId("main.siBrowseForFolder.DialogCaption"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::LookIn, qtTrId("main.siBrowseForFolder.Title"));
    const QString current = edt_Folder->text();
    dialog.setDirectory(!current.isEmpty() && QDir(current).exists() ? current : desktopFolder());
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        showFolder(edt_Folder, QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

void Tfrm_Main::spd_AddServerClick()
{
    if (frm_AddServer_) frm_AddServer_().exec();
    LoadServerList();
}

void Tfrm_Main::btn_GoClick()
{
    if (jobRunning_) return;
    StatusPanel1->clear();
    if (edt_Folder->text().isEmpty()) {
        MessageBoxes::show(this, QMessageBox::Warning, kProductCaption, qtTrId("main.IDS_22"));
        return;
    }
    if (options_.scanner.isEmpty() && cmb_Scanner->currentText().isEmpty()) {
        MessageBoxes::show(this, QMessageBox::Warning, kProductCaption, qtTrId("main.IDS_21"));
        return;
    }
    ScanRequest request;
    try {
        request = makeScanRequest();
    } catch (const SessionFailure& failure) {
        showSessionFailure(failure);
        return;
    }
    lockForJob(true);
    auto ready = std::make_shared<bool>(false);
    worker_->run(
        [this, request, ready](SessionContext& ctx) {
            WindowHost host(ctx, *this, frm_Process_);
            *ready = ScanJob(request, host, names_).run();
        },
        [this, ready] { jobEnded(*ready); });
}

ScanRequest Tfrm_Main::makeScanRequest() const
{
    ScanRequest r;
    r.serverText = cmb_Server->currentText();
    r.scannerText = cmb_Scanner->currentText();
    r.target = options_.srv.isEmpty() ? r.serverText : options_.srv;
    r.scanner = options_.scanner.isEmpty() ? r.scannerText : options_.scanner;
    r.folder = edt_Folder->text();
    r.fileTemplate = options_.file;
    r.skipBlank = cb_SkipBlank->isChecked();
    r.resolutionText = cmb_Resolution->currentText();
    r.resolution = fieldNumber("main.lbl_Resolution.caption", r.resolutionText);
    r.qualityText = edt_Compression->text();
    r.jpegQuality = fieldNumber("main.lbl_Compression.caption", r.qualityText);
    r.tiffCompression = ScanRequest::TiffCompressionCode(cmb_TIFF->currentText(), options_.start, options_.compression);
    r.duplex = cb_Duplex->isChecked();
    r.colorMode = cmb_ColorMode->currentIndex();
    r.colorText = cmb_ColorMode->currentText();
    r.formatText = cmb_Format->currentText();
    r.multiple = cb_Multiple->isChecked();
    r.oneFile = rb_OneFile->isChecked();
    r.adf = cb_Adf->isChecked();
    r.timer = cb_UseTimer->isChecked();
    return r;
}

int Tfrm_Main::timerQuantity() const
{
    return fieldNumber("main.lbl_Quantity.caption", edt_Quantity->text());
}

int Tfrm_Main::timerDelay() const
{
    return fieldNumber("main.lbl_Delay.caption", edt_Delay->text());
}

void Tfrm_Main::lockForJob(bool locked)
{
    jobRunning_ = locked;
    // No second session may share the job's connection.
    for (QWidget* control : std::initializer_list<QWidget*>{btn_Go, cmb_Server, cmb_Scanner, spd_AddServer, cmb_Presets,
                                                            sbtn_AddPreset, sbtn_DelPreset})
        control->setEnabled(!locked);
    Action1->setEnabled(!locked);
    mnu_Language->menuAction()->setEnabled(!locked);
}

void Tfrm_Main::jobEnded(bool ready)
{
    // A job that failed while its page prompt was open leaves it closed.
    if (frm_Process_ && frm_Process_->isVisible()) frm_Process_->abandonRun();
    if (startupScan_) {
        startupScan_ = false;
        exitCode_ = ready ? 0 : 1;
    }
    lockForJob(false);
}

bool Tfrm_Main::CheckDestinationFolder()
{
    const QString folder = edt_Folder->text();
    struct stat st {};
    const QByteArray path = QFile::encodeName(folder);
    if (::stat(path.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
    } else if (errno != ENOENT && errno != ENOTDIR) {
        // Whatever cannot be examined counts as there.
        return true;
    }
    const auto answer = MessageBoxes::show(this, QMessageBox::Question, kProductCaption, qtTrId("main.IDS_88"),
                                           QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        ShowStatus(qtTrId("main.IDS_88"), true);
        return false;
    }
    // Only the last level; its parent must exist.
    if (::mkdir(path.constData(), 0777) == 0) return true;
    MessageBoxes::show(this, QMessageBox::Warning, kProductCaption, qtTrId("main.IDS_14"));
    ShowStatus(qtTrId("main.IDS_14"), true);
    return false;
}

void Tfrm_Main::showSessionStatus(SessionStatus status, bool error)
{
    const QString scanner = cmb_Scanner->currentText();
    const QString server = cmb_Server->currentText();
    const QString target = options_.srv.isEmpty() ? server : options_.srv;
    QString text;
    switch (status) {
        case SessionStatus::ReceivingList: text = qtTrId("main.IDS_12") + server + "..."; break;
        case SessionStatus::NoScanners: text = qtTrId("main.IDS_16"); break;
        case SessionStatus::Ready: text = qtTrId("main.IDS_15"); break;
        case SessionStatus::Starting: text = qtTrId("main.IDS_87"); break;
        case SessionStatus::Connecting: text = qtTrId("main.IDS_92"); break;
        case SessionStatus::SendingParameters: text = qtTrId("main.IDS_93"); break;
        case SessionStatus::StartWithTimer: text = qtTrId("main.IDS_95"); break;
        case SessionStatus::ScanningFrom:
            text = qtTrId("main.IDS_97") + scanner + qtTrId("main.IDS_98") + server;
            break;
        case SessionStatus::StartFeeder: text = qtTrId("main.IDS_102"); break;
        case SessionStatus::ConnectingTo: text = qtTrId("main.IDS_106") + target + qtTrId("main.IDS_107"); break;
        case SessionStatus::ConnectedTo: text = qtTrId("main.IDS_108") + target + qtTrId("main.IDS_109"); break;
        case SessionStatus::Scanning: text = qtTrId("main.IDS_20"); break;
        case SessionStatus::OpenFailed: text = qtTrId("main.IDS_4"); break;
        case SessionStatus::ScanFailed: text = qtTrId("main.IDS_13"); break;
    }
    ShowStatus(text, error);
}

void Tfrm_Main::showSessionFailure(const SessionFailure& failure)
{
    using Kind = SessionFailure::Kind;
    const auto box = [this](const QString& text) {
        MessageBoxes::show(this, QMessageBox::Critical, qtTrId("std.Error"), text);
    };
    // A file's failure names the file and the system's reason.
    const auto withReason = [&failure](const QString& text) {
        const QString reason =
            failure.systemError() ? QString::fromLocal8Bit(std::strerror(failure.systemError())) : QString();
        return text.arg(QDir::toNativeSeparators(failure.subject())) + (reason.isEmpty() ? "" : "\n" + reason);
    };
    switch (failure.kind()) {
        case Kind::Busy:
        case Kind::HostNotFound:
        case Kind::TimedOut:
        case Kind::Communication: {
            ShowStatus(qtTrId("main.IDS_17"), true);
            const char* id = failure.kind() == Kind::Busy           ? "main.IDS_18"
                             : failure.kind() == Kind::HostNotFound ? "main.IDS_2"
                             : failure.kind() == Kind::TimedOut     ? "main.IDS_3"
                                                                    : nullptr;
            if (id) ShowStatus(qtTrId(id), true);
            break;
        }
        case Kind::BadPort: box(qtTrId("addserver.IDS_2")); break;
        case Kind::BadField: box(qtTrId("main.IDS_202").arg(qtTrId(failure.subject().toLatin1().constData()))); break;
        case Kind::FileCreate: box(withReason(qtTrId("main.IDS_200"))); break;
        case Kind::FileWrite: box(withReason(qtTrId("main.IDS_201"))); break;
        case Kind::Unexpected:
            ClientLog::write("\t" + QString::fromLocal8Bit(failure.what()));
            box(qtTrId("main.IDS_203"));
            break;
    }
}

void Tfrm_Main::showVersionVerdict(int verdict)
{
    const char* id = verdict == 1    ? "main.IDS_6"
                     : verdict == 2  ? "main.IDS_8"
                     : verdict == -1 ? "main.IDS_10"
                                     : nullptr;
    if (!id) return;
    ClientLog::write(translations_.english(id).replace('\n', "\r\n"));
    MessageBoxes::show(this, QMessageBox::Warning, qtTrId("main.IDS_9"), qtTrId(id));
}

void Tfrm_Main::showPageNumber(int page)
{
    StatusPanel1->setText(qtTrId("main.IDS_19") + QString::number(page));
}

void Tfrm_Main::LoadPresetList()
{
    cmb_Presets->clear();
    cmb_Presets->addItems(PresetSettings().loadList());
    cmb_Presets->setCurrentIndex(-1);
}

void Tfrm_Main::sbtn_AddPresetClick()
{
    if (MessageBoxes::show(this, QMessageBox::Question, qtTrId("main.IDS_24"), qtTrId("main.IDS_23"),
                           QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // A cancelled name dialog stores the preset under the name it offered.
    const QString offered = qtTrId("main.IDS_27");
    bool confirmed = false;
    QString name = MessageBoxes::askText(this, qtTrId("main.IDS_25"), qtTrId("main.IDS_26"), offered, &confirmed);
    if (!confirmed) name = offered;
    if (name.isEmpty()) {
        MessageBoxes::show(this, QMessageBox::Warning, qtTrId("main.IDS_24"), qtTrId("main.IDS_1"));
        return;
    }
    Preset preset;
    preset.name = name;
    preset.server = cmb_Server->currentIndex();
    preset.scanner = cmb_Scanner->currentIndex();
    preset.resolution = cmb_Resolution->currentText();
    preset.colorMode = cmb_ColorMode->currentIndex();
    preset.format = cmb_Format->currentIndex();
    preset.tiffCompression = cmb_TIFF->currentIndex();
    preset.jpegCompression = edt_Compression->text();
    preset.multiple = cb_Multiple->isChecked();
    preset.oneFile = rb_OneFile->isChecked();
    preset.adf = cb_Adf->isChecked();
    preset.duplex = cb_Duplex->isChecked();
    preset.skipBlank = cb_SkipBlank->isChecked();
    preset.folder = edt_Folder->text();
    preset.timer = cb_UseTimer->isChecked();
    preset.delay = edt_Delay->text();
    preset.quantity = edt_Quantity->text();
    PresetSettings().add(preset);
    LoadPresetList();
}

void Tfrm_Main::sbtn_DelPresetClick()
{
    if (cmb_Presets->currentText().isEmpty()) return;
    const QString question = qtTrId("main.IDS_44") + "\"" + cmb_Presets->currentText() + "\"" + qtTrId("main.IDS_45");
    if (MessageBoxes::show(this, QMessageBox::Question, qtTrId("main.IDS_46"), question,
                           QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    PresetSettings().remove(cmb_Presets->currentIndex());
    LoadPresetList();
    cmb_PresetsSelect();
}

void Tfrm_Main::cmb_PresetsSelect()
{
    const int n = cmb_Presets->currentIndex();
    PresetSettings presets;
    if (n < 0 || !presets.hasServer(n)) return;
    // A value that is missing or of the wrong type is skipped (and logged);
    // its control keeps what it shows, and the rest is applied.
    const auto skipped = [n](const char* field) {
        ClientLog::write(QString("\tPreset value %1%2 skipped: missing or not of its type").arg(field).arg(n));
    };
    const auto integer = [&](const char* field, const std::function<void(int)>& apply) {
        if (const auto value = presets.integer(field, n))
            apply(*value);
        else
            skipped(field);
    };
    const auto boolean = [&](const char* field, const std::function<void(bool)>& apply) {
        if (const auto value = presets.boolean(field, n))
            apply(*value);
        else
            skipped(field);
    };
    const auto text = [&](const char* field, const std::function<void(const QString&)>& apply) {
        if (const auto value = presets.text(field, n))
            apply(*value);
        else
            skipped(field);
    };

    // The scanner list of the stored server comes first; the stored scanner
    // is chosen once it is there.
    integer("Server", [&](int position) {
        selectPosition(cmb_Server, position);
        cmb_ServerSelect();
    });
    const std::optional<int> scanner = presets.integer("Scanner", n);
    if (!scanner) skipped("Scanner");
    worker_->run({}, [this, scanner] {
        if (!scanner) return;
        selectPosition(cmb_Scanner, *scanner);
        cmb_ScannerSelect();
    });
    text("Resolution", [&](const QString& value) {
        const int item = cmb_Resolution->findText(value);
        if (item >= 0)
            cmb_Resolution->setCurrentIndex(item);
        else
            cmb_Resolution->setEditText(value);
    });
    integer("ColorMode", [&](int position) {
        selectPosition(cmb_ColorMode, position);
        cmb_ColorModeChange();
    });
    integer("TIFFCompression", [&](int position) { selectPosition(cmb_TIFF, position); });
    text("JPEGCompression", [&](const QString& value) { edt_Compression->setText(value); });
    boolean("Multiple", [&](bool on) {
        cb_Multiple->setChecked(on);
        cb_MultipleClick();
    });
    boolean("OneFile", [&](bool on) {
        (on ? rb_OneFile : rb_MultiFile)->setChecked(true);
        rb_OneFileClick();
        rb_MultiFileClick();
    });
    integer("Format", [&](int position) {
        selectPosition(cmb_Format, position);
        cmb_FormatChange();
    });
    boolean("ADF", [&](bool on) {
        cb_Adf->setChecked(on);
        cb_AdfClick();
    });
    boolean("Duplex", [&](bool on) { cb_Duplex->setChecked(on); });
    boolean("SkipBlank", [&](bool on) { cb_SkipBlank->setChecked(on); });
    text("Folder", [&](const QString& value) { showFolder(edt_Folder, value); });
    boolean("Timer", [&](bool on) {
        cb_UseTimer->setChecked(on);
        cb_UseTimerClick();
    });
    text("Delay", [&](const QString& value) { edt_Delay->setText(value); });
    text("Quantity", [&](const QString& value) { edt_Quantity->setText(value); });
}

void Tfrm_Main::LoadServerList()
{
    cmb_Server->clear();
    const QList<ServerEntry> entries = ServerListSettings().entries();
    for (const ServerEntry& entry : entries) cmb_Server->addItem(entry.displayText());
    cmb_Server->setCurrentIndex(-1);
    if (entries.isEmpty()) {
        ShowStatus(qtTrId("main.IDS_7"), true);
        return;
    }
    if (const auto recent = MainSettings().recentServer()) selectPosition(cmb_Server, *recent);
    ConnectAndListScanners([this] { RestoreLastScanner(); });
}

void Tfrm_Main::cmb_ServerSelect()
{
    MainSettings().setRecentServer(cmb_Server->currentIndex());
    ConnectAndListScanners([this] { selectPosition(cmb_Scanner, 0); });
}

void Tfrm_Main::cmb_ScannerSelect()
{
    MainSettings().setLastScanner(cmb_Scanner->currentIndex());
}

void Tfrm_Main::RestoreLastScanner()
{
    if (const auto last = MainSettings().lastScanner()) selectPosition(cmb_Scanner, *last);
}

void Tfrm_Main::ConnectAndListScanners(std::function<void()> then)
{
    worker_->run(
        [this](SessionContext& ctx) {
            ClientLog::write("");
            ClientLog::write("Receiving scanners list");
            QString serverText;
            QString targetText;
            ctx.call([&] {
                showSessionStatus(SessionStatus::ReceivingList, false);
                if (cmb_Server->currentIndex() < 0 && cmb_Server->count() > 0) cmb_Server->setCurrentIndex(0);
                cmb_Scanner->clear();
                serverText = cmb_Server->currentText();
                targetText = options_.srv.isEmpty() ? serverText : options_.srv;
            });
            WindowHost host(ctx, *this, frm_Process_);
            ScannerListSession(host, serverText, targetText, [this, &ctx](const QStringList& names) {
                ctx.post([this, names] {
                    cmb_Scanner->addItems(names);
                    cmb_Scanner->setCurrentIndex(-1);
                });
            }).run();
        },
        std::move(then));
}

void Tfrm_Main::AddLanguageItem(QMenu* languageItem, const QString& name)
{
    auto* action = new QAction(name, this);
    action->setObjectName("Language_" + name);
    action->setCheckable(true);
    action->setActionGroup(languageGroup_);
    languageActions.append(action);
    languageItem->addAction(action);
}

void Tfrm_Main::LanguageItemExecute(QAction* item)
{
    translations_.setLanguage(item ? item->text() : QStringLiteral("English"));
}

void Tfrm_Main::Action_OnlineFAQExecute()
{
    QDesktopServices::openUrl(QUrl(qtTrId("main.IDS_5")));
}

void Tfrm_Main::Action_LanternquillOnLineExecute()
{
    QDesktopServices::openUrl(QUrl(qtTrId("main.IDS_11")));
}

void Tfrm_Main::Action_AboutExecute()
{
    if (frm_About_) frm_About_().exec();
}

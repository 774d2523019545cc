#include "Unitmain.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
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

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "ChoiceRules.h"
#include "ClientLog.h"
#include "MainSettings.h"
#include "MessageBoxes.h"
#include "Named.h"
#include "PresetSettings.h"
#include "PreviewPane.h"
#include "ReceivedStrip.h"
#include "ScanJob.h"
#include "ScanJobHost.h"
#include "ScanRequest.h"
#include "ServerListSettings.h"
#include "SessionContext.h"
#include "SessionTexts.h"
#include "SessionWorker.h"
#include "StatusPanel.h"
#include "ThumbnailMaker.h"
#include "Translations.h"
#include "Unitabout.h"
#include "Unitaddserver.h"
#include "Unitprocess.h"
#include "Unitverosinfo.h"
#include "UpDownEdit.h"
#include "WindowFont.h"
#include "WindowHost.h"

namespace {

const char* const kCaption = "Lanternquill Standard Client";
// Caption of the boxes that stop a scan before it starts.
const char* const kProductCaption = "Lanternquill Standard";

constexpr int kStatusPanelWidth = 420;
constexpr int kPagePanelWidth = 50;
constexpr int kProgressWidth = 160;
constexpr int kProgressSteps = 1000;
constexpr int kClientWidth = 820;
constexpr int kClientHeight = 560;
constexpr int kPreviewWidth = 240;
constexpr int kStripHeight = ReceivedStrip::kThumbnailHeight + 38;
constexpr double kLargestMillimetres = 1000;

// How long a closing window waits for its running session to stop.
constexpr int kCloseWait = 5000;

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

// The list's items, refilled only when they differ (an open list stays open).
void showList(QComboBox* box, const QStringList& items, int position)
{
    QStringList shown;
    for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
    if (shown != items) {
        box->clear();
        box->addItems(items);
    }
    selectPosition(box, position);
}

void setChecked(QAbstractButton* button, bool on)
{
    if (button->isChecked() != on) button->setChecked(on);
}

// Shows a folder path from its start, as a path is read.
void showFolder(QLineEdit* field, const QString& path)
{
    if (field->text() == path) return;
    field->setText(path);
    field->setCursorPosition(0);
}

// A field's text, set only when it differs (its cursor stays).
template <class Field>
void showText(Field* field, const QString& text)
{
    if (field->text() != text) field->setText(text);
}

QString desktopFolder()
{
    return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

// "Deutsch (deu)" for Tesseract's code of a language.
QString languageName(const QString& code)
{
    const QLocale::Language language = QLocale::codeToLanguage(code, QLocale::ISO639Part2);
    if (language == QLocale::AnyLanguage) return code;
    return QLocale(language).nativeLanguageName() + " (" + code + ")";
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
    thumbnails_ = new ThumbnailMaker(ReceivedStrip::kThumbnailHeight, this);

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
    // The document steps, when the server offers them.
    cb_Straighten = named(new QCheckBox(gb_Documents), "cb_Straighten");
    cb_Searchable = named(new QCheckBox(gb_Documents), "cb_Searchable");
    btn_OcrLanguages = named(new QToolButton(gb_Documents), "btn_OcrLanguages");
    btn_OcrLanguages->setPopupMode(QToolButton::InstantPopup);
    mnu_OcrLanguages = new QMenu(btn_OcrLanguages);
    btn_OcrLanguages->setMenu(mnu_OcrLanguages);
    documents->addWidget(cb_Straighten, 6, 0, 1, 2);
    documents->addWidget(cb_Searchable, 7, 0, 1, 2);
    documents->addWidget(btn_OcrLanguages, 8, 1, Qt::AlignLeft);
    documents->setColumnMinimumWidth(0, 20);
    documents->setColumnStretch(1, 1);
    documents->setRowStretch(9, 1);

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
    cmb_Resolution->addItems(ChoiceRules::resolutions());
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
    createPreviewAndStrip(central);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btn_Go);
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(6, 4, 6, 6);
    grid->setHorizontalSpacing(6);
    grid->addWidget(leftColumn, 0, 0);
    grid->addLayout(right, 0, 1);
    grid->addWidget(gb_Preview, 0, 2, 2, 1);
    grid->addLayout(bottom, 1, 0, 1, 2);
    grid->addWidget(gb_Received, 2, 0, 1, 3);
    // Room beyond what the settings need goes mostly to the left, where the
    // server and scanner names are; the preview keeps its width.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(2, kPreviewWidth);
    for (QGroupBox* group : {gb_Presets, gb_ServerScanner, gb_Documents, gb_AutoScan, gb_Settings, gb_FolderFormat,
                             gb_Preview, gb_Received}) {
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

    // The progress of a file that arrives, beside the page number.
    prg_Transfer = named(new QProgressBar(statusBar()), "prg_Transfer");
    prg_Transfer->setRange(0, kProgressSteps);
    prg_Transfer->setTextVisible(false);
    prg_Transfer->setFixedWidth(kProgressWidth);
    prg_Transfer->setMaximumHeight(StatusPanel1->sizeHint().height());
    prg_Transfer->hide();
    statusBar()->addWidget(prg_Transfer);

    cmb_Server->setCurrentIndex(-1);
    cmb_Scanner->setCurrentIndex(-1);
    applyChoices(ScanChoices{});
}

void Tfrm_Main::createPreviewAndStrip(QWidget* central)
{
    gb_Preview = named(new QGroupBox(central), "gb_Preview");
    pnl_Preview = named(new PreviewPane(gb_Preview), "pnl_Preview");
    const auto field = [this](const char* name) {
        auto* box = named(new QDoubleSpinBox(gb_Preview), name);
        box->setDecimals(1);
        box->setRange(0, kLargestMillimetres);
        box->setSingleStep(1);
        box->setAccelerated(true);
        return box;
    };
    lbl_RegionLeft = named(new QLabel(gb_Preview), "lbl_RegionLeft");
    edt_RegionLeft = field("edt_RegionLeft");
    lbl_RegionTop = named(new QLabel(gb_Preview), "lbl_RegionTop");
    edt_RegionTop = field("edt_RegionTop");
    lbl_RegionWidth = named(new QLabel(gb_Preview), "lbl_RegionWidth");
    edt_RegionWidth = field("edt_RegionWidth");
    lbl_RegionHeight = named(new QLabel(gb_Preview), "lbl_RegionHeight");
    edt_RegionHeight = field("edt_RegionHeight");
    lbl_RegionNote = named(new QLabel(gb_Preview), "lbl_RegionNote");
    lbl_RegionNote->setWordWrap(true);
    btn_Preview = named(new QPushButton(gb_Preview), "btn_Preview");
    btn_WholePage = named(new QPushButton(gb_Preview), "btn_WholePage");
    auto* preview = new QGridLayout(gb_Preview);
    preview->setVerticalSpacing(2);
    preview->addWidget(pnl_Preview, 0, 0, 1, 4);
    preview->addWidget(lbl_RegionLeft, 1, 0);
    preview->addWidget(edt_RegionLeft, 1, 1);
    preview->addWidget(lbl_RegionTop, 1, 2);
    preview->addWidget(edt_RegionTop, 1, 3);
    preview->addWidget(lbl_RegionWidth, 2, 0);
    preview->addWidget(edt_RegionWidth, 2, 1);
    preview->addWidget(lbl_RegionHeight, 2, 2);
    preview->addWidget(edt_RegionHeight, 2, 3);
    preview->addWidget(lbl_RegionNote, 3, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btn_Preview);
    buttons->addWidget(btn_WholePage);
    preview->addLayout(buttons, 4, 0, 1, 4);
    preview->setRowStretch(0, 1);
    preview->setColumnStretch(1, 1);
    preview->setColumnStretch(3, 1);

    gb_Received = named(new QGroupBox(central), "gb_Received");
    lst_Received = named(new ReceivedStrip(gb_Received), "lst_Received");
    lst_Received->setFixedHeight(kStripHeight);
    btn_OpenFolder = named(new QPushButton(gb_Received), "btn_OpenFolder");
    auto* received = new QHBoxLayout(gb_Received);
    received->addWidget(lst_Received, 1);
    received->addWidget(btn_OpenFolder, 0, Qt::AlignBottom);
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
    connect(cb_Searchable, &QCheckBox::toggled, this, &Tfrm_Main::cb_SearchableClick);

    connect(btn_Preview, &QPushButton::clicked, this, &Tfrm_Main::btn_PreviewClick);
    connect(btn_WholePage, &QPushButton::clicked, this, &Tfrm_Main::btn_WholePageClick);
    connect(pnl_Preview, &PreviewPane::regionDrawn, this, &Tfrm_Main::pnl_PreviewRegionDrawn);
    for (QDoubleSpinBox* box : {edt_RegionLeft, edt_RegionTop, edt_RegionWidth, edt_RegionHeight})
        connect(box, &QDoubleSpinBox::valueChanged, this, &Tfrm_Main::edt_RegionChange);
    connect(btn_OpenFolder, &QPushButton::clicked, this, &Tfrm_Main::btn_OpenFolderClick);
    connect(lst_Received, &ReceivedStrip::openRequested, this, &Tfrm_Main::lst_ReceivedOpen);
    connect(thumbnails_, &ThumbnailMaker::pageReady, lst_Received, &ReceivedStrip::addPage);
    connect(thumbnails_, &ThumbnailMaker::unreadable, lst_Received, &ReceivedStrip::addUnreadable);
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
    cb_Straighten->setText(qtTrId("main.cb_Straighten.caption"));
    cb_Searchable->setText(qtTrId("main.cb_Searchable.caption"));
    btn_OcrLanguages->setToolTip(qtTrId("main.btn_OcrLanguages.hint"));

    gb_Preview->setTitle(qtTrId("main.gb_Preview.caption"));
    btn_Preview->setText(qtTrId("main.btn_Preview.caption"));
    btn_Preview->setToolTip(qtTrId("main.btn_Preview.hint"));
    btn_WholePage->setText(qtTrId("main.btn_WholePage.caption"));
    btn_WholePage->setToolTip(qtTrId("main.btn_WholePage.hint"));
    lbl_RegionLeft->setText(qtTrId("main.lbl_RegionLeft.caption"));
    lbl_RegionTop->setText(qtTrId("main.lbl_RegionTop.caption"));
    lbl_RegionWidth->setText(qtTrId("main.lbl_RegionWidth.caption"));
    lbl_RegionHeight->setText(qtTrId("main.lbl_RegionHeight.caption"));
    for (QDoubleSpinBox* box : {edt_RegionLeft, edt_RegionTop, edt_RegionWidth, edt_RegionHeight})
        box->setSuffix(qtTrId("main.IDS_304"));
    pnl_Preview->setPlaceholder(qtTrId("main.IDS_303"));
    gb_Received->setTitle(qtTrId("main.gb_Received.caption"));
    lst_Received->setToolTip(qtTrId("main.lst_Received.hint"));
    btn_OpenFolder->setText(qtTrId("main.btn_OpenFolder.caption"));
    btn_OpenFolder->setToolTip(qtTrId("main.btn_OpenFolder.hint"));
    prg_Transfer->setToolTip(qtTrId("main.prg_Transfer.hint"));
    // The texts that follow the choices.
    applyChoices(readChoices());

    // The program's own choices show every item whole in every language.
    fitTexts(cmb_ColorMode, {cmb_ColorMode->itemText(0), cmb_ColorMode->itemText(1), cmb_ColorMode->itemText(2)});
    fitTexts(cmb_Format, ChoiceRules::allFormats());
    fitTexts(cmb_TIFF, ChoiceRules::allTiffCompressions());
    fitTexts(cmb_Resolution, ChoiceRules::resolutions());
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
    for (const QString& rejected : options_.rejected) {
        ClientLog::write("\tStart option not used: " + rejected);
        std::fprintf(stderr, "LanternquillClient: start option not used: %s\n", rejected.toLocal8Bit().constData());
    }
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
    // With a scanner on the command line the scan needs no list, only what
    // the server offers when the options ask for it. A format the offers
    // add (txt) is matched again when they come.
    startOptionsPending_ = !options_.ext.isEmpty();
    if (options_.scanner.isEmpty())
        LoadServerList();
    else if (ScanRequest::needsOffers(options_))
        worker_->run([this](SessionContext& ctx) { WindowHost(ctx, *this, frm_Process_).askOffers(); }, {});
    applyChoices(ChoiceRules::withStartOptions(readChoices(), options_, offers_));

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

ScanChoices Tfrm_Main::readChoices() const
{
    ScanChoices c;
    c.server = cmb_Server->currentIndex();
    c.scanner = cmb_Scanner->currentIndex();
    c.resolution = cmb_Resolution->currentText();
    c.colorMode = cmb_ColorMode->currentIndex();
    c.format = cmb_Format->currentIndex();
    c.tiffCompression = cmb_TIFF->currentIndex();
    c.jpegCompression = edt_Compression->text();
    c.multiple = cb_Multiple->isChecked();
    c.oneFile = rb_OneFile->isChecked();
    c.adf = cb_Adf->isChecked();
    c.duplex = cb_Duplex->isChecked();
    c.skipBlank = cb_SkipBlank->isChecked();
    c.folder = edt_Folder->text();
    c.timer = cb_UseTimer->isChecked();
    c.delay = edt_Delay->text();
    c.quantity = edt_Quantity->text();
    c.region = {edt_RegionLeft->value(), edt_RegionTop->value(), edt_RegionWidth->value(), edt_RegionHeight->value()};
    if (c.region.isWhole()) c.region = {};
    c.straighten = cb_Straighten->isChecked();
    c.searchable = cb_Searchable->isChecked();
    c.ocrLanguages = ocrLanguages_;
    return c;
}

void Tfrm_Main::applyChoices(const ScanChoices& c)
{
    // The controls' own signals would run the rules again on half a value.
    const bool wasApplying = applying_;
    applying_ = true;
    const ChoiceRules::Usable u = ChoiceRules::usable(c, offers_);

    if (const int item = cmb_Resolution->findText(c.resolution); item >= 0 || c.resolution.isEmpty())
        cmb_Resolution->setCurrentIndex(item);
    else
        cmb_Resolution->setEditText(c.resolution);
    selectPosition(cmb_ColorMode, c.colorMode);
    showList(cmb_Format, ChoiceRules::formats(c, offers_), c.format);
    showList(cmb_TIFF, ChoiceRules::tiffCompressions(c.colorMode), c.tiffCompression);
    showText(edt_Compression, c.jpegCompression);
    setChecked(cb_Multiple, c.multiple);
    setChecked(c.oneFile ? rb_OneFile : rb_MultiFile, true);
    setChecked(cb_Adf, c.adf);
    setChecked(cb_Duplex, c.duplex);
    setChecked(cb_SkipBlank, c.skipBlank);
    showFolder(edt_Folder, c.folder);
    setChecked(cb_UseTimer, c.timer);
    showText(edt_Delay, c.delay);
    showText(edt_Quantity, c.quantity);

    rb_MultiFile->setEnabled(u.fileChoice);
    rb_OneFile->setEnabled(u.fileChoice);
    cb_Adf->setEnabled(u.adf);
    cb_Duplex->setEnabled(u.duplex);
    cb_SkipBlank->setEnabled(u.skipBlank);
    gb_AutoScan->setEnabled(u.autoScan);
    cb_UseTimer->setEnabled(u.timer);
    for (QWidget* w : std::initializer_list<QWidget*>{lbl_Delay, edt_Delay, lbl_Quantity, edt_Quantity})
        w->setEnabled(u.timerFields);
    edt_Compression->setEnabled(u.quality);
    cmb_TIFF->setEnabled(u.tiff);
    lbl_Compression->setEnabled(u.qualityLabel);

    // The document steps show only when the server offers them.
    setChecked(cb_Straighten, c.straighten);
    cb_Straighten->setVisible(u.straightenShown);
    setChecked(cb_Searchable, c.searchable);
    cb_Searchable->setVisible(u.searchableShown);
    cb_Searchable->setEnabled(u.searchable);
    btn_OcrLanguages->setVisible(u.searchableShown);
    btn_OcrLanguages->setEnabled(u.languages);
    applyLanguagesMenu(c);

    const ScanRegion& r = c.region;
    const std::pair<QDoubleSpinBox*, double> fields[] = {
        {edt_RegionLeft, r.left}, {edt_RegionTop, r.top}, {edt_RegionWidth, r.width}, {edt_RegionHeight, r.height}};
    for (const auto& [box, value] : fields) {
        if (box->value() != value) box->setValue(value);
        box->setEnabled(u.region);
    }
    for (QLabel* label : {lbl_RegionLeft, lbl_RegionTop, lbl_RegionWidth, lbl_RegionHeight})
        label->setEnabled(u.region);
    btn_WholePage->setEnabled(u.region && !r.isWhole());
    pnl_Preview->setRegion(r);
    pnl_Preview->setRegionEnabled(u.region);
    lbl_RegionNote->setText(qtTrId(u.region ? "main.IDS_302" : "main.IDS_301"));
    applying_ = wasApplying;
}

void Tfrm_Main::applyLanguagesMenu(const ScanChoices& c)
{
    ocrLanguages_ = c.ocrLanguages;
    btn_OcrLanguages->setText(c.ocrLanguages.isEmpty() ? qtTrId("main.IDS_305") : c.ocrLanguages);
    const QStringList chosen = c.ocrLanguages.split('+', Qt::SkipEmptyParts);
    QStringList shown;
    for (QAction* action : mnu_OcrLanguages->actions()) shown << action->data().toString();
    if (shown != offers_.languages) {
        mnu_OcrLanguages->clear();
        for (const QString& code : offers_.languages) {
            QAction* action = mnu_OcrLanguages->addAction(languageName(code));
            action->setObjectName("OcrLanguage_" + code);
            action->setData(code);
            action->setCheckable(true);
            connect(action, &QAction::triggered, this, [this] {
                // The languages in the order the server names them.
                QStringList codes;
                for (QAction* a : mnu_OcrLanguages->actions())
                    if (a->isChecked()) codes << a->data().toString();
                ScanChoices choices = readChoices();
                choices.ocrLanguages = codes.join('+');
                applyChoices(choices);
            });
        }
    }
    for (QAction* action : mnu_OcrLanguages->actions()) action->setChecked(chosen.contains(action->data().toString()));
}

void Tfrm_Main::rule(const std::function<ScanChoices(ScanChoices)>& change)
{
    if (applying_) return;
    applyChoices(change(readChoices()));
}

void Tfrm_Main::setServerOffers(const ServerOffers& offers)
{
    // Only the first offers after the start meet the start options.
    const bool startOptions = std::exchange(startOptionsPending_, false);
    if (offers == offers_) return;
    offers_ = offers;
    ScanChoices choices = ChoiceRules::offersChanged(readChoices(), offers_);
    if (startOptions) choices = ChoiceRules::withStartOptions(choices, options_, offers_);
    applyChoices(choices);
}

void Tfrm_Main::LoadSettings()
{
    const MainSettings::Loaded loaded = MainSettings().loadChoices(readChoices(), offers_);
    // A number outside 1 to 5 leaves the language as it is.
    if (loaded.language) translations_.setLanguageNumber(*loaded.language);
    applyChoices(loaded.choices);
}

void Tfrm_Main::SaveSettings()
{
    MainSettings().saveChoices(readChoices(), translations_.languageNumber(), cmb_Presets->currentIndex());
}

void Tfrm_Main::RebuildFormatList()
{
    applyChoices(ChoiceRules::rebuildFormatList(readChoices(), offers_));
}

void Tfrm_Main::RebuildTiffList(int colorPosition)
{
    showList(cmb_TIFF, ChoiceRules::tiffCompressions(colorPosition), 0);
}

void Tfrm_Main::cb_MultipleClick()
{
    rule([this](ScanChoices c) { return ChoiceRules::multipleChanged(c, offers_); });
}

void Tfrm_Main::cb_AdfClick()
{
    rule([](ScanChoices c) { return ChoiceRules::adfChanged(c); });
}

void Tfrm_Main::cb_UseTimerClick()
{
    rule([](ScanChoices c) { return c; });
}

void Tfrm_Main::rb_MultiFileClick()
{
    rule([this](ScanChoices c) { return ChoiceRules::fileChoiceChanged(c, offers_); });
}

void Tfrm_Main::rb_OneFileClick()
{
    rule([this](ScanChoices c) { return ChoiceRules::fileChoiceChanged(c, offers_); });
}

void Tfrm_Main::cmb_ColorModeChange()
{
    rule([this](ScanChoices c) { return ChoiceRules::colorModeChanged(c, offers_); });
}

void Tfrm_Main::cmb_FormatChange()
{
    rule([this](ScanChoices c) { return ChoiceRules::formatChanged(c, offers_); });
}

void Tfrm_Main::cb_SearchableClick()
{
    rule([](ScanChoices c) { return c; });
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
    if (scannerName().isEmpty()) {
        MessageBoxes::show(this, QMessageBox::Warning, kProductCaption, qtTrId("main.IDS_21"));
        return;
    }
    ScanRequest request;
    try {
        request =
            ScanRequest::make(readChoices(), offers_, options_, cmb_Server->currentText(), cmb_Scanner->currentText());
    } catch (const SessionFailure& failure) {
        showSessionFailure(failure);
        return;
    }
    lockForJob(true);
    // The strip shows what this job gets.
    thumbnails_->clear();
    lst_Received->clear();
    auto ready = std::make_shared<bool>(false);
    worker_->run(
        [this, request, ready](SessionContext& ctx) {
            WindowHost host(ctx, *this, frm_Process_);
            *ready = ScanJob(request, host).run();
        },
        [this, ready] { jobEnded(*ready); });
}

int Tfrm_Main::timerQuantity() const
{
    return ScanRequest::fieldNumber("main.lbl_Quantity.caption", edt_Quantity->text());
}

int Tfrm_Main::timerDelay() const
{
    return ScanRequest::fieldNumber("main.lbl_Delay.caption", edt_Delay->text());
}

void Tfrm_Main::lockForJob(bool locked)
{
    jobRunning_ = locked;
    // No second session may share the job's connection.
    for (QWidget* control : std::initializer_list<QWidget*>{btn_Go, btn_Preview, cmb_Server, cmb_Scanner, spd_AddServer,
                                                            cmb_Presets, sbtn_AddPreset, sbtn_DelPreset})
        control->setEnabled(!locked);
    Action1->setEnabled(!locked);
    mnu_Language->menuAction()->setEnabled(!locked);
    if (!locked) prg_Transfer->hide();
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

bool Tfrm_Main::askCreateFolder()
{
    return MessageBoxes::show(this, QMessageBox::Question, kProductCaption, qtTrId("main.IDS_88"),
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void Tfrm_Main::btn_PreviewClick()
{
    if (jobRunning_) return;
    if (scannerName().isEmpty()) {
        MessageBoxes::show(this, QMessageBox::Warning, kProductCaption, qtTrId("main.IDS_21"));
        return;
    }
    lockForJob(true);
    worker_->run([this](SessionContext& ctx) { WindowHost(ctx, *this, frm_Process_).preview(); },
                 [this] { lockForJob(false); });
}

void Tfrm_Main::showPreview(const QImage& image, int resolution)
{
    pnl_Preview->setPreview(image, resolution);
}

void Tfrm_Main::btn_WholePageClick()
{
    ScanChoices c = readChoices();
    c.region = {};
    applyChoices(c);
}

void Tfrm_Main::pnl_PreviewRegionDrawn(const ScanRegion& region)
{
    ScanChoices c = readChoices();
    c.region = region;
    applyChoices(c);
}

void Tfrm_Main::edt_RegionChange()
{
    rule([](ScanChoices c) { return c; });
}

void Tfrm_Main::btn_OpenFolderClick()
{
    const QString folder = receivedFolder_.isEmpty() ? edt_Folder->text() : receivedFolder_;
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void Tfrm_Main::lst_ReceivedOpen(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void Tfrm_Main::addReceivedFile(const QString& path)
{
    receivedFolder_ = QFileInfo(path).absolutePath();
    // A window that closes after its start-up scan shows no thumbnails.
    if (startupScan_ && options_.close != 0) return;
    thumbnails_->add(path);
}

void Tfrm_Main::showTransferProgress(std::uint64_t received, std::uint64_t announced)
{
    prg_Transfer->setValue(announced ? static_cast<int>(received * kProgressSteps / announced) : kProgressSteps);
    prg_Transfer->show();
}

void Tfrm_Main::showSessionStatus(SessionStatus status, bool error)
{
    ShowStatus(
        SessionTexts::status(status, {cmb_Server->currentText(), cmb_Scanner->currentText(), sessionTarget().target}),
        error);
}

void Tfrm_Main::showSessionFailure(const SessionFailure& failure)
{
    if (failure.kind() == SessionFailure::Kind::Unexpected)
        ClientLog::write("\t" + QString::fromLocal8Bit(failure.what()));
    const SessionTexts::Failure texts = SessionTexts::failure(failure);
    if (!texts.box.isEmpty()) {
        if (texts.warning)
            MessageBoxes::show(this, QMessageBox::Warning, kProductCaption, texts.box);
        else
            MessageBoxes::show(this, QMessageBox::Critical, qtTrId("std.Error"), texts.box);
    }
    for (const QString& status : texts.statuses) ShowStatus(status, true);
}

void Tfrm_Main::showVersionVerdict(int verdict)
{
    const char* id = SessionTexts::verdictId(verdict);
    if (!id) return;
    ClientLog::write(translations_.english(id).replace('\n', "\r\n"));
    MessageBoxes::show(this, QMessageBox::Warning, SessionTexts::verdictTitle(), qtTrId(id));
}

void Tfrm_Main::showPageNumber(int page)
{
    StatusPanel1->setText(SessionTexts::pageNumber(page));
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
    static_cast<ScanChoices&>(preset) = readChoices();
    preset.name = name;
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
    const StoredPreset preset = presets.read(n);
    for (const QString& field : preset.skipped)
        ClientLog::write(QString("\tPreset value %1%2 skipped: missing or not of its type").arg(field).arg(n));
    // The scanner list of the stored server comes first; the stored scanner
    // is chosen once it is there.
    if (preset.server) {
        selectPosition(cmb_Server, *preset.server);
        cmb_ServerSelect();
    }
    worker_->run({}, [this, scanner = preset.scanner] {
        if (!scanner) return;
        selectPosition(cmb_Scanner, *scanner);
        cmb_ScannerSelect();
    });
    applyChoices(ChoiceRules::withPreset(readChoices(), preset, offers_));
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
    worker_->run([this](SessionContext& ctx) { WindowHost(ctx, *this, frm_Process_).listScanners(); }, std::move(then));
}

Tfrm_Main::ListTarget Tfrm_Main::prepareListing()
{
    showSessionStatus(SessionStatus::ReceivingList, false);
    if (cmb_Server->currentIndex() < 0 && cmb_Server->count() > 0) cmb_Server->setCurrentIndex(0);
    cmb_Scanner->clear();
    return sessionTarget();
}

Tfrm_Main::ListTarget Tfrm_Main::sessionTarget() const
{
    const QString server = cmb_Server->currentText();
    return {server, options_.srv.isEmpty() ? server : options_.srv};
}

QString Tfrm_Main::scannerName() const
{
    return options_.scanner.isEmpty() ? cmb_Scanner->currentText() : options_.scanner;
}

void Tfrm_Main::scannersListed(const QStringList& names)
{
    cmb_Scanner->addItems(names);
    cmb_Scanner->setCurrentIndex(-1);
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

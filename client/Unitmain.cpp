/*
 * Builds and runs the client's main window: the menus, six choice panels, the Go button and the
 * status line, all held to one rule loop. readChoices collects every panel into a ScanChoices, a
 * ChoiceRules step changes it, and applyChoices hands the result and the server's offers back to
 * every panel. Scanner lists, offers, previews and scan jobs are queued on a SessionWorker and
 * report back through a WindowHost built around this window, with done steps run afterwards on the
 * window's thread. Settings load when the program shows the window and are saved on close, and a
 * close waits for the running session.
 */
#include "client/Unitmain.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "client/ChoiceRules.h"
#include "client/ClientLog.h"
#include "client/DocumentsPanel.h"
#include "client/MainSettings.h"
#include "client/MessageBoxes.h"
#include "client/Named.h"
#include "client/PresetsPanel.h"
#include "client/PreviewPane.h"
#include "client/PreviewPanel.h"
#include "client/ReceivedPanel.h"
#include "client/ReceivedStrip.h"
#include "client/ScanJob.h"
#include "client/ScanJobHost.h"
#include "client/ScanRequest.h"
#include "client/ServerPanel.h"
#include "client/SessionContext.h"
#include "client/SessionTexts.h"
#include "client/SessionWorker.h"
#include "client/SettingsPanel.h"
#include "client/StatusPanel.h"
#include "client/Translations.h"
#include "client/Unitabout.h"
#include "client/Unitaddserver.h"
#include "client/Unitprocess.h"
#include "client/WindowFont.h"
#include "client/WindowHost.h"
#include "common/Unitverosinfo.h"

namespace {

const char* const kCaption = "Lanternquill Standard Client";
// Caption of the boxes that stop a scan before it starts.
const char* const kProductCaption = "Lanternquill Standard";

// Fixed pixel widths: the status panel, the page panel's minimum, the progress bar, the window's
// client area and the preview column's minimum.
constexpr int kStatusPanelWidth = 420;
constexpr int kPagePanelWidth = 50;
constexpr int kProgressWidth = 160;
// The transfer bar runs from 0 to this value, so progress shows in tenths of a percent.
constexpr int kProgressSteps = 1000;
constexpr int kClientWidth = 820;
constexpr int kClientHeight = 560;
constexpr int kPreviewWidth = 240;

// How long a closing window waits for its running session to stop.
constexpr int kCloseWait = 5000;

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

    // Menus and controls must exist before retranslateUi sets their texts and before
    // connectControls wires them. The fixed size then adds the menu bar's height to the client
    // area.
    createMenus();
    createControls();
    retranslateUi();
    connectControls();
    setFixedSize(kClientWidth, menuBar()->sizeHint().height() + kClientHeight);

    // Failures that escape a session are shown the same way as the ones a session reports.
    worker_->setFailureHandler([this](const SessionFailure& failure) { showSessionFailure(failure); });
    // The idle signal completes a close that was put off while a session ran.
    connect(worker_.get(), &SessionWorker::idle, this, [this] {
        if (closePending_) close();
    });
    // Only parses and logs the start options; servers and settings wait for the window to be
    // shown.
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
    // The dialogs are reached through factories called on each use, and an empty factory makes its
    // action do nothing.
    frm_AddServer_ = std::move(addServer);
    frm_About_ = std::move(about);
    frm_Process_ = process;
    // The page prompt's buttons reach the running job as commands.
    if (frm_Process_) {
        // The enum goes over as an int; postCommand hands it to the running session's waitCommand.
        connect(frm_Process_, &Tfrm_Process::nextRequested, this,
                [this] { worker_->postCommand(static_cast<int>(ScanJobHost::PromptCommand::Next)); });
        connect(frm_Process_, &Tfrm_Process::cancelRequested, this,
                [this] { worker_->postCommand(static_cast<int>(ScanJobHost::PromptCommand::Cancel)); });
    }
}

void Tfrm_Main::createMenus()
{
    // Titles stay empty here; retranslateUi fills them in, and fills them again on each language
    // change.
    mnu_File = menuBar()->addMenu(QString());
    mnu_File->setObjectName("mnu_File");
    Action1 = mnu_File->addAction(QString());
    Action1->setObjectName("Action1");
    mnu_File->addSeparator();
    FileExit1 = mnu_File->addAction(QString());
    FileExit1->setObjectName("FileExit1");

    mnu_Settings = menuBar()->addMenu(QString());
    mnu_Settings->setObjectName("mnu_Settings");
    // The language submenu keeps this fixed title, since retranslateUi does not touch it.
    mnu_Language = mnu_Settings->addMenu("&Language");
    mnu_Language->setObjectName("mnu_Language");
    languageGroup_ = new QActionGroup(this);
    // Exclusive, so checking one language unchecks the previous one.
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
    presets_ = new PresetsPanel(central);
    servers_ = new ServerPanel(central);
    documents_ = new DocumentsPanel(central);
    settings_ = new SettingsPanel(central);
    preview_ = new PreviewPanel(central);
    received_ = new ReceivedPanel(central);
    // readChoices and applyChoices visit the panels in this order.
    panels_ = {presets_, servers_, documents_, settings_, preview_, received_};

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
    left->addWidget(presets_);
    left->addWidget(servers_);
    left->addWidget(documents_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btn_Go);
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(6, 4, 6, 6);
    grid->setHorizontalSpacing(6);
    grid->addWidget(leftColumn, 0, 0);
    grid->addWidget(settings_, 0, 1);
    // The preview spans rows 0 and 1, so the Go row sits under the left and middle columns only,
    // and the received strip fills row 2 across all three.
    grid->addWidget(preview_, 0, 2, 2, 1);
    grid->addLayout(bottom, 1, 0, 1, 2);
    grid->addWidget(received_, 2, 0, 1, 3);
    // Room beyond what the settings need goes mostly to the left, where the
    // server and scanner names are; the preview keeps its width.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(2, kPreviewWidth);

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
    // Kept no taller than the page panel, so the status line keeps its height.
    prg_Transfer->setMaximumHeight(StatusPanel1->sizeHint().height());
    // Hidden until the first progress report, and hidden again when the job lock is lifted.
    prg_Transfer->hide();
    statusBar()->addWidget(prg_Transfer);

    // Puts every panel into a consistent default state before settings and offers are known.
    applyChoices(ScanChoices{});
}

void Tfrm_Main::connectControls()
{
    // The File menu item and the Go button run the same handler.
    connect(Action1, &QAction::triggered, this, &Tfrm_Main::btn_GoClick);
    connect(FileExit1, &QAction::triggered, this, &QWidget::close);
    connect(Action_OnlineFAQ, &QAction::triggered, this, &Tfrm_Main::Action_OnlineFAQExecute);
    connect(Action_LanternquillOnLine, &QAction::triggered, this, &Tfrm_Main::Action_LanternquillOnLineExecute);
    connect(Action_About, &QAction::triggered, this, &Tfrm_Main::Action_AboutExecute);
    connect(languageGroup_, &QActionGroup::triggered, this, &Tfrm_Main::LanguageItemExecute);
    connect(btn_Go, &QPushButton::clicked, this, &Tfrm_Main::btn_GoClick);

    const PresetsPanel& p = *presets_;
    connect(p.sbtn_AddPreset, &QToolButton::clicked, this, &Tfrm_Main::sbtn_AddPresetClick);
    connect(p.sbtn_DelPreset, &QToolButton::clicked, this, &Tfrm_Main::sbtn_DelPresetClick);
    // activated fires only for the user's picks, so choosing an entry from code loads no preset.
    connect(p.cmb_Presets, &QComboBox::activated, this, &Tfrm_Main::cmb_PresetsSelect);
    const ServerPanel& s = *servers_;
    connect(s.spd_AddServer, &QToolButton::clicked, this, &Tfrm_Main::spd_AddServerClick);
    connect(s.cmb_Server, &QComboBox::activated, this, &Tfrm_Main::cmb_ServerSelect);
    connect(s.cmb_Scanner, &QComboBox::activated, this, &Tfrm_Main::cmb_ScannerSelect);

    // Check boxes and radio buttons run their rule whenever their state
    // changes, by the user or by the program; the choices run theirs for the
    // user's changes (the program calls them). Options that no rule follows
    // are only read.
    const DocumentsPanel& d = *documents_;
    connect(d.cb_Multiple, &QCheckBox::toggled, this, &Tfrm_Main::cb_MultipleClick);
    connect(d.cb_Adf, &QCheckBox::toggled, this, &Tfrm_Main::cb_AdfClick);
    connect(d.rb_MultiFile, &QRadioButton::toggled, this, &Tfrm_Main::rb_MultiFileClick);
    connect(d.rb_OneFile, &QRadioButton::toggled, this, &Tfrm_Main::rb_OneFileClick);
    connect(d.cb_Searchable, &QCheckBox::toggled, this, &Tfrm_Main::cb_SearchableClick);
    connect(documents_, &DocumentsPanel::languagesChosen, this, &Tfrm_Main::btn_OcrLanguagesSelect);
    const SettingsPanel& t = *settings_;
    connect(t.cb_UseTimer, &QCheckBox::toggled, this, &Tfrm_Main::cb_UseTimerClick);
    connect(t.cmb_ColorMode, &QComboBox::activated, this, &Tfrm_Main::cmb_ColorModeChange);
    connect(t.cmb_Format, &QComboBox::activated, this, &Tfrm_Main::cmb_FormatChange);
    connect(t.spd_SelectFolder, &QToolButton::clicked, this, &Tfrm_Main::spd_SelectFolderClick);

    const PreviewPanel& v = *preview_;
    connect(v.btn_Preview, &QPushButton::clicked, this, &Tfrm_Main::btn_PreviewClick);
    connect(v.btn_WholePage, &QPushButton::clicked, this, &Tfrm_Main::btn_WholePageClick);
    connect(v.pnl_Preview, &PreviewPane::regionDrawn, this, &Tfrm_Main::pnl_PreviewRegionDrawn);
    // Any of the four region numbers runs the identity rule, so the other panels follow the edited
    // region.
    for (QDoubleSpinBox* box : {v.edt_RegionLeft, v.edt_RegionTop, v.edt_RegionWidth, v.edt_RegionHeight})
        connect(box, &QDoubleSpinBox::valueChanged, this, &Tfrm_Main::edt_RegionChange);
    connect(received_->btn_OpenFolder, &QPushButton::clicked, this, &Tfrm_Main::btn_OpenFolderClick);
    connect(received_->lst_Received, &ReceivedStrip::openRequested, this, &Tfrm_Main::lst_ReceivedOpen);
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
    // For "Quit|Ends the program" the tip is "Quit" and the status tip is "Ends the program".
    // Without a bar, the tip is the whole text and the status tip is empty.
    FileExit1->setToolTip(exitHint.section('|', 0, 0));
    FileExit1->setStatusTip(exitHint.section('|', 1));
    Action_OnlineFAQ->setText(qtTrId("main.Action_OnlineFAQ.caption"));
    Action_LanternquillOnLine->setText(qtTrId("main.Action_LanternquillOnLine.caption"));
    Action_About->setText(qtTrId("main.Action_About.caption"));

    btn_Go->setText(qtTrId("main.btn_Go.caption"));
    btn_Go->setToolTip(qtTrId("main.btn_Go.hint"));
    prg_Transfer->setToolTip(qtTrId("main.prg_Transfer.hint"));
    // The page panel holds a page number of three digits whole in every
    // language.
    const int pageText = StatusPanel1->fontMetrics().horizontalAdvance(qtTrId("main.IDS_19") + "000");
    // The width is the larger of 50 and the text with "000" added, plus the frame on both sides
    // and 4 more.
    StatusPanel1->setFixedWidth(std::max(kPagePanelWidth, pageText + 2 * StatusPanel1->frameWidth() + 4));
}

void Tfrm_Main::changeEvent(QEvent* event)
{
    // Runs on each language switch, so every text set in retranslateUi follows the new language.
    if (event->type() == QEvent::LanguageChange) retranslateUi();
    QMainWindow::changeEvent(event);
}

void Tfrm_Main::FormCreate(const QStringList& arguments)
{
    // One empty line and two single spaces separate this run from the previous one in the log.
    ClientLog::write("");
    ClientLog::write(" ");
    ClientLog::write(" ");
    options_ = StartOptions::parse(arguments);
    for (const QString& rejected : options_.rejected) {
        ClientLog::write("\tStart option not used: " + rejected);
        // Rejected options also go to standard error, so someone starting the client from a shell
        // sees them.
        std::fprintf(stderr, "LanternquillClient: start option not used: %s\n", rejected.toLocal8Bit().constData());
    }
}

void Tfrm_Main::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous shows sent by the window system load nothing; only the program's own show() runs
    // FormShow.
    if (!event->spontaneous()) FormShow();
}

void Tfrm_Main::FormShow()
{
    ClientLog::write(QString::fromStdString(lq::SystemReport()));
    // Presets first, then the format list, then the stored settings, each step reading what the
    // step before it set.
    LoadPresetList();
    RebuildFormatList();
    LoadSettings();
    // With a scanner on the command line the scan needs no list, only what
    // the server offers when the options ask for it. A format the offers
    // add (txt) is matched again when they come.
    startOptionsPending_ = !options_.ext.isEmpty();
    // This first pass with the current offers only decides whether offers must be asked for; it is
    // not applied.
    const ScanChoices started = ChoiceRules::withStartOptions(readChoices(), options_, offers_);
    // Without a command-line scanner, the server list is loaded, and that load also lists the
    // scanners.
    if (options_.scanner.isEmpty())
        LoadServerList();
    else if (ScanRequest::needsOffers(options_, started))
        worker_->run([this](SessionContext& ctx) { WindowHost(ctx, *this, frm_Process_).askOffers(); }, {});
    // Applied with the offers known now; offers that arrive later meet the start options again
    // through setServerOffers.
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
                // A start-up scan that never started ends the program with code 1.
                exitCode_ = 1;
            }
            if (options_.close != 0) closeWhenIdle();
        };
        // When a session is already queued, the scan becomes the done step of an empty job, so it
        // starts only after that session has finished.
        if (worker_->isIdle())
            startupScan();
        else
            worker_->run({}, startupScan);
    }

    // Filled only once, so a later programmatic show adds no duplicate languages.
    if (languageActions.isEmpty()) {
        for (const QString& name : Translations::languageNames()) AddLanguageItem(mnu_Language, name);
    }
}

void Tfrm_Main::closeEvent(QCloseEvent* event)
{
    // A forced close goes ahead even while a session is still running.
    if (!worker_->isIdle() && !closeForced_) {
        // The running session ends first, cleanly: a page prompt sends "n", a
        // file keeps what arrived. One that cannot be woken (a connect in
        // progress) is left behind after a while.
        event->ignore();
        if (!closePending_) {
            closePending_ = true;
            if (jobRunning_) ClientLog::write("\tThe window is closing: the scan job stops");
            worker_->requestStop();
            // After five seconds the close is forced; if the session ends sooner, the idle handler
            // closes the window first.
            QTimer::singleShot(kCloseWait, this, [this] {
                closeForced_ = true;
                close();
            });
        }
        return;
    }
    // Runs only on the close that is accepted, so settings are saved once.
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
    // While a dialog is modal, the main window takes no input, so the dialog is raised instead.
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
    for (const ChoicePanel* panel : panels_) panel->read(c);
    return c;
}

void Tfrm_Main::applyChoices(const ScanChoices& c)
{
    // The controls' own signals would run the rules again on half a value.
    const bool wasApplying = applying_;
    // The earlier flag is restored rather than cleared, so an apply nested inside another leaves
    // the outer one guarded.
    applying_ = true;
    // The usable set is worked out once and shared by every panel.
    const ChoiceBindings::State state{c, offers_, ChoiceRules::usable(c, offers_)};
    for (ChoicePanel* panel : panels_) panel->apply(state);
    applying_ = wasApplying;
}

void Tfrm_Main::rule(const std::function<ScanChoices(ScanChoices)>& change)
{
    if (applying_) return;
    // Each rule reads every panel afresh, changes that copy and applies the whole result back.
    applyChoices(change(readChoices()));
}

void Tfrm_Main::setServerOffers(const ServerOffers& offers)
{
    // Only the first offers after the start meet the start options.
    const bool startOptions = std::exchange(startOptionsPending_, false);
    // The pending flag is cleared even when the offers did not change, so later offers never
    // reapply the start options.
    if (offers == offers_) return;
    offers_ = offers;
    ScanChoices choices = ChoiceRules::offersChanged(readChoices(), offers_);
    // Start options go on top of the offers' adjustments, so a format the new offers add can now
    // be matched.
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
    // The chosen preset's position is stored along with the choices and the language number.
    MainSettings().saveChoices(readChoices(), translations_.languageNumber(), presets_->cmb_Presets->currentIndex());
}

void Tfrm_Main::RebuildFormatList()
{
    applyChoices(ChoiceRules::rebuildFormatList(readChoices(), offers_));
}

void Tfrm_Main::RebuildTiffList(int colorPosition)
{
    settings_->showTiffList(colorPosition);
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
    // The timer changes no choice itself; the identity rule re-applies all panels so they follow
    // its state.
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
    // No rule of its own; re-applying lets the panels follow the new state.
    rule([](ScanChoices c) { return c; });
}

void Tfrm_Main::btn_OcrLanguagesSelect(const QString& languages)
{
    // Capturing by reference holds, because rule applies the change before it returns.
    rule([&languages](ScanChoices c) {
        c.ocrLanguages = languages;
        return c;
    });
}

void Tfrm_Main::spd_SelectFolderClick()
{
    settings_->selectFolder();
}

void Tfrm_Main::spd_AddServerClick()
{
    // The server list is reloaded whatever the dialog returned, and that starts a new scanner-list
    // session.
    if (frm_AddServer_) frm_AddServer_().exec();
    LoadServerList();
}

void Tfrm_Main::btn_GoClick()
{
    // A second press while a job runs does nothing.
    if (jobRunning_) return;
    StatusPanel1->clear();
    const ScanChoices choices = readChoices();
    // The folder is checked before the scanner, so when both are empty only the folder message
    // shows.
    if (choices.folder.isEmpty()) {
        MessageBoxes::show(this, QMessageBox::Warning, kProductCaption, qtTrId("main.IDS_22"));
        return;
    }
    if (scannerName().isEmpty()) {
        MessageBoxes::show(this, QMessageBox::Warning, kProductCaption, qtTrId("main.IDS_21"));
        return;
    }
    ScanRequest request;
    try {
        // A choice that cannot become a request throws SessionFailure, which is shown, and nothing
        // gets locked.
        request = ScanRequest::make(choices, offers_, options_, servers_->serverText(), servers_->scannerText());
    } catch (const SessionFailure& failure) {
        showSessionFailure(failure);
        return;
    }
    // Locked before the job is queued, so no other session can start in between.
    lockForJob(true);
    // The strip shows what this job gets.
    received_->clear();
    // Shared by both lambdas: work writes it on the worker thread, and the done step reads it
    // afterwards on the window's thread.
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
    // Read from the panels each time it is asked for, so an edit made during a timed run counts.
    return ScanRequest::fieldNumber("main.lbl_Quantity.caption", readChoices().quantity);
}

int Tfrm_Main::timerDelay() const
{
    return ScanRequest::fieldNumber("main.lbl_Delay.caption", readChoices().delay);
}

void Tfrm_Main::lockForJob(bool locked)
{
    jobRunning_ = locked;
    // No second session may share the job's connection.
    for (QWidget* control : std::initializer_list<QWidget*>{
             btn_Go, preview_->btn_Preview, servers_->cmb_Server, servers_->cmb_Scanner, servers_->spd_AddServer,
             presets_->cmb_Presets, presets_->sbtn_AddPreset, presets_->sbtn_DelPreset})
        control->setEnabled(!locked);
    Action1->setEnabled(!locked);
    // The language menu is locked too while a job runs.
    mnu_Language->menuAction()->setEnabled(!locked);
    // The transfer bar shows only while the window is locked.
    if (!locked) prg_Transfer->hide();
}

void Tfrm_Main::jobEnded(bool ready)
{
    // A job that failed while its page prompt was open leaves it closed.
    if (frm_Process_ && frm_Process_->isVisible()) frm_Process_->abandonRun();
    if (startupScan_) {
        startupScan_ = false;
        // A start-up scan ends the program with 0 when the job reported ready, and with 1
        // otherwise.
        exitCode_ = ready ? 0 : 1;
    }
    lockForJob(false);
}

bool Tfrm_Main::askCreateFolder()
{
    // Only Yes counts; No or a closed box gives false.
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
    // The unlock is the done step, run after the preview session.
    worker_->run([this](SessionContext& ctx) { WindowHost(ctx, *this, frm_Process_).preview(); },
                 [this] { lockForJob(false); });
}

void Tfrm_Main::showPreview(const QImage& image, int resolution)
{
    preview_->pnl_Preview->setPreview(image, resolution);
}

void Tfrm_Main::btn_WholePageClick()
{
    rule([](ScanChoices c) {
        // The region goes back to its default, empty value.
        c.region = {};
        return c;
    });
}

void Tfrm_Main::pnl_PreviewRegionDrawn(const ScanRegion& region)
{
    rule([&region](ScanChoices c) {
        c.region = region;
        return c;
    });
}

void Tfrm_Main::edt_RegionChange()
{
    rule([](ScanChoices c) { return c; });
}

void Tfrm_Main::btn_OpenFolderClick()
{
    // The folder of the received files when there is one, otherwise the chosen destination.
    const QString folder = received_->folder().isEmpty() ? readChoices().folder : received_->folder();
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void Tfrm_Main::lst_ReceivedOpen(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void Tfrm_Main::addReceivedFile(const QString& path)
{
    // A window that closes after its start-up scan shows no thumbnails.
    received_->add(path, !(startupScan_ && options_.close != 0));
}

ThumbnailMaker& Tfrm_Main::thumbnails()
{
    return received_->thumbnails();
}

void Tfrm_Main::showTransferProgress(std::uint64_t received, std::uint64_t announced)
{
    // For example, 512 of 2048 bytes gives 250 of 1000; an announced size of 0 fills the bar.
    prg_Transfer->setValue(announced ? static_cast<int>(received * kProgressSteps / announced) : kProgressSteps);
    prg_Transfer->show();
}

void Tfrm_Main::showSessionStatus(SessionStatus status, bool error)
{
    // The status texts get the server and scanner as shown, plus the target the session actually
    // connects to.
    ShowStatus(SessionTexts::status(status, {servers_->serverText(), servers_->scannerText(), sessionTarget().target}),
               error);
}

void Tfrm_Main::showSessionFailure(const SessionFailure& failure)
{
    // Only Unexpected failures are logged here, with their full text.
    if (failure.kind() == SessionFailure::Kind::Unexpected)
        ClientLog::write("\t" + QString::fromLocal8Bit(failure.what()));
    const SessionTexts::Failure texts = SessionTexts::failure(failure);
    // A failure with no box text only sets statuses. A warning box takes the product caption; any
    // other box is critical, under the standard error title.
    if (!texts.box.isEmpty()) {
        if (texts.warning)
            MessageBoxes::show(this, QMessageBox::Warning, kProductCaption, texts.box);
        else
            MessageBoxes::show(this, QMessageBox::Critical, qtTrId("std.Error"), texts.box);
    }
    // Each status is shown in turn, and the last one stays.
    for (const QString& status : texts.statuses) ShowStatus(status, true);
}

void Tfrm_Main::showVersionVerdict(lq::protocol::VersionVerdict verdict)
{
    const char* id = SessionTexts::verdictId(verdict);
    // Verdicts with no text id show nothing.
    if (!id) return;
    // The log takes the English text with CRLF line ends, while the box shows the current
    // language.
    ClientLog::write(translations_.english(id).replace('\n', "\r\n"));
    MessageBoxes::show(this, QMessageBox::Warning, SessionTexts::verdictTitle(), qtTrId(id));
}

void Tfrm_Main::showPageNumber(int page)
{
    StatusPanel1->setText(SessionTexts::pageNumber(page));
}

void Tfrm_Main::LoadPresetList()
{
    presets_->loadList();
}

void Tfrm_Main::sbtn_AddPresetClick()
{
    // The choices as they are once the name is given.
    if (const std::optional<QString> name = presets_->askName()) presets_->add(*name, readChoices());
}

void Tfrm_Main::sbtn_DelPresetClick()
{
    // After a removal, the preset chosen now is applied.
    if (presets_->removeChosen()) cmb_PresetsSelect();
}

void Tfrm_Main::cmb_PresetsSelect()
{
    const std::optional<StoredPreset> preset = presets_->chosen();
    if (!preset) return;
    // The scanner list of the stored server comes first; the stored scanner
    // is chosen once it is there.
    if (preset->server) {
        servers_->chooseServer(*preset->server);
        cmb_ServerSelect();
    }
    // Queued as the done step of an empty job behind the listing started above, so the scanner is
    // chosen once its list has arrived.
    worker_->run({}, [this, scanner = preset->scanner] {
        if (!scanner) return;
        servers_->chooseScanner(*scanner);
        cmb_ScannerSelect();
    });
    // The remaining choices are applied at once, not after the listing.
    applyChoices(ChoiceRules::withPreset(readChoices(), *preset, offers_));
}

void Tfrm_Main::LoadServerList()
{
    // Without servers no session starts, and the error status stays.
    if (!servers_->loadServers()) {
        ShowStatus(qtTrId("main.IDS_7"), true);
        return;
    }
    // After the listing, the scanner used last is chosen again.
    ConnectAndListScanners([this] { RestoreLastScanner(); });
}

void Tfrm_Main::cmb_ServerSelect()
{
    servers_->rememberServer();
    // A newly chosen server's list starts at its first scanner.
    ConnectAndListScanners([this] { servers_->chooseScanner(0); });
}

void Tfrm_Main::cmb_ScannerSelect()
{
    servers_->rememberScanner();
}

void Tfrm_Main::RestoreLastScanner()
{
    servers_->restoreLastScanner();
}

void Tfrm_Main::ConnectAndListScanners(std::function<void()> then)
{
    // then runs on the window's thread after the listing; a failure that escapes the session skips
    // it.
    worker_->run([this](SessionContext& ctx) { WindowHost(ctx, *this, frm_Process_).listScanners(); }, std::move(then));
}

Tfrm_Main::ListTarget Tfrm_Main::prepareListing()
{
    showSessionStatus(SessionStatus::ReceivingList, false);
    servers_->prepareListing();
    return sessionTarget();
}

Tfrm_Main::ListTarget Tfrm_Main::sessionTarget() const
{
    const QString server = servers_->serverText();
    // A server given on the command line is where the session connects, while status texts still
    // name the chosen server.
    return {server, options_.srv.isEmpty() ? server : options_.srv};
}

QString Tfrm_Main::scannerName() const
{
    // A scanner given on the command line wins over the list's choice.
    return options_.scanner.isEmpty() ? servers_->scannerText() : options_.scanner;
}

void Tfrm_Main::scannersListed(const QStringList& names)
{
    servers_->scannersListed(names);
}

void Tfrm_Main::AddLanguageItem(QMenu* languageItem, const QString& name)
{
    auto* action = new QAction(name, this);
    // The object name is "Language_" plus the shown name, for example Language_English.
    action->setObjectName("Language_" + name);
    action->setCheckable(true);
    action->setActionGroup(languageGroup_);
    languageActions.append(action);
    languageItem->addAction(action);
}

void Tfrm_Main::LanguageItemExecute(QAction* item)
{
    // A null action falls back to English.
    translations_.setLanguage(item ? item->text() : QStringLiteral("English"));
}

void Tfrm_Main::Action_OnlineFAQExecute()
{
    // The address comes from the translation, so each language can lead to its own page.
    QDesktopServices::openUrl(QUrl(qtTrId("main.IDS_5")));
}

void Tfrm_Main::Action_LanternquillOnLineExecute()
{
    QDesktopServices::openUrl(QUrl(qtTrId("main.IDS_11")));
}

void Tfrm_Main::Action_AboutExecute()
{
    // Without an about factory, the item does nothing.
    if (frm_About_) frm_About_().exec();
}

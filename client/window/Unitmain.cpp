/*
 * Builds the main window and runs scans, previews and listings as sessions of its SessionWorker.
 * Six choice panels share one ScanChoices value: readChoices lets each panel write its part,
 * ChoiceRules computes a new value, and applyChoices hands it back to every panel together with
 * the server's offers. A job locks the controls that could start a second session, runs with a
 * WindowHost reporting back to this window, and unlocks them in its follow-up. Closing waits for
 * the worker to go idle, or goes ahead after a while.
 */
#include "client/window/Unitmain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>
#include <utility>

#include "client/files/ClientLog.h"
#include "client/panels/DocumentsPanel.h"
#include "client/panels/PresetsPanel.h"
#include "client/panels/PreviewPane.h"
#include "client/panels/PreviewPanel.h"
#include "client/panels/ReceivedPanel.h"
#include "client/panels/ServerPanel.h"
#include "client/panels/SettingsPanel.h"
#include "client/panels/StatusLine.h"
#include "client/panels/StatusPanel.h"
#include "client/sessions/ScanJob.h"
#include "client/sessions/ScanJobHost.h"
#include "client/sessions/SessionContext.h"
#include "client/sessions/SessionWorker.h"
#include "client/sessions/WindowHost.h"
#include "client/settings/ChoiceRules.h"
#include "client/settings/MainSettings.h"
#include "client/settings/ScanRequest.h"
#include "client/window/MainMenu.h"
#include "client/window/MessageBoxes.h"
#include "client/window/Named.h"
#include "client/window/SessionTexts.h"
#include "client/window/Translations.h"
#include "client/window/Unitabout.h"
#include "client/window/Unitaddserver.h"
#include "client/window/Unitprocess.h"
#include "client/window/WindowFont.h"
#include "common/Unitverosinfo.h"

namespace {

const char* const kCaption = "Lanternquill Standard Client";
// Caption of the boxes that stop a scan before it starts.
const char* const kProductCaption = "Lanternquill Standard";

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

    // The menus and status line must exist before retranslateUi. The panels are attached only
    // after createControls has applied the default choices.
    menus_ = new MainMenu(menuBar(), translations_, this);
    createControls();
    retranslateUi();
    connectControls();
    // The menu bar's height is added to the fixed client area, so a 24 pixel bar gives a window
    // 584 pixels high.
    setFixedSize(kClientWidth, menuBar()->sizeHint().height() + kClientHeight);

    worker_->setFailureHandler([this](const SessionFailure& failure) { showSessionFailure(failure); });
    // A close that had to wait for the worker is repeated once the worker reports idle.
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
        // The commands go through postCommand as plain ints of ScanJobHost's prompt command
        // values.
        connect(frm_Process_, &Tfrm_Process::nextRequested, this,
                [this] { worker_->postCommand(static_cast<int>(ScanJobHost::PromptCommand::Next)); });
        connect(frm_Process_, &Tfrm_Process::cancelRequested, this,
                [this] { worker_->postCommand(static_cast<int>(ScanJobHost::PromptCommand::Cancel)); });
    }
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
    // Reading and applying go through the panels in this order, each working on the same
    // ScanChoices value.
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
    grid->addWidget(preview_, 0, 2, 2, 1);
    // Row 0 holds the left column, the settings and the preview. The preview also spans row 1
    // beside the Go button, and the received strip fills row 2 across all three columns.
    grid->addLayout(bottom, 1, 0, 1, 2);
    grid->addWidget(received_, 2, 0, 1, 3);
    // Room beyond what the settings need goes mostly to the left, where the
    // server and scanner names are; the preview keeps its width.
    grid->setColumnStretch(0, 3);
    // With 40 spare pixels, the left column gets 30 and the settings get 10.
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(2, kPreviewWidth);

    // Status line: panel 0 drawn by the program, panel 1 plain text.
    status_ = new StatusLine(statusBar());

    // Every panel starts from a default ScanChoices before any settings are loaded.
    applyChoices(ScanChoices{});
}

void Tfrm_Main::connectControls()
{
    connect(menus_->Action1, &QAction::triggered, this, &Tfrm_Main::btn_GoClick);
    connect(menus_->FileExit1, &QAction::triggered, this, &QWidget::close);
    connect(menus_->Action_About, &QAction::triggered, this, &Tfrm_Main::Action_AboutExecute);
    connect(btn_Go, &QPushButton::clicked, this, &Tfrm_Main::btn_GoClick);

    // Each panel handles its own controls; the server list dialog and the
    // preview session are the window's.
    for (ChoicePanel* panel : panels_) panel->attach(*this);
    connect(servers_->spd_AddServer, &QToolButton::clicked, this, &Tfrm_Main::spd_AddServerClick);
    connect(preview_->btn_Preview, &QPushButton::clicked, this, &Tfrm_Main::btn_PreviewClick);
}

void Tfrm_Main::retranslateUi()
{
    menus_->retranslate();
    btn_Go->setText(qtTrId("main.btn_Go.caption"));
    btn_Go->setToolTip(qtTrId("main.btn_Go.hint"));
    status_->retranslate();
}

void Tfrm_Main::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) retranslateUi();
    QMainWindow::changeEvent(event);
}

void Tfrm_Main::FormCreate(const QStringList& arguments)
{
    // An empty line and two blank-looking lines set this run apart in the log.
    ClientLog::write("");
    ClientLog::write(" ");
    ClientLog::write(" ");
    options_ = StartOptions::parse(arguments);
    // Options the parser did not accept go both to the log and to standard error, and the window
    // starts anyway.
    for (const QString& rejected : options_.rejected) {
        ClientLog::write("\tStart option not used: " + rejected);
        std::fprintf(stderr, "LanternquillClient: start option not used: %s\n", rejected.toLocal8Bit().constData());
    }
}

void Tfrm_Main::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // FormShow runs on every non-spontaneous show, so a window hidden and shown again loads its
    // lists and settings again.
    if (!event->spontaneous()) FormShow();
}

void Tfrm_Main::FormShow()
{
    ClientLog::write(QString::fromStdString(lq::SystemReport()));
    presets_->loadList();
    RebuildFormatList();
    LoadSettings();
    // With a scanner on the command line the scan needs no list, only what
    // the server offers when the options ask for it. A format the offers
    // add (txt) is matched again when they come.
    startOptionsPending_ = !options_.ext.isEmpty();
    // started only decides whether offers must be asked for. The choices applied below are
    // computed again from the controls.
    const ScanChoices started = ChoiceRules::withStartOptions(readChoices(), options_, offers_);
    if (options_.scanner.isEmpty())
        servers_->LoadServerList();
    else if (ScanRequest::needsOffers(options_, started))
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
                // exitCode_ 1 marks a start-up scan that never ran. jobEnded sets 0 or 1 for one
                // that did.
                exitCode_ = 1;
            }
            if (options_.close != 0) closeWhenIdle();
        };
        // If sessions are still running, such as the list or offers request above, the scan waits
        // for them as the follow-up of an empty run.
        if (worker_->isIdle())
            startupScan();
        else
            worker_->run({}, startupScan);
    }

    menus_->addLanguages();
}

void Tfrm_Main::closeEvent(QCloseEvent* event)
{
    // Only a close that finds closePending_ unset starts the stop and the 5 second timer. Any
    // other is ignored until the idle signal or the timer calls close again.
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
                // After kCloseWait the close goes ahead even with the session still running.
                closeForced_ = true;
                close();
            });
        }
        return;
    }
    // The page prompt is closed and the choices are saved only on the close that is accepted.
    if (frm_Process_) frm_Process_->abandonRun();
    SaveSettings();
    event->accept();
}

// When the worker is busy, the idle handler set up in the constructor performs the close.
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
    // A modal dialog is raised instead of the window, since the window takes no input while it is
    // open.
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
    status_->showStatus(text, error);
}

QString Tfrm_Main::statusText() const
{
    return status_->StatusPanel0->text();
}

bool Tfrm_Main::statusIsError() const
{
    return status_->StatusPanel0->isError();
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
    applying_ = true;
    // The state carries the choices, the offers, and what ChoiceRules::usable allows for them.
    const ChoiceBindings::State state{c, offers_, ChoiceRules::usable(c, offers_)};
    for (ChoicePanel* panel : panels_) panel->apply(state);
    // The previous flag is restored rather than cleared, so a nested call leaves an outer one
    // still guarded.
    applying_ = wasApplying;
}

void Tfrm_Main::runRule(const Rule& rule)
{
    // A rule triggered by a control while values are being applied is skipped.
    if (applying_) return;
    applyChoices(rule(readChoices(), offers_));
}

void Tfrm_Main::setServerOffers(const ServerOffers& offers)
{
    // Only the first offers after the start meet the start options.
    const bool startOptions = std::exchange(startOptionsPending_, false);
    // The flag is cleared before this test, so first offers that are unchanged also use up the
    // start options.
    if (offers == offers_) return;
    offers_ = offers;
    ScanChoices choices = ChoiceRules::offersChanged(readChoices(), offers_);
    // The start options are laid over the result of offersChanged, so they win where both set a
    // choice.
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
    // Along with the choices, the language number and the preset list position are stored.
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

void Tfrm_Main::spd_AddServerClick()
{
    if (frm_AddServer_) frm_AddServer_().exec();
    servers_->LoadServerList();
}

void Tfrm_Main::btn_GoClick()
{
    // A second click while a job or preview runs does nothing.
    if (jobRunning_) return;
    status_->StatusPanel1->clear();
    const ScanChoices choices = readChoices();
    // The folder is checked before the scanner, so with both missing only the folder warning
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
        // A request that cannot be built throws a SessionFailure. It is shown like a session's
        // failure, and nothing is locked.
        request = ScanRequest::make(choices, offers_, options_, servers_->serverText(), servers_->scannerText());
    } catch (const SessionFailure& failure) {
        showSessionFailure(failure);
        return;
    }
    lockForJob(true);
    // The strip shows what this job gets.
    received_->clear();
    // The flag is shared between the session work, which sets it from ScanJob::run, and the
    // follow-up, which passes it to jobEnded.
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
    menus_->lock(locked);
    if (!locked) status_->prg_Transfer->hide();
}

void Tfrm_Main::jobEnded(bool ready)
{
    // A job that failed while its page prompt was open leaves it closed.
    if (frm_Process_ && frm_Process_->isVisible()) frm_Process_->abandonRun();
    if (startupScan_) {
        startupScan_ = false;
        // A start-up scan's exit code is 0 when the job reported ready, otherwise 1.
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
    // A preview has no outcome to record, so its follow-up only unlocks.
    worker_->run([this](SessionContext& ctx) { WindowHost(ctx, *this, frm_Process_).preview(); },
                 [this] { lockForJob(false); });
}

void Tfrm_Main::showPreview(const QImage& image, int resolution)
{
    preview_->pnl_Preview->setPreview(image, resolution);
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
    status_->showProgress(received, announced);
}

void Tfrm_Main::showSessionStatus(SessionStatus status, bool error)
{
    // The status's names are the current server and scanner texts, plus the target from
    // sessionTarget, which is the srv option when one is given.
    ShowStatus(SessionTexts::status(status, {servers_->serverText(), servers_->scannerText(), sessionTarget().target}),
               error);
}

void Tfrm_Main::showSessionFailure(const SessionFailure& failure)
{
    // Only unexpected failures reach the log, with the exception's own message.
    if (failure.kind() == SessionFailure::Kind::Unexpected)
        ClientLog::write("\t" + QString::fromLocal8Bit(failure.what()));
    const SessionTexts::Failure texts = SessionTexts::failure(failure);
    if (!texts.box.isEmpty()) {
        if (texts.warning)
            MessageBoxes::show(this, QMessageBox::Warning, kProductCaption, texts.box);
        else
            MessageBoxes::show(this, QMessageBox::Critical, qtTrId("std.Error"), texts.box);
    }
    // Each status is shown in turn in the error colour, so the last one is what stays.
    for (const QString& status : texts.statuses) ShowStatus(status, true);
}

void Tfrm_Main::showVersionVerdict(lq::protocol::VersionVerdict verdict)
{
    const char* id = SessionTexts::verdictId(verdict);
    if (!id) return;
    // The log gets the English text with CRLF line ends whatever language is active, while the box
    // shows the translated one.
    ClientLog::write(translations_.english(id).replace('\n', "\r\n"));
    MessageBoxes::show(this, QMessageBox::Warning, SessionTexts::verdictTitle(), qtTrId(id));
}

void Tfrm_Main::showPageNumber(int page)
{
    status_->StatusPanel1->setText(SessionTexts::pageNumber(page));
}

void Tfrm_Main::ConnectAndListScanners(std::function<void()> then)
{
    // then runs as the worker's follow-up after the listing session.
    worker_->run([this](SessionContext& ctx) { WindowHost(ctx, *this, frm_Process_).listScanners(); }, std::move(then));
}

void Tfrm_Main::afterSessions(std::function<void()> then)
{
    // An empty work part only queues then behind the sessions already running.
    worker_->run({}, std::move(then));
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
    // With server host1 and srv host2 the target is host2; with srv empty, both are host1.
    return {server, options_.srv.isEmpty() ? server : options_.srv};
}

QString Tfrm_Main::scannerName() const
{
    // A scanner given on the command line wins over the list choice.
    return options_.scanner.isEmpty() ? servers_->scannerText() : options_.scanner;
}

void Tfrm_Main::scannersListed(const QStringList& names)
{
    servers_->scannersListed(names);
}

void Tfrm_Main::Action_AboutExecute()
{
    if (frm_About_) frm_About_().exec();
}

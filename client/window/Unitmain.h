#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include "client/panels/PanelHost.h"
#include "client/sessions/SessionWindow.h"
#include "client/settings/ScanChoices.h"
#include "client/settings/ServerOffers.h"
#include "client/settings/StartOptions.h"

class QPushButton;
class ChoicePanel;
class DocumentsPanel;
class MainMenu;
class PresetsPanel;
class PreviewPanel;
class ReceivedPanel;
class ServerPanel;
class SessionWorker;
class SettingsPanel;
class StatusLine;
class ThumbnailMaker;
class Tfrm_About;
class Tfrm_AddServer;
class Tfrm_Process;
class Translations;

// The main window: it composes its panels (each builds, translates, reads and
// applies its own group of controls and handles them, reaching the window as
// their PanelHost), owns the menus, the Scan button and the status line. The
// choices are one ScanChoices, the rules ChoiceRules', the texts
// SessionTexts'; the sessions run on its SessionWorker through WindowHost,
// which sees the window only as a SessionWindow.
class Tfrm_Main : public QMainWindow, public SessionWindow, public PanelHost {
    Q_OBJECT

public:
    // Runs FormCreate with the arguments that follow the program name.
    Tfrm_Main(Translations& translations, const QStringList& arguments, QWidget* parent = nullptr);
    ~Tfrm_Main() override;

    // The dialogs the main window opens; the first two made when first needed.
    void setDialogs(std::function<Tfrm_AddServer&()> addServer, std::function<Tfrm_About&()> about,
                    Tfrm_Process* process);

    const StartOptions& startOptions() const { return options_; }
    SessionWorker& worker() { return *worker_; }
    ThumbnailMaker& thumbnails();

    // Shows the window in front (a second start of the program asks for it).
    void bringToFront();

    // Status line, panel 0: the text in green, or red when error is set.
    void ShowStatus(const QString& text, bool error) override;
    QString statusText() const;
    bool statusIsError() const;

    // The choices the controls show, and a value put into them (with the
    // lists, enabled states and shown controls it implies).
    ScanChoices readChoices() const override;
    void applyChoices(const ScanChoices& choices) override;
    const ServerOffers& serverOffers() const override { return offers_; }
    void runRule(const Rule& rule) override;
    void setServerOffers(const ServerOffers& offers) override;

    void FormShow();
    void LoadSettings();
    void SaveSettings();
    void RebuildFormatList();
    void RebuildTiffList(int colorPosition);

    // The server list dialog, then the stored servers again.
    void spd_AddServerClick();

    // Scan job: the checks, then the job on the session worker. While it
    // runs, Scan, Preview, File > Scan, the server and scanner choices, the
    // server list, the presets and the language menu are locked.
    void btn_GoClick();
    bool jobRunning() const { return jobRunning_; }
    bool askCreateFolder() override;
    int timerQuantity() const override;
    int timerDelay() const override;
    // 0 unless a scan started from the command line did not end with "Ready".
    int exitCode() const { return exitCode_; }

    // A preview session, locked as a job is.
    void btn_PreviewClick();
    void showPreview(const QImage& image, int resolution) override;

    void addReceivedFile(const QString& path) override;
    void showTransferProgress(std::uint64_t received, std::uint64_t announced) override;

    void ConnectAndListScanners(std::function<void()> then) override;
    void afterSessions(std::function<void()> then) override;

    ListTarget prepareListing() override;
    ListTarget sessionTarget() const override;
    QString scannerName() const override;
    void scannersListed(const QStringList& names) override;

    void showSessionStatus(SessionStatus status, bool error) override;
    void showSessionFailure(const SessionFailure& failure) override;
    void showVersionVerdict(lq::protocol::VersionVerdict verdict) override;
    void showPageNumber(int page) override;

    void Action_AboutExecute();

    // The parts of the window, each owning one group of controls.
    PresetsPanel& presets() { return *presets_; }
    ServerPanel& servers() override { return *servers_; }
    DocumentsPanel& documents() { return *documents_; }
    SettingsPanel& settings() { return *settings_; }
    PreviewPanel& preview() { return *preview_; }
    ReceivedPanel& received() { return *received_; }
    MainMenu& menus() { return *menus_; }
    StatusLine& statusLine() { return *status_; }

    // The window's own control, named as the rest of the system knows it.
    QPushButton* btn_Go = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate(const QStringList& arguments);
    void createControls();
    void connectControls();
    void retranslateUi();
    void lockForJob(bool locked);
    void jobEnded(bool ready);
    // Closes the window once no session runs any more.
    void closeWhenIdle();

    Translations& translations_;
    StartOptions options_;
    ServerOffers offers_;
    std::unique_ptr<SessionWorker> worker_;
    MainMenu* menus_ = nullptr;
    StatusLine* status_ = nullptr;
    PresetsPanel* presets_ = nullptr;
    ServerPanel* servers_ = nullptr;
    DocumentsPanel* documents_ = nullptr;
    SettingsPanel* settings_ = nullptr;
    PreviewPanel* preview_ = nullptr;
    ReceivedPanel* received_ = nullptr;
    // Every panel, in the order the choices are read and applied.
    QList<ChoicePanel*> panels_;
    bool applying_ = false;
    bool jobRunning_ = false;
    bool startupScan_ = false;
    // The start options wait for the server's first offers (the format).
    bool startOptionsPending_ = false;
    int exitCode_ = 0;
    // A close waits for the running session to stop, for a while.
    bool closePending_ = false;
    bool closeForced_ = false;
    std::function<Tfrm_AddServer&()> frm_AddServer_;
    std::function<Tfrm_About&()> frm_About_;
    Tfrm_Process* frm_Process_ = nullptr;
};

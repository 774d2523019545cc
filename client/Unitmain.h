#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include "client/ScanChoices.h"
#include "client/ServerOffers.h"
#include "client/SessionFailure.h"
#include "client/SessionHost.h"
#include "client/StartOptions.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class ChoicePanel;
class DocumentsPanel;
class PresetsPanel;
class PreviewPanel;
class ReceivedPanel;
class ServerPanel;
class SessionWorker;
class SettingsPanel;
class StatusPanel;
class ThumbnailMaker;
class Tfrm_About;
class Tfrm_AddServer;
class Tfrm_Process;
class Translations;

// The main window: it composes its panels (each builds, translates, reads and
// applies its own group of controls), owns the menus, the Scan button and the
// status line, and wires each control to its handler. The choices are one
// ScanChoices, the rules ChoiceRules', the texts SessionTexts'; the sessions
// run on its SessionWorker through WindowHost.
class Tfrm_Main : public QMainWindow {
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
    void ShowStatus(const QString& text, bool error);
    QString statusText() const;
    bool statusIsError() const;

    // The choices the controls show, and a value put into them (with the
    // lists, enabled states and shown controls it implies).
    ScanChoices readChoices() const;
    void applyChoices(const ScanChoices& choices);
    const ServerOffers& serverOffers() const { return offers_; }
    // What the chosen server offers; the window shows only what it can do.
    void setServerOffers(const ServerOffers& offers);

    void FormShow();
    void LoadSettings();
    void SaveSettings();
    void RebuildFormatList();
    void RebuildTiffList(int colorPosition);

    // Option rules: each gives the same state when run again.
    void cb_MultipleClick();
    void cb_AdfClick();
    void cb_UseTimerClick();
    void rb_MultiFileClick();
    void rb_OneFileClick();
    void cmb_ColorModeChange();
    void cmb_FormatChange();
    void cb_SearchableClick();
    void btn_OcrLanguagesSelect(const QString& languages);

    void spd_SelectFolderClick();
    void spd_AddServerClick();

    // Scan job: the checks, then the job on the session worker. While it
    // runs, Scan, Preview, File > Scan, the server and scanner choices, the
    // server list, the presets and the language menu are locked.
    void btn_GoClick();
    bool jobRunning() const { return jobRunning_; }
    // The question about a missing destination folder: true for Yes.
    bool askCreateFolder();
    // The timer fields as they read now; throw SessionFailure (BadField).
    int timerQuantity() const;
    int timerDelay() const;
    // 0 unless a scan started from the command line did not end with "Ready".
    int exitCode() const { return exitCode_; }

    // Preview and region.
    void btn_PreviewClick();
    void btn_WholePageClick();
    void pnl_PreviewRegionDrawn(const ScanRegion& region);
    void edt_RegionChange();
    void showPreview(const QImage& image, int resolution);

    // What the last job received.
    void btn_OpenFolderClick();
    void lst_ReceivedOpen(const QString& path);
    void addReceivedFile(const QString& path);
    void showTransferProgress(std::uint64_t received, std::uint64_t announced);

    // Presets.
    void LoadPresetList();
    void sbtn_AddPresetClick();
    void sbtn_DelPresetClick();
    void cmb_PresetsSelect();

    // Server and scanner choice.
    void LoadServerList();
    void cmb_ServerSelect();
    void cmb_ScannerSelect();
    void RestoreLastScanner();
    // Queues one scanner-list session; then runs on this thread after it.
    void ConnectAndListScanners(std::function<void()> then = {});

    // What a session needs of the choices when it starts.
    struct ListTarget {
        QString server;  // the server choice as shown
        QString target;  // the start option srv, or else the server choice
    };
    // A listing starts: the first server is chosen when none is, the scanner
    // choice is emptied and the status says so.
    ListTarget prepareListing();
    ListTarget sessionTarget() const;
    // The start option scanner, or else the scanner choice.
    QString scannerName() const;
    void scannersListed(const QStringList& names);

    // What sessions report, turned into texts of the active language.
    void showSessionStatus(SessionStatus status, bool error);
    void showSessionFailure(const SessionFailure& failure);
    // Logs the box's English text and shows it (the verdicts that have a box).
    void showVersionVerdict(lq::protocol::VersionVerdict verdict);
    // "Page # " + page in the second status panel.
    void showPageNumber(int page);

    // Languages.
    void AddLanguageItem(QMenu* languageItem, const QString& name);
    void LanguageItemExecute(QAction* item);

    void Action_OnlineFAQExecute();
    void Action_LanternquillOnLineExecute();
    void Action_AboutExecute();

    // The parts of the window, each owning one group of controls.
    PresetsPanel& presets() { return *presets_; }
    ServerPanel& servers() { return *servers_; }
    DocumentsPanel& documents() { return *documents_; }
    SettingsPanel& settings() { return *settings_; }
    PreviewPanel& preview() { return *preview_; }
    ReceivedPanel& received() { return *received_; }

    // The window's own controls, named as the rest of the system knows them.
    QMenu* mnu_File = nullptr;
    QMenu* mnu_Settings = nullptr;
    QMenu* mnu_Language = nullptr;
    QMenu* mnu_Help = nullptr;
    QAction* Action1 = nullptr;
    QAction* FileExit1 = nullptr;
    QAction* Action_OnlineFAQ = nullptr;
    QAction* Action_LanternquillOnLine = nullptr;
    QAction* Action_About = nullptr;
    QList<QAction*> languageActions;

    QPushButton* btn_Go = nullptr;
    StatusPanel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QProgressBar* prg_Transfer = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate(const QStringList& arguments);
    void createControls();
    void createMenus();
    void connectControls();
    void retranslateUi();
    // The rule's result applied; nothing while a value is being applied.
    void rule(const std::function<ScanChoices(ScanChoices)>& change);
    void lockForJob(bool locked);
    void jobEnded(bool ready);
    // Closes the window once no session runs any more.
    void closeWhenIdle();

    Translations& translations_;
    StartOptions options_;
    ServerOffers offers_;
    std::unique_ptr<SessionWorker> worker_;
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
    QActionGroup* languageGroup_ = nullptr;
    std::function<Tfrm_AddServer&()> frm_AddServer_;
    std::function<Tfrm_About&()> frm_About_;
    Tfrm_Process* frm_Process_ = nullptr;
};

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include "OutputFileNames.h"
#include "SessionFailure.h"
#include "SessionHost.h"
#include "StartOptions.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;
class SessionContext;
class SessionWorker;
class StatusPanel;
struct ScanRequest;
class Tfrm_About;
class Tfrm_AddServer;
class Tfrm_Process;
class Translations;
class UpDownEdit;

// The main window: scan settings, server and scanner choice, status line.
// Sessions with servers run on its SessionWorker; everything else here runs on
// the user-interface thread.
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

    // Shows the window in front (a second start of the program asks for it).
    void bringToFront();

    // Status line, panel 0: the text in green, or red when error is set.
    void ShowStatus(const QString& text, bool error);
    QString statusText() const;
    bool statusIsError() const;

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

    void spd_SelectFolderClick();
    void spd_AddServerClick();

    // Scan job: the checks, then the job on the session worker. While it
    // runs, Scan, File > Scan, the server and scanner choices, the server list,
    // the presets and the language menu are locked.
    void btn_GoClick();
    bool jobRunning() const { return jobRunning_; }
    // The folder must exist or be created after the user's Yes.
    bool CheckDestinationFolder();
    // The timer fields as they read now; throw SessionFailure (BadField).
    int timerQuantity() const;
    int timerDelay() const;
    // 0 unless a scan started from the command line did not end with "Ready".
    int exitCode() const { return exitCode_; }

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

    // What sessions report, turned into texts of the active language.
    void showSessionStatus(SessionStatus status, bool error);
    void showSessionFailure(const SessionFailure& failure);
    // Logs the box's English text and shows it (verdicts 1, 2 and -1).
    void showVersionVerdict(int verdict);
    // "Page # " + page in the second status panel.
    void showPageNumber(int page);
    OutputFileNames& outputFileNames() { return names_; }

    // Languages.
    void AddLanguageItem(QMenu* languageItem, const QString& name);
    void LanguageItemExecute(QAction* item);

    void Action_OnlineFAQExecute();
    void Action_LanternquillOnLineExecute();
    void Action_AboutExecute();

    // Controls, named as the rest of the system knows them. The up-down arrows
    // of edt_Delay, edt_Quantity and edt_Compression are part of those fields.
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

    QGroupBox* gb_Presets = nullptr;
    QComboBox* cmb_Presets = nullptr;
    QToolButton* sbtn_AddPreset = nullptr;
    QToolButton* sbtn_DelPreset = nullptr;

    QGroupBox* gb_ServerScanner = nullptr;
    QComboBox* cmb_Server = nullptr;
    QToolButton* spd_AddServer = nullptr;
    QComboBox* cmb_Scanner = nullptr;

    QGroupBox* gb_Documents = nullptr;
    QCheckBox* cb_Multiple = nullptr;
    QRadioButton* rb_MultiFile = nullptr;
    QRadioButton* rb_OneFile = nullptr;
    QCheckBox* cb_Adf = nullptr;
    QCheckBox* cb_Duplex = nullptr;
    QCheckBox* cb_SkipBlank = nullptr;

    QGroupBox* gb_AutoScan = nullptr;
    QCheckBox* cb_UseTimer = nullptr;
    QLabel* lbl_Delay = nullptr;
    UpDownEdit* edt_Delay = nullptr;
    QLabel* lbl_Quantity = nullptr;
    UpDownEdit* edt_Quantity = nullptr;

    QGroupBox* gb_Settings = nullptr;
    QLabel* lbl_Resolution = nullptr;
    QComboBox* cmb_Resolution = nullptr;
    QLabel* lbl_ColorMode = nullptr;
    QComboBox* cmb_ColorMode = nullptr;

    QGroupBox* gb_FolderFormat = nullptr;
    QLineEdit* edt_Folder = nullptr;
    QToolButton* spd_SelectFolder = nullptr;
    QComboBox* cmb_Format = nullptr;
    QLabel* lbl_Compression = nullptr;
    QComboBox* cmb_TIFF = nullptr;
    UpDownEdit* edt_Compression = nullptr;

    QPushButton* btn_Go = nullptr;
    StatusPanel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;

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
    ScanRequest makeScanRequest() const;
    void lockForJob(bool locked);
    void jobEnded(bool ready);
    // Closes the window once no session runs any more.
    void closeWhenIdle();

    Translations& translations_;
    StartOptions options_;
    std::unique_ptr<SessionWorker> worker_;
    OutputFileNames names_;
    bool jobRunning_ = false;
    bool startupScan_ = false;
    int exitCode_ = 0;
    // A close waits for the running session to stop, for a while.
    bool closePending_ = false;
    bool closeForced_ = false;
    QActionGroup* languageGroup_ = nullptr;
    std::function<Tfrm_AddServer&()> frm_AddServer_;
    std::function<Tfrm_About&()> frm_About_;
    Tfrm_Process* frm_Process_ = nullptr;
};

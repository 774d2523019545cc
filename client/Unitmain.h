#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include "ByteStream.h"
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

    // The dialogs the main window opens.
    void setDialogs(Tfrm_AddServer* addServer, Tfrm_About* about, Tfrm_Process* process);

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
    void btn_GoClick();
    void LoadPresetList();

    // Server and scanner choice.
    void LoadServerList();
    void cmb_ServerSelect();
    void cmb_ScannerSelect();
    void RestoreLastScanner();
    // Queues one scanner-list session; then runs on this thread after it.
    void ConnectAndListScanners(std::function<void()> then = {});

    // Session steps shared by every session (run on the worker thread): the
    // version exchange right after connecting, which returns the verdict and
    // shows its message box; and the report of a transport failure: the log
    // line, then IDS_17 replaced by the text of the failure's meaning.
    int CheckVersion(SessionContext& ctx, lq::ByteStream& stream);
    void ReportSocketFailure(SessionContext& ctx, const std::string& message, const char* textId);
    // The text id for a transport failure's meaning (nullptr: IDS_17 stays).
    // A connection closed or reset before the server's first answer is a
    // server busy with another client.
    static const char* FailureTextId(lq::StreamError::Kind kind);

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
    void ListScannersSession(SessionContext& ctx);

    Translations& translations_;
    StartOptions options_;
    std::unique_ptr<SessionWorker> worker_;
    QActionGroup* languageGroup_ = nullptr;
    Tfrm_AddServer* frm_AddServer_ = nullptr;
    Tfrm_About* frm_About_ = nullptr;
    Tfrm_Process* frm_Process_ = nullptr;
};

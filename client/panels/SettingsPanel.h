#pragma once

#include "client/panels/ChoicePanel.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;
class UpDownEdit;

// The column of the scan settings: autoscan with delay, resolution and colour
// mode, the destination folder and the format with its compression. The
// up-down arrows of edt_Delay, edt_Quantity and edt_Compression are part of
// those fields.
class SettingsPanel : public ChoicePanel {
    Q_OBJECT

public:
    explicit SettingsPanel(QWidget* parent);

    // The folder picker: the chosen folder goes into edt_Folder.
    void selectFolder();
    void spd_SelectFolderClick() { selectFolder(); }
    // Option rules: each gives the same state when run again.
    void cb_UseTimerClick();
    void cmb_ColorModeChange();
    void cmb_FormatChange();
    // The TIFF compressions of a colour mode, the first chosen.
    void showTiffList(int colorPosition);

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

protected:
    void connectControls() override;
};

#pragma once

#include "client/panels/ChoicePanel.h"

class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class PreviewPane;

// The group "Preview": the preview of the glass with the region of the next
// scan drawn on it, the region in millimetres, a note on whether the server
// scans regions at all, and the Preview and Whole page buttons.
class PreviewPanel : public ChoicePanel {
    Q_OBJECT

public:
    explicit PreviewPanel(QWidget* parent);

    // The region: none (the whole page), drawn on the preview, or typed.
    void btn_WholePageClick();
    void pnl_PreviewRegionDrawn(const ScanRegion& region);
    void edt_RegionChange();

    QGroupBox* gb_Preview = nullptr;
    PreviewPane* pnl_Preview = nullptr;
    QLabel* lbl_RegionLeft = nullptr;
    QDoubleSpinBox* edt_RegionLeft = nullptr;
    QLabel* lbl_RegionTop = nullptr;
    QDoubleSpinBox* edt_RegionTop = nullptr;
    QLabel* lbl_RegionWidth = nullptr;
    QDoubleSpinBox* edt_RegionWidth = nullptr;
    QLabel* lbl_RegionHeight = nullptr;
    QDoubleSpinBox* edt_RegionHeight = nullptr;
    QLabel* lbl_RegionNote = nullptr;
    QPushButton* btn_Preview = nullptr;
    QPushButton* btn_WholePage = nullptr;

protected:
    void connectControls() override;

private:
    QDoubleSpinBox* millimetres(const char* name);
    void showRegion(const ChoiceBindings::State& state);
    void showNote();

    bool regions_ = false;
};

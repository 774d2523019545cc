#pragma once

#include "client/panels/ChoicePanel.h"

class QCheckBox;
class QGroupBox;
class QMenu;
class QRadioButton;
class QToolButton;

// The group "Documents": single or multiple documents, the files they make,
// the feeder with both sides and blank skipping, and the document steps
// (straightening, searchable text and its languages), which show only when
// the server offers them.
class DocumentsPanel : public ChoicePanel {
    Q_OBJECT

public:
    explicit DocumentsPanel(QWidget* parent);

    // Option rules: each gives the same state when run again.
    void cb_MultipleClick();
    void cb_AdfClick();
    void rb_MultiFileClick();
    void rb_OneFileClick();
    void cb_SearchableClick();
    void btn_OcrLanguagesSelect(const QString& languages);

    QGroupBox* gb_Documents = nullptr;
    QCheckBox* cb_Multiple = nullptr;
    QRadioButton* rb_MultiFile = nullptr;
    QRadioButton* rb_OneFile = nullptr;
    QCheckBox* cb_Adf = nullptr;
    QCheckBox* cb_Duplex = nullptr;
    QCheckBox* cb_SkipBlank = nullptr;
    QCheckBox* cb_Straighten = nullptr;
    QCheckBox* cb_Searchable = nullptr;
    QToolButton* btn_OcrLanguages = nullptr;

signals:
    // The languages the user checked in the menu, in the order the server
    // names them (Tesseract's form, "eng+deu").
    void languagesChosen(const QString& languages);

protected:
    void connectControls() override;

private:
    void showLanguages(const ChoiceBindings::State& state);

    QMenu* mnu_OcrLanguages = nullptr;
    QString languages_;
};

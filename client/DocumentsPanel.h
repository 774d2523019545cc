#pragma once

#include "client/ChoicePanel.h"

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

private:
    void showLanguages(const ChoiceBindings::State& state);

    QMenu* mnu_OcrLanguages = nullptr;
    QString languages_;
};

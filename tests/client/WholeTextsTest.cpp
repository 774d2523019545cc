// Every fixed text of the main window shows whole in every language: each
// caption fits its control, each choice fits every item it can show, each
// group fits its title.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "client/panels/DocumentsPanel.h"
#include "client/panels/PreviewPanel.h"
#include "client/panels/SettingsPanel.h"
#include "client/panels/StatusLine.h"
#include "client/window/Unitabout.h"
#include "client/window/Unitaddserver.h"
#include "client/window/Unitmain.h"
#include "client/window/Unitprocess.h"
#include "tests/client/ClientFixture.h"

namespace {

// The width a choice needs to show its widest item whole.
int neededWidth(QComboBox* box)
{
    const QComboBox::SizeAdjustPolicy policy = box->sizeAdjustPolicy();
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const int width = box->sizeHint().width();
    box->setSizeAdjustPolicy(policy);
    return width;
}

class WholeTexts : public ClientTest {
protected:
    // The captions of a window that do not fit, as "object: text (width < needed)".
    static QStringList cutCaptions(QWidget& window)
    {
        QStringList problems;
        const auto check = [&](QWidget* w, const QString& text, int needed) {
            if (w->width() < needed)
                problems << QString("%1: %2 (%3 < %4)").arg(w->objectName(), text).arg(w->width()).arg(needed);
        };
        // The window's own controls, not those of the dialogs it owns.
        const auto own = [&window](QWidget* w) { return w->window() == &window && w->isVisible(); };
        for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
            if (own(b) && !b->text().isEmpty()) check(b, b->text(), b->sizeHint().width());
        }
        for (QLabel* l : window.findChildren<QLabel*>()) {
            // The second status panel and the about box's wrapped description
            // are sized for their texts in other ways.
            if (own(l) && !l->text().isEmpty() && !l->wordWrap() && l->objectName() != "StatusPanel1")
                check(l, l->text(), l->sizeHint().width());
        }
        for (QGroupBox* g : window.findChildren<QGroupBox*>()) {
            if (own(g)) check(g, g->title(), g->minimumSizeHint().width());
        }
        return problems;
    }

    // The main window's captions and the choices whose items are the
    // program's own, with each list they can hold.
    static QStringList cut(Tfrm_Main& main)
    {
        DocumentsPanel& d = main.documents();
        SettingsPanel& t = main.settings();
        QStringList problems = cutCaptions(main);
        const auto check = [&](QWidget* w, const QString& text, int needed) {
            if (w->width() < needed)
                problems << QString("%1: %2 (%3 < %4)").arg(w->objectName(), text).arg(w->width()).arg(needed);
        };
        check(main.statusLine().StatusPanel1, "page number",
              main.statusLine().StatusPanel1->fontMetrics().horizontalAdvance(qtTrId("main.IDS_19") + "999") +
                  2 * main.statusLine().StatusPanel1->frameWidth());
        check(t.cmb_ColorMode, t.cmb_ColorMode->itemText(1), neededWidth(t.cmb_ColorMode));
        check(t.cmb_Resolution, "4800", neededWidth(t.cmb_Resolution));
        for (QDoubleSpinBox* box : {main.preview().edt_RegionLeft, main.preview().edt_RegionWidth})
            check(box, box->suffix(), box->minimumSizeHint().width());
        for (const bool oneFile : {false, true}) {
            d.cb_Multiple->setChecked(oneFile);
            (oneFile ? d.rb_OneFile : d.rb_MultiFile)->setChecked(true);
            main.RebuildFormatList();
            check(t.cmb_Format, "format list " + QString::number(oneFile), neededWidth(t.cmb_Format));
        }
        for (int colour = 0; colour < 3; ++colour) {
            main.RebuildTiffList(colour);
            check(t.cmb_TIFF, "TIFF list " + QString::number(colour), neededWidth(t.cmb_TIFF));
        }
        return problems;
    }
};

TEST_F(WholeTexts, InEveryLanguage)
{
    start();
    Tfrm_Main& main = shell->main();
    // Every control shows, the document choices too.
    main.setServerOffers({true, true, {"eng", "deu", "rus", "ita", "spa"}, true});
    for (int language = 1; language <= 5; ++language) {
        translations->setLanguageNumber(language);
        // The texts change, then the layouts follow.
        for (int pass = 0; pass < 5; ++pass) QCoreApplication::processEvents();
        const QStringList problems = cut(main);
        EXPECT_TRUE(problems.isEmpty()) << "language " << language << ":\n" << problems.join("\n").toStdString();
        for (QWidget* dialog :
             std::initializer_list<QWidget*>{&shell->addServer(), &shell->about(), &shell->process()}) {
            dialog->show();
            for (int pass = 0; pass < 5; ++pass) QCoreApplication::processEvents();
            const QStringList cutInDialog = cutCaptions(*dialog);
            EXPECT_TRUE(cutInDialog.isEmpty())
                << "language " << language << ", " << dialog->objectName().toStdString() << ":\n"
                << cutInDialog.join("\n").toStdString();
            dialog->hide();
        }
    }
}

}  // namespace

// The main window as a user first sees it: menus, captions, hints, the
// controls' first states, the window sizes and the colours of the status line.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <vector>

#include "client/settings/ChoiceRules.h"

#include "client/panels/DocumentsPanel.h"
#include "client/panels/PresetsPanel.h"
#include "client/panels/ServerPanel.h"
#include "client/panels/SettingsPanel.h"
#include "client/panels/StatusLine.h"
#include "client/panels/StatusPanel.h"
#include "client/panels/UpDownEdit.h"
#include "client/window/MainMenu.h"
#include "client/window/MessageBoxes.h"
#include "client/window/Unitabout.h"
#include "client/window/Unitaddserver.h"
#include "client/window/Unitmain.h"
#include "tests/client/ClientFixture.h"

namespace {

// A menu's entries as texts, "-" for a separator.
QStringList entries(QMenu* menu)
{
    QStringList texts;
    // Separators become "-" so their places in the menu are checked along with the entries.
    for (QAction* action : menu->actions()) texts << (action->isSeparator() ? QString("-") : action->text());
    return texts;
}

// Counts the pixels of the text drawn in pure green (0, 128, 0) or pure red;
// the edges of the glyphs are blended with the background.
int textPixels(const QImage& image, bool red)
{
    // A pixel counts when its main channel is strong and both other channels are below half of it.
    // For green the channel must lie in 100..160, so (0, 128, 0) counts while white (255, 255,
    // 255) and a blend such as (128, 192, 128) do not. For red it must be at least 200, so (255,
    // 0, 0) counts, and white fails because its green is not below half.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int main = red ? c.red() : c.green();
            const int other = red ? c.green() : c.red();
            const bool strong = red ? main >= 200 : main >= 100 && main <= 160;
            if (strong && other < main / 2 && c.blue() < main / 2) ++count;
        }
    return count;
}

class MainWindow : public ClientTest {};

TEST_F(MainWindow, MenusInTheirOrderWithAccessKeysAndSeparators)
{
    start();
    Tfrm_Main& main = shell->main();
    QStringList titles;
    // The texts include the '&' that marks each access key.
    for (QAction* action : main.menuBar()->actions()) titles << action->text();
    EXPECT_EQ(titles, QStringList({"&File", "&Settings", "&Help"}));
    // File holds Scan and Exit split by a separator; Help puts a separator before About.
    EXPECT_EQ(entries(main.menus().mnu_File), QStringList({"&Scan", "-", "E&xit"}));
    EXPECT_EQ(entries(main.menus().mnu_Settings), QStringList({"&Language"}));
    EXPECT_EQ(entries(main.menus().mnu_Help), QStringList({"&Online FAQ", "&Lanternquill on-line", "-", "&About..."}));
    // The short hint before the bar, the long one after it.
    EXPECT_EQ(main.menus().FileExit1->toolTip(), "Exit");
    EXPECT_EQ(main.menus().FileExit1->statusTip(), "Quits the application");
}

TEST_F(MainWindow, CaptionsAndHints)
{
    start();
    Tfrm_Main& m = shell->main();
    // "&&" is Qt's escape for a literal ampersand, so the shown caption reads with a single one.
    const std::vector<std::pair<QWidget*, const char*>> captions{
        {m.presets().gb_Presets, "Presets"},
        {m.servers().gb_ServerScanner, "Servers && scanners"},
        {m.documents().gb_Documents, "Documents"},
        {m.documents().cb_Multiple, "Scan multiple documents"},
        {m.documents().rb_MultiFile, "Create one file for each image"},
        {m.documents().rb_OneFile, "Create a single multipage file"},
        {m.documents().cb_Adf, "Auto feeder"},
        {m.documents().cb_Duplex, "Both sides"},
        {m.documents().cb_SkipBlank, "Skip blank pages"},
        {m.settings().gb_AutoScan, "Autoscan with delay"},
        {m.settings().cb_UseTimer, "Use timer"},
        {m.settings().lbl_Delay, "Delay"},
        {m.settings().lbl_Quantity, "Quantity"},
        {m.settings().gb_Settings, "Settings"},
        {m.settings().lbl_Resolution, "Resolution"},
        {m.settings().lbl_ColorMode, "Color mode"},
        {m.settings().gb_FolderFormat, "Destination folder && format"},
        {m.settings().lbl_Compression, "Quality"},
        {m.btn_Go, "Scan"},
    };
    for (const auto& [widget, caption] : captions) {
        QString text;
        // Group boxes are tried first, then buttons, then labels; any other widget leaves the text
        // empty and fails the check.
        if (auto* group = qobject_cast<QGroupBox*>(widget))
            text = group->title();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text = button->text();
        else if (auto* label = qobject_cast<QLabel*>(widget))
            text = label->text();
        EXPECT_EQ(text, caption) << widget->objectName().toStdString();
    }
    const std::vector<std::pair<QWidget*, const char*>> hints{
        {m.servers().cmb_Server, "Available servers"},
        {m.servers().cmb_Scanner, "Scanners installed on current server"},
        {m.servers().spd_AddServer, "Servers"},
        {m.presets().sbtn_AddPreset, "Add preset"},
        {m.presets().sbtn_DelPreset, "Delete selected preset"},
        {m.settings().cb_UseTimer, "Check for set up timer"},
        {m.settings().edt_Delay, "Delay for source changing, seconds"},
        {m.settings().edt_Quantity, "Quantity of pages"},
        {m.settings().cmb_TIFF, "TIFF compression"},
        {m.btn_Go, "Launch scanning process"},
    };
    // Hints are read from toolTip, and a wrong one is reported with the object's name.
    for (const auto& [widget, hint] : hints) EXPECT_EQ(widget->toolTip(), hint) << widget->objectName().toStdString();

    QStringList resolutions, colours;
    for (int i = 0; i < m.settings().cmb_Resolution->count(); ++i)
        resolutions << m.settings().cmb_Resolution->itemText(i);
    for (int i = 0; i < m.settings().cmb_ColorMode->count(); ++i) colours << m.settings().cmb_ColorMode->itemText(i);
    EXPECT_EQ(resolutions, QStringList({"75", "100", "150", "200", "300", "400", "600", "800", "1000", "1200", "1600",
                                        "2400", "4800"}));
    // Editable, so a resolution not in the list can be typed.
    EXPECT_TRUE(m.settings().cmb_Resolution->isEditable());
    EXPECT_EQ(colours, QStringList({"Black/white", "Gray", "Color"}));
    EXPECT_TRUE(m.btn_Go->isDefault());
    EXPECT_TRUE(m.btn_Go->font().bold());
}

TEST_F(MainWindow, FirstStatesOfTheControls)
{
    start();
    Tfrm_Main& m = shell->main();
    struct Expect {
        QWidget* widget;
        bool enabled;
    };
    // Of the widgets listed, only cb_Multiple and the two compression controls start enabled.
    for (const Expect& e : std::vector<Expect>{{m.documents().cb_Multiple, true},
                                               {m.documents().rb_MultiFile, false},
                                               {m.documents().rb_OneFile, false},
                                               {m.documents().cb_Adf, false},
                                               {m.documents().cb_Duplex, false},
                                               {m.documents().cb_SkipBlank, false},
                                               {m.settings().gb_AutoScan, false},
                                               {m.settings().cb_UseTimer, false},
                                               {m.settings().lbl_Delay, false},
                                               {m.settings().edt_Delay, false},
                                               {m.settings().lbl_Quantity, false},
                                               {m.settings().edt_Quantity, false},
                                               {m.settings().cmb_TIFF, false},
                                               {m.settings().edt_Compression, true},
                                               {m.settings().lbl_Compression, true}}) {
        EXPECT_EQ(e.widget->isEnabled(), e.enabled) << e.widget->objectName().toStdString();
    }
    // Each element is cast to QAbstractButton* so the braced list has one element type that the
    // range-for can deduce.
    for (QAbstractButton* box :
         {static_cast<QAbstractButton*>(m.documents().cb_Multiple), static_cast<QAbstractButton*>(m.documents().cb_Adf),
          static_cast<QAbstractButton*>(m.documents().cb_Duplex),
          static_cast<QAbstractButton*>(m.documents().cb_SkipBlank),
          static_cast<QAbstractButton*>(m.settings().cb_UseTimer),
          static_cast<QAbstractButton*>(m.documents().rb_OneFile)})
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    // Of the two file choices, one file per image starts selected.
    EXPECT_TRUE(m.documents().rb_MultiFile->isChecked());
    EXPECT_EQ(m.presets().cmb_Presets->count(), 0);
    EXPECT_EQ(m.servers().cmb_Scanner->count(), 0);
    EXPECT_TRUE(m.statusLine().StatusPanel1->text().isEmpty());
    // The destination folder reads from the start of its path.
    EXPECT_EQ(m.settings().edt_Folder->cursorPosition(), 0);
}

TEST_F(MainWindow, DocumentChoicesShowOnlyWhatTheServerOffers)
{
    start();
    Tfrm_Main& m = shell->main();
    // Builds one digit per control from its visibility, e.g. "101" would mean straighten and the
    // language button shown but searchable hidden.
    const auto shown = [&] {
        return QString("%1%2%3")
            .arg(m.documents().cb_Straighten->isVisible())
            .arg(m.documents().cb_Searchable->isVisible())
            .arg(m.documents().btn_OcrLanguages->isVisible());
    };
    // A server of today's wire: nothing of them, and no text format.
    EXPECT_EQ(shown(), "000");
    // A result of -1 from findText means the text format is not offered.
    EXPECT_EQ(m.settings().cmb_Format->findText("TXT (Plain text)"), -1);

    // What a server with the job extension would offer, filled by hand.
    ServerOffers offers;
    offers.straighten = true;
    offers.languages = {"eng", "deu"};
    offers.textFormat = true;
    // Offering text output adds that format as the last row.
    m.setServerOffers(offers);
    EXPECT_EQ(shown(), "111");
    EXPECT_EQ(m.settings().cmb_Format->itemText(m.settings().cmb_Format->count() - 1), "TXT (Plain text)");
    m.settings().cmb_Format->setCurrentIndex(m.settings().cmb_Format->findText("PDF (Portable Document Format)"));
    // The change handler is called directly after PDF is chosen, and with PDF searchable becomes
    // available.
    m.settings().cmb_FormatChange();
    EXPECT_TRUE(m.documents().cb_Searchable->isEnabled());
    EXPECT_FALSE(m.documents().btn_OcrLanguages->isEnabled());
    m.documents().cb_Searchable->click();
    m.documents().cb_Straighten->click();
    // The language button turns on only after the two boxes are ticked.
    ASSERT_TRUE(m.documents().btn_OcrLanguages->isEnabled());
    const QList<QAction*> languages = m.documents().btn_OcrLanguages->menu()->actions();
    ASSERT_EQ(languages.size(), 2);
    // Row 1 is the second offered code, shown with the code in parentheses.
    EXPECT_TRUE(languages[1]->text().endsWith("(deu)")) << languages[1]->text().toStdString();
    // Chosen deu first and then eng, yet the text reads "eng+deu": the order follows the menu, not
    // the clicks.
    languages[1]->trigger();
    languages[0]->trigger();
    EXPECT_EQ(m.documents().btn_OcrLanguages->text(), "eng+deu");
    const ScanChoices chosen = m.readChoices();
    EXPECT_TRUE(chosen.straighten && chosen.searchable);
    EXPECT_EQ(chosen.ocrLanguages, "eng+deu");

    // The next server offers nothing: hidden, but the choices are kept for
    // one that does, and across a restart.
    m.setServerOffers({});
    EXPECT_EQ(shown(), "000");
    EXPECT_EQ(m.readChoices().ocrLanguages, "eng+deu");
    restart();
    // After the restart the shell holds a new main window, so it is fetched again instead of
    // through m.
    EXPECT_EQ(shell->main().readChoices().ocrLanguages, "eng+deu");
    EXPECT_TRUE(shell->main().readChoices().straighten);
}

TEST_F(MainWindow, WindowSizesAndStatusPanels)
{
    start();
    Tfrm_Main& main = shell->main();
    // The client area below the menu bar, status line included: the
    // settings, the preview beside them and the received pages below.
    EXPECT_EQ(main.width(), 820);
    EXPECT_EQ(main.height() - main.menuBar()->height(), 560);
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(main.minimumSize(), main.maximumSize()) << "the main window is not of fixed size";
    EXPECT_EQ(main.statusLine().StatusPanel0->width(), 420);
    // At least 50 pixels, and as wide as a page number needs (see WholeTexts).
    EXPECT_GE(main.statusLine().StatusPanel1->width(), 50);
    // Both status panels must be visible, not merely present.
    EXPECT_TRUE(main.statusLine().StatusPanel0->isVisible());
    EXPECT_TRUE(main.statusLine().StatusPanel1->isVisible());

    Tfrm_AddServer& addServer = shell->addServer();
    // Shown before measuring, so the size checked is the one the dialog takes on screen.
    addServer.show();
    EXPECT_EQ(addServer.size(), QSize(545, 292));
    addServer.close();
    Tfrm_About& about = shell->about();
    about.show();
    EXPECT_EQ(about.size(), QSize(371, 289));
    about.close();
}

TEST_F(MainWindow, StatusTextIsGreenOrRedForErrors)
{
    start();
    Tfrm_Main& main = shell->main();
    // A repeated word gives more glyph pixels to count.
    main.ShowStatus("Ready Ready Ready", false);
    // grab renders the panel into a pixmap, which is read as an image pixel by pixel.
    QImage image = main.statusLine().StatusPanel0->grab().toImage();
    EXPECT_GT(textPixels(image, false), 10);
    // Normal text must have no pure red pixels, and below an error must have none of the green, so
    // the colour switches rather than mixes.
    EXPECT_EQ(textPixels(image, true), 0);

    main.ShowStatus("Host not found", true);
    image = main.statusLine().StatusPanel0->grab().toImage();
    EXPECT_GT(textPixels(image, true), 10);
    EXPECT_EQ(textPixels(image, false), 0);
    // statusText and statusIsError report the last ShowStatus call.
    EXPECT_EQ(main.statusText(), "Host not found");
    EXPECT_TRUE(main.statusIsError());
}

TEST_F(MainWindow, TextsFromTheNetworkAreShownAsTheyAre)
{
    start();
    Tfrm_Main& main = shell->main();
    // Tags in text from the network must not be rendered: the tooltip is parsed as HTML, and its
    // plain text must equal the string as given, which means the tags were escaped.
    const QString text = "Receiving scanner's list from server <b>x</b>:<img src=y>...";
    main.ShowStatus(text, false);
    QTextDocument tip;
    tip.setHtml(main.statusLine().StatusPanel0->toolTip());
    EXPECT_EQ(tip.toPlainText(), text);

    // A real box, not the test's answering handler.
    MessageBoxes::setHandler({});
    MessageBoxes::setHeadlessAnswers(false);
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        format = box->textFormat();
        shown = box->text();
        box->done(QMessageBox::Ok);
    });
    MessageBoxes::show(&main, QMessageBox::Critical, "Error", "'<b>90x0</b>' is not a valid port number");
    // Headless answers are switched back on for the tests that follow.
    MessageBoxes::setHeadlessAnswers(true);
    // Plain text format shows the tags literally instead of as markup.
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, "'<b>90x0</b>' is not a valid port number");
}

}  // namespace

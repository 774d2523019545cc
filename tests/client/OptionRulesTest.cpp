// The rules between the scan options, as a table of user actions and the
// states they leave; running the last rule again must change nothing.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSettings>

#include <vector>

#include "client/panels/DocumentsPanel.h"
#include "client/panels/SettingsPanel.h"
#include "client/panels/UpDownEdit.h"
#include "client/window/Unitmain.h"
#include "tests/client/ClientFixture.h"

namespace {

// Each value names one user action; perform carries it out on the widgets, and runRule calls the
// handler that answers it. Duplex and SkipBlank have no handler in runRule, so for them the re-run
// check at the end of a case cannot find a change.
enum class Act { Multiple, MultiFile, OneFile, Adf, Duplex, SkipBlank, Timer, BlackWhite, Gray, Jpeg, Gif, Tiff };

// Qt emits activated only when a user picks an item, not on setCurrentIndex, so the signal is
// emitted by hand here to reach whatever is connected to the user's choice.
void choose(QComboBox* box, int position)
{
    box->setCurrentIndex(position);
    emit box->activated(position);
}

// Looking the item up by its text keeps a case valid if the list order changes. A text that is not
// in the list fails the assertion, which returns from this helper only, so choose is never called
// with -1.
void chooseText(QComboBox* box, const QString& text)
{
    const int position = box->findText(text);
    ASSERT_GE(position, 0) << text.toStdString();
    choose(box, position);
}

// What the user does.
void perform(Tfrm_Main& m, Act act)
{
    // click() toggles a checkable button and emits clicked, as a user's click would, so connected
    // handlers run exactly as they do in use.
    DocumentsPanel& d = m.documents();
    SettingsPanel& t = m.settings();
    switch (act) {
        case Act::Multiple: d.cb_Multiple->click(); break;
        case Act::MultiFile: d.rb_MultiFile->click(); break;
        case Act::OneFile: d.rb_OneFile->click(); break;
        case Act::Adf: d.cb_Adf->click(); break;
        case Act::Duplex: d.cb_Duplex->click(); break;
        case Act::SkipBlank: d.cb_SkipBlank->click(); break;
        case Act::Timer: t.cb_UseTimer->click(); break;
        case Act::BlackWhite: choose(t.cmb_ColorMode, 0); break;
        case Act::Gray: choose(t.cmb_ColorMode, 1); break;
        case Act::Jpeg: chooseText(t.cmb_Format, "JPG (JPEG)"); break;
        case Act::Gif: chooseText(t.cmb_Format, "GIF (Graphic Interchange Format)"); break;
        case Act::Tiff: chooseText(t.cmb_Format, "TIFF (Tag Image File Format)"); break;
    }
}

// The rule that answers it.
void runRule(Tfrm_Main& m, Act act)
{
    // The handler is called directly, with no click, so the widgets keep their state and only the
    // rule itself can change anything. BlackWhite and Gray share the colour-mode handler, and the
    // three formats share the format handler.
    switch (act) {
        case Act::Multiple: m.documents().cb_MultipleClick(); break;
        case Act::MultiFile: m.documents().rb_MultiFileClick(); break;
        case Act::OneFile: m.documents().rb_OneFileClick(); break;
        case Act::Adf: m.documents().cb_AdfClick(); break;
        case Act::Timer: m.settings().cb_UseTimerClick(); break;
        case Act::BlackWhite:
        case Act::Gray: m.settings().cmb_ColorModeChange(); break;
        case Act::Jpeg:
        case Act::Gif:
        case Act::Tiff: m.settings().cmb_FormatChange(); break;
        case Act::Duplex:
        case Act::SkipBlank: break;
    }
}

// A snapshot of the option widgets, compared field by field with the defaulted operator==. checked
// and usable hold space-joined names in the fixed order of the lists in stateOf, so each expected
// string in the table must list its names in that order.
struct State {
    QString checked;  // the checked options
    QString usable;   // the option controls a user can operate
    // -1 is the QComboBox value for no current item; stateOf always overwrites it.
    int color = -1;
    QStringList formats;
    QString format;
    QStringList tiff;
    QString tiffChoice;

    bool operator==(const State&) const = default;
};

State stateOf(Tfrm_Main& m)
{
    DocumentsPanel& d = m.documents();
    SettingsPanel& t = m.settings();
    State s;
    // The order here fixes the order of names in checked and usable, for example "Multiple
    // MultiFile Adf".
    const std::vector<std::pair<const char*, QAbstractButton*>> buttons{
        {"Multiple", d.cb_Multiple}, {"MultiFile", d.rb_MultiFile}, {"OneFile", d.rb_OneFile}, {"Adf", d.cb_Adf},
        {"Duplex", d.cb_Duplex},     {"SkipBlank", d.cb_SkipBlank}, {"Timer", t.cb_UseTimer}};
    QStringList checked, usable;
    for (const auto& [name, button] : buttons) {
        if (button->isChecked()) checked << name;
        if (button->isEnabled()) usable << name;
    }
    // These widgets only add to usable, never to checked, and they come after every button. That
    // is why the timer case expects "... Adf Timer Delay Quantity ...".
    const std::vector<std::pair<const char*, QWidget*>> fields{{"Delay", t.edt_Delay},
                                                               {"Quantity", t.edt_Quantity},
                                                               {"DelayLabel", t.lbl_Delay},
                                                               {"QuantityLabel", t.lbl_Quantity},
                                                               {"Quality", t.edt_Compression},
                                                               {"QualityLabel", t.lbl_Compression},
                                                               {"TIFF", t.cmb_TIFF}};
    for (const auto& [name, field] : fields)
        if (field->isEnabled()) usable << name;
    s.checked = checked.join(' ');
    s.usable = usable.join(' ');
    // The colour is stored as an index. perform picks 0 for BlackWhite and 1 for Gray, and the
    // first start expects 1.
    s.color = t.cmb_ColorMode->currentIndex();
    for (int i = 0; i < t.cmb_Format->count(); ++i) s.formats << t.cmb_Format->itemText(i);
    s.format = t.cmb_Format->currentText();
    for (int i = 0; i < t.cmb_TIFF->count(); ++i) s.tiff << t.cmb_TIFF->itemText(i);
    s.tiffChoice = t.cmb_TIFF->currentText();
    return s;
}

// The six-entry list has JPG at position 2 and TIFF at position 5. The two-entry list shown for
// one multipage file has PDF at 0 and TIFF at 1.
const QStringList kSix{
    "BMP (Windows Bitmap)",           "GIF (Graphic Interchange Format)", "JPG (JPEG)",
    "PDF (Portable Document Format)", "PNG (Portable Network Graphics)",  "TIFF (Tag Image File Format)"};
const QStringList kTwo{"PDF (Portable Document Format)", "TIFF (Tag Image File Format)"};
// The compressions expected in cmb_TIFF. The black-and-white list keeps the first three entries
// and replaces JPEG DCT with three CCITT entries.
const QStringList kTiffColor{"No compression", "Generic RLE", "LZW compression", "JPEG DCT"};
const QStringList kTiffBlackWhite{"No compression",    "Generic RLE",       "LZW compression",
                                  "CCITT Huffman RLE", "CCITT Group 3 fax", "CCITT Group 4 fax"};

// The expected values mirror State except tiffChoice, which the table leaves unchecked. The rerun
// comparison still covers it.
struct Case {
    const char* name;
    std::vector<Act> acts;
    const char* checked;
    const char* usable;
    int color;
    QStringList formats;
    const char* format;
    QStringList tiff;
};

class OptionRules : public ClientTest {};

TEST_F(OptionRules, ActionsAndResultingStates)
{
    // Two cases show the position rule. After Multiple and OneFile the list shrinks to kTwo; the
    // JPG index 2 is out of range there, so PDF at 0 is chosen. Choosing TIFF there leaves index
    // 1; MultiFile then restores kSix and keeps index 1, which is GIF.
    const Case cases[] = {
        {"first start", {}, "MultiFile", "Multiple Quality QualityLabel", 1, kSix, "JPG (JPEG)", kTiffColor},
        {"multiple documents",
         {Act::Multiple},
         "Multiple MultiFile",
         "Multiple MultiFile OneFile Adf Timer Quality QualityLabel",
         1,
         kSix,
         "JPG (JPEG)",
         kTiffColor},
        {"one multipage file: JPG at position 2 falls back to PDF",
         {Act::Multiple, Act::OneFile},
         "Multiple OneFile",
         "Multiple MultiFile OneFile Adf Timer Quality QualityLabel",
         1,
         kTwo,
         "PDF (Portable Document Format)",
         kTiffColor},
        {"one file, then one file per image keeps position 1",
         {Act::Multiple, Act::OneFile, Act::Tiff, Act::MultiFile},
         "Multiple MultiFile",
         "Multiple MultiFile OneFile Adf Timer",
         1,
         kSix,
         "GIF (Graphic Interchange Format)",
         kTiffColor},
        {"feeder",
         {Act::Multiple, Act::Adf},
         "Multiple MultiFile Adf",
         "Multiple MultiFile OneFile Adf Duplex SkipBlank Quality QualityLabel",
         1,
         kSix,
         "JPG (JPEG)",
         kTiffColor},
        {"feeder off clears both sides and blank skipping",
         {Act::Multiple, Act::Adf, Act::Duplex, Act::SkipBlank, Act::Adf},
         "Multiple MultiFile",
         "Multiple MultiFile OneFile Adf Timer Quality QualityLabel",
         1,
         kSix,
         "JPG (JPEG)",
         kTiffColor},
        {"timer",
         {Act::Multiple, Act::Timer},
         "Multiple MultiFile Timer",
         "Multiple MultiFile OneFile Adf Timer Delay Quantity DelayLabel QuantityLabel Quality QualityLabel",
         1,
         kSix,
         "JPG (JPEG)",
         kTiffColor},
        {"feeder turns the timer off",
         {Act::Multiple, Act::Timer, Act::Adf},
         "Multiple MultiFile Adf",
         "Multiple MultiFile OneFile Adf Duplex SkipBlank Quality QualityLabel",
         1,
         kSix,
         "JPG (JPEG)",
         kTiffColor},
        {"single documents clear feeder and both sides",
         {Act::Multiple, Act::Adf, Act::Duplex, Act::Multiple},
         "MultiFile",
         "Multiple Quality QualityLabel",
         1,
         kSix,
         "JPG (JPEG)",
         kTiffColor},
        {"single documents clear the timer",
         {Act::Multiple, Act::Timer, Act::Multiple},
         "MultiFile",
         "Multiple Quality QualityLabel",
         1,
         kSix,
         "JPG (JPEG)",
         kTiffColor},
        {"black and white turns JPG into PNG",
         {Act::BlackWhite},
         "MultiFile",
         "Multiple",
         0,
         kSix,
         "PNG (Portable Network Graphics)",
         kTiffBlackWhite},
        {"JPG in black and white turns to gray",
         {Act::BlackWhite, Act::Jpeg},
         "MultiFile",
         "Multiple Quality QualityLabel",
         1,
         kSix,
         "JPG (JPEG)",
         kTiffColor},
        {"TIFF offers its compressions",
         {Act::Tiff},
         "MultiFile",
         "Multiple QualityLabel TIFF",
         1,
         kSix,
         "TIFF (Tag Image File Format)",
         kTiffColor},
        {"TIFF in black and white",
         {Act::Tiff, Act::BlackWhite},
         "MultiFile",
         "Multiple QualityLabel TIFF",
         0,
         kSix,
         "TIFF (Tag Image File Format)",
         kTiffBlackWhite},
        {"GIF has no quality",
         {Act::Gif, Act::Gray},
         "MultiFile",
         "Multiple",
         1,
         kSix,
         "GIF (Graphic Interchange Format)",
         kTiffColor},
    };

    // Each case restarts the client with the stored settings cleared, so no case depends on what
    // an earlier case left behind.
    for (const Case& c : cases) {
        // Adds the case name to every failure reported in this loop body.
        SCOPED_TRACE(c.name);
        stop();
        QSettings("Brightfen", "Lanternquill").clear();
        start();
        Tfrm_Main& main = shell->main();
        for (Act act : c.acts) perform(main, act);
        const State state = stateOf(main);
        EXPECT_EQ(state.checked, c.checked);
        EXPECT_EQ(state.usable, c.usable);
        EXPECT_EQ(state.color, c.color);
        EXPECT_EQ(state.formats, c.formats);
        EXPECT_EQ(state.format, c.format);
        EXPECT_EQ(state.tiff, c.tiff);
        // The first-start case has no actions and so no rule to run again.
        if (!c.acts.empty()) {
            // Only the rule for the last action is run again. The whole snapshot is compared,
            // tiffChoice included.
            runRule(main, c.acts.back());
            EXPECT_TRUE(stateOf(main) == state) << "the last rule changed the state when run again";
        }
    }
}

// Index -1 means no current item. Rebuilding the list must keep it that way and still fill in all
// six entries of the single-documents list.
TEST_F(OptionRules, NoFormatSelectedStaysUnselected)
{
    start();
    Tfrm_Main& main = shell->main();
    main.settings().cmb_Format->setCurrentIndex(-1);
    main.RebuildFormatList();
    EXPECT_EQ(main.settings().cmb_Format->currentIndex(), -1);
    EXPECT_EQ(main.settings().cmb_Format->count(), 6);
}

// Plain text is a format of its own, chosen only by the user: rebuilding the
// list from every list to every other keeps each image format where the lists
// without plain text keep it, with or without a server that offers text, and
// a plain-text choice stays until a server is known not to offer it.
TEST_F(OptionRules, PlainTextIsNeverChosenForTheUser)
{
    start();
    Tfrm_Main& m = shell->main();
    DocumentsPanel& d = m.documents();
    QComboBox* format = m.settings().cmb_Format;
    const QString kText = "TXT (Plain text)";
    // Three kinds of offers. text is learnt and offers plain text; none is learnt and offers
    // nothing; a default ServerOffers, used below for "offers not learnt", has learnt unset.
    ServerOffers text;
    text.languages = {"eng"};
    text.textFormat = true;
    text.learnt = true;
    ServerOffers none;
    none.learnt = true;
    // Each list shape is set by the Multiple box and the radio buttons, together with the image
    // formats it is expected to show.
    struct List {
        const char* name;
        bool multiple, oneFile;
        const QStringList& images;
    };
    const List lists[] = {{"single documents", false, false, kSix},
                          {"one file per image", true, false, kSix},
                          {"one multipage file", true, true, kTwo}};
    // Multiple is clicked only when its state differs, because click toggles it. Clicking a radio
    // button that is already checked leaves it checked, so the radio click needs no such check.
    const auto show = [&](const List& list) {
        if (d.cb_Multiple->isChecked() != list.multiple) d.cb_Multiple->click();
        if (list.multiple) (list.oneFile ? d.rb_OneFile : d.rb_MultiFile)->click();
    };
    const std::pair<const char*, const ServerOffers*> servers[] = {
        {"offers not learnt", nullptr}, {"no offers", &none}, {"text offered", &text}};
    for (const auto& [serverName, offers] : servers) {
        m.setServerOffers(offers ? *offers : ServerOffers{});
        for (const List& from : lists) {
            for (const List& to : lists) {
                show(from);
                // count is read while from is shown, so the items cover that list together with
                // any plain-text entry the server adds.
                const int count = format->count();
                for (int item = 0; item < count; ++item) {
                    SCOPED_TRACE(std::string(serverName) + ": " + from.name + " to " + to.name + ", item " +
                                 std::to_string(item));
                    // Shown again because the previous item left the to list on screen.
                    show(from);
                    choose(format, item);
                    const QString chosen = format->currentText();
                    show(to);
                    QString expected;
                    // A plain-text choice must survive the switch. Otherwise the same index is
                    // expected in the target list, or index 0 if it is out of range. For example,
                    // item 4 (PNG) in one file per image, switched to one multipage file, gives
                    // PDF because 4 is not below 2.
                    if (chosen == kText)
                        expected = kText;
                    else
                        expected = to.images.value(item < to.images.size() ? item : 0);
                    // Compared as std::string so that a failure prints the two texts readably.
                    EXPECT_EQ(format->currentText().toStdString(), expected.toStdString());
                }
            }
        }
    }

    // A plain-text choice stays while the next server is not yet asked, stays
    // when it offers text, and gives way to the first format when it does
    // not.
    m.setServerOffers(text);
    show(lists[2]);
    chooseText(format, kText);
    // An empty ServerOffers stands for offers not yet learnt.
    m.setServerOffers({});
    EXPECT_EQ(format->currentText(), kText);
    // The choices read from the window report the plain-text position itself.
    EXPECT_EQ(m.readChoices().format, ChoiceRules::kTextPosition);
    m.setServerOffers(text);
    EXPECT_EQ(format->currentText(), kText);
    m.setServerOffers(none);
    // PDF is the first entry of the one-multipage-file list still on screen.
    EXPECT_EQ(format->currentText(), "PDF (Portable Document Format)");
}

}  // namespace

// Binding a control to its part of the choices: one row makes the control,
// reads it, applies it with the states its rule gives, and translates it; a
// panel's new row is all the window needs to read, apply and retranslate it.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>

#include "client/panels/ChoicePanel.h"
#include "client/panels/DocumentsPanel.h"
#include "client/window/Unitmain.h"
#include "tests/client/ClientFixture.h"

namespace {

using U = ChoiceRules::Usable;

ChoiceBindings::State stateOf(const ScanChoices& c, const ServerOffers& offers = {})
{
    return {c, offers, ChoiceRules::usable(c, offers)};
}

class ChoiceBinding : public ClientTest {};

TEST_F(ChoiceBinding, EachKindReadsBackWhatItApplied)
{
    ChoicePanel panel(nullptr);
    ChoiceBindings& b = panel.bindings();
    b.check(&panel, "multiple", &ScanChoices::multiple, {});
    b.radio(&panel, "files", &ScanChoices::oneFile, false, {});
    b.radio(&panel, "file", &ScanChoices::oneFile, true, {});
    b.number(&panel, "delay", &ScanChoices::delay, 0, 100, 1, 0, {});
    b.path(&panel, "folder", &ScanChoices::folder, {});
    b.items(&panel, "colour", &ScanChoices::colorMode,
            {"main.cmb_ColorMode.item0", "main.cmb_ColorMode.item1", "main.cmb_ColorMode.item2"}, {});
    b.list(&panel, "format", &ScanChoices::format,
           [](const ChoiceBindings::State& s) { return ChoiceRules::formats(s.choices, s.offers); },
           ChoiceRules::allFormats(), {});
    b.editable(&panel, "resolution", &ScanChoices::resolution, ChoiceRules::resolutions(), {});
    QComboBox* server = b.position(&panel, "server", &ScanChoices::server, {});

    // Two values that differ in every bound field; the list of formats
    // follows the file choice (two formats for one multipage file).
    ScanChoices one;
    one.multiple = true;
    one.oneFile = true;
    one.delay = "7";
    one.folder = "/tmp/scans";
    one.colorMode = 2;
    one.format = 1;
    one.resolution = "300";
    ScanChoices other;
    other.delay = "12";
    other.colorMode = 0;
    other.format = 4;
    other.resolution = "123";  // typed, not in the list
    for (const ScanChoices& c : {one, other, ScanChoices{}, one}) {
        panel.apply(stateOf(c));
        ScanChoices read;
        panel.read(read);
        EXPECT_EQ(read, c) << c.resolution.toStdString();
    }

    // The window fills and selects a position choice itself: applying a
    // value leaves it, reading takes what it shows.
    server->addItems({"first", "second"});
    server->setCurrentIndex(1);
    panel.apply(stateOf(ScanChoices{}));
    ScanChoices read;
    panel.read(read);
    EXPECT_EQ(read.server, 1);
}

TEST_F(ChoiceBinding, EnabledAndShownFollowTheirRule)
{
    ChoicePanel panel(nullptr);
    ChoiceBindings& b = panel.bindings();
    QCheckBox* duplex = b.check(&panel, "duplex", &ScanChoices::duplex, {}, &U::duplex);
    QCheckBox* straighten = b.check(&panel, "straighten", &ScanChoices::straighten, {}, nullptr, &U::straightenShown);
    // Applied at once, with the defaults: both sides belong to the feeder,
    // and no server offers straightening.
    EXPECT_FALSE(duplex->isEnabled());
    EXPECT_TRUE(straighten->isHidden());

    ScanChoices feeder;
    feeder.multiple = true;
    feeder.adf = true;
    ServerOffers offers;
    offers.straighten = true;
    panel.apply(stateOf(feeder, offers));
    EXPECT_TRUE(duplex->isEnabled());
    EXPECT_FALSE(straighten->isHidden());
    panel.apply(stateOf(ScanChoices{}));
    EXPECT_FALSE(duplex->isEnabled());
    EXPECT_TRUE(straighten->isHidden());
}

// What a new option takes in the window: one row in its panel. Here a
// test-only second control for an existing field, with its caption's id and
// its rule's flag; nothing in Tfrm_Main knows it.
TEST_F(ChoiceBinding, AnOptionIsOneRowInItsPanel)
{
    start();
    Tfrm_Main& main = shell->main();
    DocumentsPanel& documents = main.documents();
    QCheckBox* option = documents.bindings().check(documents.gb_Documents, "cb_TestOption", &ScanChoices::skipBlank,
                                                   {"main.cb_SkipBlank.caption"}, &U::skipBlank);
    EXPECT_EQ(main.findChild<QCheckBox*>("cb_TestOption"), option);
    EXPECT_EQ(option->text(), "Skip blank pages");
    // Made with the state the window shows: single documents, no feeder.
    EXPECT_FALSE(option->isEnabled());

    ScanChoices c = main.readChoices();
    c.multiple = true;
    c.adf = true;
    c.skipBlank = true;
    main.applyChoices(c);
    EXPECT_TRUE(option->isChecked());
    EXPECT_TRUE(option->isEnabled());
    // The rows are read in order, so the user's change of the new one is
    // what the window reads.
    option->click();
    EXPECT_FALSE(main.readChoices().skipBlank);

    translations->setLanguageNumber(4);
    QCoreApplication::processEvents();
    EXPECT_EQ(option->text(), qtTrId("main.cb_SkipBlank.caption"));
    EXPECT_NE(option->text(), "Skip blank pages");
}

}  // namespace

// Presets from the window: adding with both questions, deleting, and applying
// all fourteen steps, the stored server's scanner list included.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>

#include "client/panels/DocumentsPanel.h"
#include "client/panels/PresetsPanel.h"
#include "client/panels/ServerPanel.h"
#include "client/panels/SettingsPanel.h"
#include "client/panels/UpDownEdit.h"
#include "client/settings/PresetSettings.h"
#include "client/window/MessageBoxes.h"
#include "client/window/Unitmain.h"
#include "tests/client/ClientFixture.h"
#include "tests/client/FakeServer.h"

namespace {

// The text dialog is replaced by a handler that records each question and answers with typed and
// confirmed. answer is set to Yes before each test, and tests switch it to No to decline.
class PresetsWindow : public ClientTest {
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        MessageBoxes::setTextHandler([this](QWidget*, const QString& title, const QString& label, const QString& text) {
            asked.push_back({title, label, text});
            return std::make_pair(typed, confirmed);
        });
        answer = QMessageBox::Yes;
    }
    void TearDown() override
    {
        // An empty handler is installed again so that later tests do not reach this fixture's
        // members.
        MessageBoxes::setTextHandler({});
        ClientTest::TearDown();
    }

    // The name the dialog returns is typed, passed back through the handler installed in SetUp.
    void add(Tfrm_Main& main, const QString& name)
    {
        typed = name;
        main.presets().sbtn_AddPresetClick();
    }
    // setCurrentIndex does not call the preset handler, so it is called directly before waiting
    // for idle. A failed wait returns from this helper only.
    void choose(Tfrm_Main& main, int n)
    {
        main.presets().cmb_Presets->setCurrentIndex(n);
        main.presets().cmb_PresetsSelect();
        ASSERT_TRUE(waitIdle());
    }
    static QStringList items(QComboBox* box)
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
        return texts;
    }

    struct Asked {
        QString title, label, text;
    };
    std::vector<Asked> asked;
    QString typed;
    // false stands for a cancelled name dialog.
    bool confirmed = true;
};

TEST_F(PresetsWindow, AddWithItsQuestionsAndDeleteWithItsQuestion)
{
    start();
    Tfrm_Main& main = shell->main();
    add(main, "A");
    // Adding asks twice: a yes/no box first, then the name dialog with "New preset" filled in.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Adding preset");
    EXPECT_EQ(boxes[0].text, "Do you want to add preset with current settings?");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Preset name");
    EXPECT_EQ(asked[0].label, "Type the most appropriate name for this preset");
    EXPECT_EQ(asked[0].text, "New preset");
    // The new one is listed last and nothing is selected.
    EXPECT_EQ(items(main.presets().cmb_Presets), QStringList({"A"}));
    EXPECT_EQ(main.presets().cmb_Presets->currentIndex(), -1);

    // A cancelled name dialog stores the name it offered; an empty one
    // stores nothing; No stores nothing.
    confirmed = false;
    add(main, "ignored");
    confirmed = true;
    boxes.clear();
    add(main, "");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Preset must have name");
    EXPECT_EQ(boxes[1].title, "Adding preset");
    answer = QMessageBox::No;
    add(main, "never");
    EXPECT_EQ(items(main.presets().cmb_Presets), QStringList({"A", "New preset"}));

    // Deleting: nothing without a selection; the question names the preset.
    boxes.clear();
    // With no preset selected, deleting asks nothing and removes nothing.
    main.presets().sbtn_DelPresetClick();
    EXPECT_TRUE(boxes.empty());
    main.presets().cmb_Presets->setCurrentIndex(0);
    answer = QMessageBox::No;
    main.presets().sbtn_DelPresetClick();
    EXPECT_EQ(items(main.presets().cmb_Presets), QStringList({"A", "New preset"}));
    answer = QMessageBox::Yes;
    main.presets().sbtn_DelPresetClick();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].title, "Deleting preset");
    EXPECT_EQ(boxes[1].text, "Do you want to delete \"A\" preset?");
    EXPECT_EQ(items(main.presets().cmb_Presets), QStringList({"New preset"}));
    EXPECT_EQ(main.presets().cmb_Presets->currentIndex(), -1);
}

TEST_F(PresetsWindow, ApplyingRestoresEverySettingAndListsTheStoredServer)
{
    // Each fake server lists its scanners. The second has three, so scanner index 2 is "Z".
    FakeServer first({0, 3, {"Scanner A", "Scanner B"}});
    FakeServer second({0, 4, {"X", "Y", "Z"}});
    storeServers({{"127.0.0.1", QString::number(first.port())}, {"127.0.0.1", QString::number(second.port())}});
    start();
    ASSERT_TRUE(waitIdle());
    Tfrm_Main& main = shell->main();

    // Second server, its third scanner, multiple documents with one file per
    // image, TIFF (position 5) with LZW, a typed resolution, the timer.
    main.servers().cmb_Server->setCurrentIndex(1);
    main.servers().cmb_ServerSelect();
    ASSERT_TRUE(waitIdle());
    main.servers().cmb_Scanner->setCurrentIndex(2);
    main.settings().cmb_Resolution->setEditText("350");
    main.settings().cmb_ColorMode->setCurrentIndex(2);
    main.settings().cmb_ColorModeChange();
    main.documents().cb_Multiple->setChecked(true);
    main.documents().rb_MultiFile->setChecked(true);
    // With multiple documents and one file per image the list has six entries, so position 5 is
    // TIFF. cmb_TIFF index 2 is "LZW compression" in the colour list.
    main.settings().cmb_Format->setCurrentIndex(5);
    main.settings().cmb_FormatChange();
    main.settings().cmb_TIFF->setCurrentIndex(2);
    main.settings().edt_Compression->setText("55");
    main.settings().cb_UseTimer->setChecked(true);
    main.settings().edt_Delay->setText("7");
    main.settings().edt_Quantity->setText("9");
    main.settings().edt_Folder->setText("/scans/c");
    add(main, "C");

    // Everything else, then the preset.
    main.servers().cmb_Server->setCurrentIndex(0);
    main.servers().cmb_ServerSelect();
    ASSERT_TRUE(waitIdle());
    main.documents().cb_Multiple->setChecked(true);
    main.documents().rb_OneFile->setChecked(true);
    main.documents().cb_Adf->setChecked(true);
    main.settings().cmb_Resolution->setCurrentIndex(0);
    main.settings().cmb_ColorMode->setCurrentIndex(0);
    main.settings().cmb_ColorModeChange();
    main.settings().edt_Folder->setText("/elsewhere");
    // Applying must open exactly one new session with the stored server to fetch its scanner list.
    const int sessionsBefore = second.sessions();
    choose(main, 0);

    EXPECT_EQ(second.sessions(), sessionsBefore + 1) << "no scanner list from the stored server";
    EXPECT_EQ(main.servers().cmb_Server->currentIndex(), 1);
    EXPECT_EQ(main.servers().cmb_Scanner->currentText(), "Z");
    EXPECT_EQ(main.settings().cmb_Resolution->currentText(), "350");
    EXPECT_EQ(main.settings().cmb_ColorMode->currentIndex(), 2);
    EXPECT_TRUE(main.documents().cb_Multiple->isChecked());
    EXPECT_TRUE(main.documents().rb_MultiFile->isChecked());
    EXPECT_FALSE(main.documents().cb_Adf->isChecked());
    EXPECT_EQ(main.settings().cmb_Format->currentText(), "TIFF (Tag Image File Format)");
    EXPECT_EQ(main.settings().cmb_TIFF->currentText(), "LZW compression");
    EXPECT_EQ(main.settings().edt_Compression->text(), "55");
    EXPECT_TRUE(main.settings().cb_UseTimer->isChecked());
    EXPECT_TRUE(main.settings().edt_Delay->isEnabled());
    EXPECT_EQ(main.settings().edt_Delay->text(), "7");
    EXPECT_EQ(main.settings().edt_Quantity->text(), "9");
    EXPECT_EQ(main.settings().edt_Folder->text(), "/scans/c");
    // Applying also stores the selected server and scanner positions.
    QSettings settings("Brightfen", "Lanternquill");
    EXPECT_EQ(settings.value("RecentServer").toInt(), 1);
    EXPECT_EQ(settings.value("LastScanner").toInt(), 2);
}

TEST_F(PresetsWindow, WhatCannotBeAppliedIsSkippedAndTheRestApplied)
{
    FakeServer server({0, 3, {"Scanner A", "Scanner B"}});
    storeServers({{"127.0.0.1", QString::number(server.port())}});
    {
        // A preset written by hand: a colour mode that is no number, a
        // format position outside the list, no Quantity at all.
        QSettings s("Brightfen", "Lanternquill");
        s.beginGroup("Presets");
        // Colour mode "red" is no number, format 17 is outside the list, and Quantity0 is absent.
        // Preset 1 gets only a name and a folder.
        const QMap<QString, QString> values{{"Name0", "hand"},
                                            {"Server0", "0"},
                                            {"Scanner0", "1"},
                                            {"Resolution0", "600"},
                                            {"ColorMode0", "red"},
                                            {"Format0", "17"},
                                            {"TIFFCompression0", "0"},
                                            {"JPEGCompression0", "90"},
                                            {"Multiple0", "0"},
                                            {"OneFile0", "0"},
                                            {"ADF0", "0"},
                                            {"Duplex0", "0"},
                                            {"SkipBlank0", "0"},
                                            {"Folder0", "/hand"},
                                            {"Timer0", "0"},
                                            {"Delay0", "3"}};
        for (auto it = values.begin(); it != values.end(); ++it) s.setValue(it.key(), it.value());
        s.setValue("Name1", "no server");
        s.setValue("Folder1", "/never");
    }
    start();
    ASSERT_TRUE(waitIdle());
    Tfrm_Main& main = shell->main();
    EXPECT_EQ(items(main.presets().cmb_Presets), QStringList({"hand", "no server"}));
    // The colour and the typed quantity are noted beforehand, to show that skipped values leave
    // those widgets as they were.
    const int colour = main.settings().cmb_ColorMode->currentIndex();
    main.settings().edt_Quantity->setText("4");
    choose(main, 0);
    EXPECT_EQ(main.settings().cmb_ColorMode->currentIndex(), colour);
    // The out-of-range format leaves no format selected. Scanner1 picks "Scanner B".
    EXPECT_EQ(main.settings().cmb_Format->currentIndex(), -1);
    EXPECT_EQ(main.settings().cmb_Resolution->currentText(), "600");
    EXPECT_EQ(main.servers().cmb_Scanner->currentText(), "Scanner B");
    EXPECT_EQ(main.settings().edt_Folder->text(), "/hand");
    EXPECT_EQ(main.settings().edt_Delay->text(), "3");
    EXPECT_EQ(main.settings().edt_Quantity->text(), "4");
    // Each skipped value gets its own log line, tab-indented and ending in CRLF.
    EXPECT_TRUE(clientLog().contains("\tPreset value ColorMode0 skipped: missing or not of its type\r\n"));
    EXPECT_TRUE(clientLog().contains("\tPreset value Quantity0 skipped: missing or not of its type\r\n"));

    // Without a Server value nothing is applied.
    choose(main, 1);
    EXPECT_EQ(main.settings().edt_Folder->text(), "/hand");
}

}  // namespace

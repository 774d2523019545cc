// Interface languages: switching at run time, the fallback, and keeping the
// choice across a restart.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QXmlStreamReader>

#include "client/panels/SettingsPanel.h"
#include "client/window/MainMenu.h"
#include "client/window/Unitabout.h"
#include "client/window/Unitaddserver.h"
#include "client/window/Unitmain.h"
#include "client/window/Unitprocess.h"
#include "tests/client/ClientFixture.h"
#include "tests/client/FakeServer.h"

namespace {

// Every text a user can see in a window, keyed by the object and property.
void collectTexts(QWidget* window, QMap<QString, QString>& texts)
{
    // Keys take the window's object name as prefix, so texts of several windows share one map
    // without clashing; the window's own caption is stored as "title".
    const QString prefix = window->objectName() + "/";
    texts[prefix + "title"] = window->windowTitle();
    // The window itself is in the list so that its own tooltip is read too.
    QList<QObject*> objects{window};
    for (QObject* child : window->findChildren<QObject*>()) objects << child;
    for (QObject* object : objects) {
        const QString key = prefix + object->objectName();
        // A ".hint" key is stored only for a non-empty tooltip, so a missing key means no hint.
        if (auto* widget = qobject_cast<QWidget*>(object); widget && !widget->toolTip().isEmpty())
            texts[key + ".hint"] = widget->toolTip();
        if (auto* button = qobject_cast<QAbstractButton*>(object)) texts[key] = button->text();
        if (auto* label = qobject_cast<QLabel*>(object)) texts[key] = label->text();
        if (auto* group = qobject_cast<QGroupBox*>(object)) texts[key] = group->title();
        if (auto* menu = qobject_cast<QMenu*>(object)) texts[key] = menu->title();
        if (auto* box = qobject_cast<QComboBox*>(object)) {
            // One key per row, e.g. "Tfrm_Main/cmb_ColorMode.1" for the second row, the same form
            // shownAt makes from "item1".
            for (int i = 0; i < box->count(); ++i) texts[key + "." + QString::number(i)] = box->itemText(i);
        }
        if (auto* action = qobject_cast<QAction*>(object)) {
            texts[key] = action->text();
            texts[key + ".tip"] = action->toolTip();
            texts[key + ".status"] = action->statusTip();
        }
    }
}

// The ids of the English table.
QStringList tableIds()
{
    // The directory comes from a macro joined to the literal. EXPECT_TRUE rather than ASSERT, so a
    // failed open returns an empty list and the caller's ASSERT_GT then fails.
    QFile file(LANTERNQUILL_CLIENT_TS_DIR "/lanternquill_en.ts");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList ids;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"message")
            ids << xml.attributes().value("id").toString();
    }
    return ids;
}

// Where a row of a window's table shows: "<window>/<object>" for a caption,
// with ".hint" for a hint and ".<n>" for list item n; empty for rows that code
// fetches itself (messages, standard dialogs, the folder picker).
QString shownAt(const QString& id)
{
    static const QMap<QString, QString> windows{
        {"main", "Tfrm_Main"}, {"addserver", "Tfrm_AddServer"}, {"about", "Tfrm_About"}, {"process", "Tfrm_Process"}};
    const QStringList parts = id.split('.');
    // Only three-part ids of a known window map: "main.btn_Go.caption" gives "Tfrm_Main/btn_Go",
    // while a two-part id such as "main.IDS_15" gives an empty key.
    if (parts.size() != 3 || !windows.contains(parts[0])) return {};
    const QString window = windows.value(parts[0]);
    const QString& object = parts[1];
    const QString& what = parts[2];
    if (object == "siBrowseForFolder") return {};
    // When the object is the window itself the caption is its title: "about.Tfrm_About.caption"
    // gives "Tfrm_About/title".
    if (what == "caption") return window + "/" + (object == window ? QString("title") : object);
    if (what == "hint") return window + "/" + object + ".hint";
    // The word "item" is cut off, so "main.cmb_ColorMode.item1" gives "Tfrm_Main/cmb_ColorMode.1".
    if (what.startsWith("item")) return window + "/" + object + "." + what.mid(4);
    return {};
}

QAction* languageAction(Tfrm_Main& main, const QString& name)
{
    // Matched by the shown text; nullptr when no action carries it.
    for (QAction* action : main.menus().languageActions)
        if (action->text() == name) return action;
    return nullptr;
}

class Languages : public ClientTest {
protected:
    QMap<QString, QString> allTexts()
    {
        // The dialogs made when first opened are children of the main window
        // once they exist: make them before its texts are read.
        shell->addServer();
        shell->about();
        QMap<QString, QString> texts;
        // The order of the windows does not matter, since every key carries its window's prefix.
        collectTexts(&shell->main(), texts);
        collectTexts(&shell->addServer(), texts);
        collectTexts(&shell->about(), texts);
        collectTexts(&shell->process(), texts);
        return texts;
    }

    void choose(const QString& name)
    {
        QAction* action = languageAction(shell->main(), name);
        // A fatal assertion in this helper leaves only choose; the calling test keeps running.
        ASSERT_NE(action, nullptr);
        action->trigger();
        // Delivers the language change to the windows before their texts are read.
        QCoreApplication::processEvents();
    }
};

TEST_F(Languages, RussianScanButtonAndReady)
{
    FakeServer server({0, 3, {"Scanner A", "Scanner B"}});
    storeServers({{"127.0.0.1", QString::number(server.port())}});
    // Stored before start so the window opens in that language; the test expects 2 to give
    // Russian.
    QSettings("Brightfen", "Lanternquill").setValue("Language", 2);
    start();
    ASSERT_TRUE(waitIdle());
    QCoreApplication::processEvents();
    Tfrm_Main& main = shell->main();
    EXPECT_EQ(main.btn_Go->text(), QString::fromUtf8("Сканировать"));
    EXPECT_EQ(main.statusText(), QString::fromUtf8("Ожидание"));
    EXPECT_FALSE(main.statusIsError());
    // The title and the format names are not translated.
    EXPECT_EQ(main.windowTitle(), "Lanternquill Standard Client");
    EXPECT_EQ(main.settings().cmb_Format->itemText(2), "JPG (JPEG)");
}

TEST_F(Languages, GermanAndBackRestoresEveryText)
{
    start();
    // The English baseline, taken before any switch.
    const QMap<QString, QString> english = allTexts();
    ASSERT_EQ(english.value("Tfrm_Main/btn_Go"), "Scan");

    choose("German");
    const QMap<QString, QString> german = allTexts();
    EXPECT_EQ(german.value("Tfrm_Main/btn_Go"), "Scannen");
    // Compared with the table's lookup rather than a literal, so any German wording passes as long
    // as it reaches the control.
    EXPECT_EQ(german.value("Tfrm_Main/cmb_ColorMode.1"), qtTrId("main.cmb_ColorMode.item1"));
    EXPECT_NE(german.value("Tfrm_AddServer/title"), english.value("Tfrm_AddServer/title"));
    EXPECT_NE(german.value("Tfrm_Process/Button1"), english.value("Tfrm_Process/Button1"));
    EXPECT_NE(german.value("Tfrm_About/lbl_Desc"), english.value("Tfrm_About/lbl_Desc"));
    // Format and compression names, the caption and the product name stay.
    for (const QString& key : english.keys()) {
        // Hints are left out here; only the listed captions and names must stay the same.
        if (key.endsWith(".hint")) continue;
        if (key.startsWith("Tfrm_Main/cmb_Format.") || key.startsWith("Tfrm_Main/cmb_TIFF.") ||
            key.startsWith("Tfrm_Main/cmb_Resolution.") || key == "Tfrm_Main/title" ||
            key == "Tfrm_About/lbl_AppName" || key == "Tfrm_Main/mnu_Language") {
            EXPECT_EQ(german.value(key), english.value(key)) << key.toStdString();
        }
    }
    EXPECT_TRUE(languageAction(shell->main(), "German")->isChecked());

    choose("English");
    const QMap<QString, QString> back = allTexts();
    for (const QString& key : english.keys()) EXPECT_EQ(back.value(key), english.value(key)) << key.toStdString();
    // Equal sizes catch texts that appear only after switching back.
    EXPECT_EQ(back.size(), english.size());
}

TEST_F(Languages, EveryCaptionHintAndListRowReachesItsControlInEveryLanguage)
{
    start();
    const QStringList ids = tableIds();
    // Guards against an empty id list, which a failed read of the table would give.
    ASSERT_GT(ids.size(), 100);
    // The exit hint is split into its two parts.
    const QString exitHint = "main.FileExit1.hint";
    for (const QString& language : QStringList{"Russian", "Italian", "German", "Spanish", "English"}) {
        SCOPED_TRACE(language.toStdString());
        choose(language);
        const QMap<QString, QString> texts = allTexts();
        int checked = 0;
        for (const QString& id : ids) {
            // qtTrId looks the id up in the active language's table.
            const QString expected = qtTrId(id.toLatin1().constData());
            if (id == exitHint) {
                // The text holds tip and status joined by '|': "Exit|Quits the application" gives
                // "Exit" from field 0 and "Quits the application" from field 1 onward.
                EXPECT_EQ(texts.value("Tfrm_Main/FileExit1.tip"), expected.section('|', 0, 0));
                EXPECT_EQ(texts.value("Tfrm_Main/FileExit1.status"), expected.section('|', 1));
                continue;
            }
            const QString key = shownAt(id);
            // Rows with no control of their own are skipped and not counted.
            if (key.isEmpty()) continue;
            ++checked;
            ASSERT_TRUE(texts.contains(key)) << id.toStdString() << " is shown nowhere";
            EXPECT_EQ(texts.value(key), expected) << id.toStdString();
        }
        // More than 50 checked rows per language, so a broken mapping cannot pass by skipping
        // nearly everything.
        EXPECT_GT(checked, 50);
    }
}

TEST_F(Languages, TheFolderPickerSpeaksTheActiveLanguage)
{
    start();
    choose("German");
    Tfrm_Main& main = shell->main();
    const QString before = main.settings().edt_Folder->text();
    QString caption, title;
    // The picker is modal and spd_SelectFolderClick blocks until it closes, so this zero-delay
    // timer runs inside its event loop to read the texts and cancel it.
    QTimer::singleShot(0, [&] {
        auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        caption = picker->windowTitle();
        title = picker->labelText(QFileDialog::LookIn);
        picker->reject();
    });
    main.settings().spd_SelectFolderClick();
    EXPECT_EQ(caption, QString::fromUtf8("Zielordner"));
    EXPECT_EQ(title, QString::fromUtf8("Wählen Sie einen Ordner aus"));
    // Cancelling the picker must leave the folder field as it was.
    EXPECT_EQ(main.settings().edt_Folder->text(), before) << "a cancelled picker changed the folder";
}

TEST_F(Languages, TheChoiceIsKeptAcrossARestartWithoutACheckMark)
{
    start();
    choose("German");
    // The language must survive the restart: number 4, German captions, and yet no language action
    // checked.
    restart();
    QCoreApplication::processEvents();
    Tfrm_Main& main = shell->main();
    EXPECT_EQ(translations->languageNumber(), 4);
    EXPECT_EQ(main.btn_Go->text(), "Scannen");
    for (QAction* action : main.menus().languageActions)
        EXPECT_FALSE(action->isChecked()) << action->text().toStdString();
}

TEST_F(Languages, OnlyTheFiveNamesAreAccepted)
{
    EXPECT_FALSE(translations->setLanguage("Klingon"));
    // Names outside the five and the number 6 are refused, and the language stays at number 1.
    EXPECT_FALSE(translations->setLanguageNumber(6));
    EXPECT_EQ(translations->languageNumber(), 1);
    EXPECT_TRUE(translations->setLanguage("Spanish"));
    EXPECT_EQ(translations->languageNumber(), 5);
    // The active table changes at once: the same id now yields Spanish text.
    EXPECT_EQ(qtTrId("main.IDS_15"), "Listo");
    // Qt's own standard buttons follow.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancelar");
    // english gives the English text even while another language is active.
    EXPECT_EQ(translations->english("main.IDS_15"), "Ready");
}

}  // namespace

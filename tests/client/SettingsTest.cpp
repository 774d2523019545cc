// Saving and restoring the main window's settings.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSettings>

#include <sys/stat.h>

#include <initializer_list>
#include <utility>

#include "client/panels/DocumentsPanel.h"
#include "client/panels/ServerPanel.h"
#include "client/panels/SettingsPanel.h"
#include "client/panels/UpDownEdit.h"
#include "client/window/MainMenu.h"
#include "client/window/Unitmain.h"
#include "tests/client/ClientFixture.h"

namespace {

// Stores main-key values before a start.
void store(std::initializer_list<std::pair<const char*, QVariant>> values)
{
    // Uses the same organisation and application pair that the tests read back after a restart, so
    // these values land in the key the window loads at start.
    QSettings settings("Brightfen", "Lanternquill");
    for (const auto& [name, value] : values) settings.setValue(name, value);
}

class Settings : public ClientTest {};

TEST_F(Settings, FirstStartDefaults)
{
    // Nothing is stored in the key, so everything below shows the first-start state.
    start();
    Tfrm_Main& main = shell->main();
    EXPECT_EQ(main.windowTitle(), "Lanternquill Standard Client");
    EXPECT_EQ(main.settings().cmb_ColorMode->currentText(), "Gray");
    EXPECT_EQ(main.settings().cmb_Resolution->currentText(), "100");
    EXPECT_EQ(main.settings().cmb_Format->count(), 6);
    // The single-document list has six formats, with JPG at position 2.
    EXPECT_EQ(main.settings().cmb_Format->currentIndex(), 2);
    EXPECT_EQ(main.settings().cmb_Format->currentText(), "JPG (JPEG)");
    EXPECT_EQ(main.settings().edt_Compression->text(), "75");
    EXPECT_TRUE(main.settings().edt_Compression->isEnabled());
    // JPG enables the quality field and disables the TIFF compression choice.
    EXPECT_FALSE(main.settings().cmb_TIFF->isEnabled());
    EXPECT_EQ(main.settings().edt_Delay->text(), "0");
    EXPECT_EQ(main.settings().edt_Quantity->text(), "0");
    EXPECT_EQ(QDir::fromNativeSeparators(main.settings().edt_Folder->text()), QDir::homePath() + "/Desktop");
    // With no servers stored, the status line shows this prompt as an error.
    EXPECT_EQ(main.statusText(), "Please add at least one server scanner plugged to");
    EXPECT_TRUE(main.statusIsError());
    EXPECT_EQ(main.servers().cmb_Server->count(), 0);

    QStringList languages;
    // On a first start no language entry is checked.
    for (QAction* action : main.menus().mnu_Language->actions()) {
        languages << action->text();
        EXPECT_FALSE(action->isChecked());
    }
    EXPECT_EQ(languages, QStringList({"English", "Russian", "Italian", "German", "Spanish"}));

    // The data folder exists and the log begins with the start-up lines.
    const QString log = clientLog();
    // The log starts with three CRLF-and-space lines, then a line holding the computer entry.
    EXPECT_TRUE(log.startsWith("\r\n \r\n \r\n")) << log.left(40).toStdString();
    EXPECT_TRUE(log.contains("\tComputer:  "));
}

// The multipage one-file choices are saved on close, but the next start returns to single
// documents, where the stored format 1 shows as GIF.
TEST_F(Settings, SavedMultipageTiffComesBackAsSingleDocumentsWithGif)
{
    start();
    Tfrm_Main& main = shell->main();
    main.documents().cb_Multiple->click();
    main.documents().rb_OneFile->click();
    main.settings().cmb_Format->setCurrentIndex(1);
    main.settings().cmb_FormatChange();
    main.settings().cmb_ColorMode->setCurrentIndex(2);
    main.settings().cmb_ColorModeChange();
    main.settings().cmb_TIFF->setCurrentIndex(3);
    main.settings().edt_Folder->setText("/srv/scans");
    // "350" is not in the list, which is why the saved resolution below is -1.
    main.settings().cmb_Resolution->setEditText("350");
    restart();

    QSettings settings("Brightfen", "Lanternquill");
    // Check boxes are stored as the string "1", not as booleans.
    EXPECT_EQ(settings.value("Multiple").toString(), "1");
    EXPECT_EQ(settings.value("SingleFile").toString(), "1");
    EXPECT_EQ(settings.value("Format").toInt(), 1);
    EXPECT_EQ(settings.value("Resolution").toInt(), -1);
    EXPECT_EQ(settings.value("ActivePreset").toInt(), -1);

    Tfrm_Main& again = shell->main();
    EXPECT_FALSE(again.documents().cb_Multiple->isChecked());
    EXPECT_EQ(again.settings().cmb_Format->currentText(), "GIF (Graphic Interchange Format)");
    EXPECT_EQ(again.settings().cmb_ColorMode->currentIndex(), 2);
    EXPECT_EQ(again.settings().cmb_TIFF->currentIndex(), 3);
    EXPECT_EQ(again.settings().edt_Folder->text(), "/srv/scans");
    // After loading, the folder field's cursor sits at the start of the text.
    EXPECT_EQ(again.settings().edt_Folder->cursorPosition(), 0);
    // A typed resolution cannot be kept in the main key.
    EXPECT_EQ(again.settings().cmb_Resolution->currentText(), "");
}

TEST_F(Settings, TimerValuesComeBack)
{
    start();
    Tfrm_Main& main = shell->main();
    main.documents().cb_Multiple->click();
    main.settings().cb_UseTimer->click();
    main.settings().edt_Delay->setText("5");
    main.settings().edt_Quantity->setText("12");
    // Delay and Quantity are saved from multipage timer mode; the restart drops back to single
    // documents but keeps these values.
    restart();
    // The start leaves single documents, but the values stay in their fields.
    Tfrm_Main& again = shell->main();
    EXPECT_FALSE(again.settings().cb_UseTimer->isChecked());
    EXPECT_EQ(again.settings().edt_Delay->text(), "5");
    EXPECT_EQ(again.settings().edt_Quantity->text(), "12");
}

// Compares inode numbers to tell a rewritten settings file from an untouched one.
TEST_F(Settings, AClosingThatChangedNothingWritesNoFileAndAChangeIsStillSaved)
{
    start();
    restart();
    const QString file = QSettings("Brightfen", "Lanternquill").fileName();
    ASSERT_TRUE(QFileInfo::exists(file));
    // Saved files replace the old one by a rename: a new inode.
    const auto inode = [](const QString& path) {
        struct stat st {};
        // A missing file gives inode 0.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
    };
    const ino_t first = inode(file);
    restart();
    // The same inode means the unchanged close wrote nothing.
    EXPECT_EQ(inode(file), first);

    shell->main().settings().edt_Folder->setText("/scans/elsewhere");
    restart();
    EXPECT_NE(inode(file), first);
    EXPECT_EQ(shell->main().settings().edt_Folder->text(), "/scans/elsewhere");
}

// Saving writes fields in order and stops at the first value that is not a number. Multiple and
// Timer come before Delay, so they are written, while Delay and every field after it keep the
// values stored beforehand.
TEST_F(Settings, SavingStopsAtANonNumericDelay)
{
    // These are stored first so the test can tell keys that were rewritten from keys left alone.
    store({{"Delay", 7}, {"Quantity", 8}, {"ColorMode", 2}, {"Folder", "/before"}});
    start();
    Tfrm_Main& main = shell->main();
    main.documents().cb_Multiple->click();
    main.settings().cb_UseTimer->click();
    main.settings().edt_Delay->setText("abc");
    main.settings().edt_Quantity->setText("3");
    main.settings().cmb_ColorMode->setCurrentIndex(0);
    main.settings().edt_Folder->setText("/after");
    main.close();

    QSettings settings("Brightfen", "Lanternquill");
    EXPECT_EQ(settings.value("Multiple").toString(), "1");
    EXPECT_EQ(settings.value("Timer").toString(), "1");
    EXPECT_EQ(settings.value("Delay").toInt(), 7);
    EXPECT_EQ(settings.value("Quantity").toInt(), 8);
    EXPECT_EQ(settings.value("ColorMode").toInt(), 2);
    EXPECT_EQ(settings.value("Folder").toString(), "/before");
    // Language comes after Delay and was never stored, so it stays absent.
    EXPECT_FALSE(settings.contains("Language"));
}

TEST_F(Settings, SavingStopsAtTheFirstFieldThatIsNotANumber)
{
    struct Case {
        const char* field;
        QStringList written;  // the values before the bad one
    };
    // The save order the test expects: every key before the bad field must be present and every
    // key from it on absent.
    const QStringList order{
        "Multiple",   "SingleFile", "ADF",    "Duplex", "SkipBlank", "Timer",       "Delay",           "Quantity",
        "Resolution", "ColorMode",  "Folder", "Format", "Language",  "Compression", "TIFFCompression", "ActivePreset"};
    for (const char* field : {"Delay", "Quantity", "Compression"}) {
        SCOPED_TRACE(field);
        // Each round stops the window, clears the key and starts again, so only whether a key is
        // present shows how far saving got.
        stop();
        QSettings("Brightfen", "Lanternquill").clear();
        start();
        Tfrm_Main& main = shell->main();
        main.settings().edt_Delay->setText("1");
        main.settings().edt_Quantity->setText("2");
        main.settings().edt_Compression->setText("3");
        UpDownEdit* bad = QString(field) == "Delay"      ? main.settings().edt_Delay
                          : QString(field) == "Quantity" ? main.settings().edt_Quantity
                                                         : main.settings().edt_Compression;
        // "4x" is not a number, so saving ends at this field.
        bad->setText("4x");
        main.close();
        const QStringList keys = QSettings("Brightfen", "Lanternquill").allKeys();
        for (const QString& name : order) {
            // For Compression, at position 13, Language at 12 must be present and TIFFCompression
            // at 14 absent.
            const bool before = order.indexOf(name) < order.indexOf(field);
            EXPECT_EQ(keys.contains(name), before) << name.toStdString();
        }
    }
}

// ADF is read without first checking that it exists, so its absence ends loading, and the later
// Resolution and Folder are never applied.
TEST_F(Settings, LoadingStopsWhereAValueReadWithoutTestIsMissing)
{
    store({
        {"Multiple", 1},
        {"SingleFile", 1},
        // ADF is missing: loading ends there.
        {"Resolution", 4},
        {"Folder", "/stored"},
    });
    start();
    Tfrm_Main& main = shell->main();
    // The one-file choice was applied and survives the start in single documents.
    EXPECT_TRUE(main.documents().rb_OneFile->isChecked());
    EXPECT_FALSE(main.documents().cb_Multiple->isChecked());
    // The stored Resolution 4 was never reached, so 100 stays selected.
    EXPECT_EQ(main.settings().cmb_Resolution->currentText(), "100");
    // The folder stays empty instead of taking the Desktop default of a first start.
    EXPECT_EQ(main.settings().edt_Folder->text(), "");
}

// Language is read before Compression, so language 4 is applied, and then "high" ends loading
// before ColorMode and TIFFCompression.
TEST_F(Settings, LoadingStopsAtABadQualityAfterTheLanguage)
{
    store({{"Language", 4}, {"Compression", "high"}, {"ColorMode", 2}, {"TIFFCompression", 3}});
    start();
    Tfrm_Main& main = shell->main();
    EXPECT_EQ(translations->languageNumber(), 4);
    EXPECT_EQ(main.settings().edt_Compression->text(), "75");
    EXPECT_EQ(main.settings().cmb_TIFF->currentIndex(), 0);
}

// Resolution 4 is applied and shows as "300"; "abc" ends loading, so Folder and Format are never
// set.
TEST_F(Settings, LoadingStopsAtTheFirstBadValue)
{
    store({{"Resolution", 4}, {"ColorMode", "abc"}, {"Folder", "/stored"}, {"Format", 0}});
    start();
    Tfrm_Main& main = shell->main();
    EXPECT_EQ(main.settings().cmb_Resolution->currentText(), "300");
    EXPECT_EQ(main.settings().cmb_ColorMode->currentText(), "Gray");
    EXPECT_EQ(main.settings().edt_Folder->text(), "");
    EXPECT_EQ(main.settings().cmb_Format->currentIndex(), -1);
}

// Out-of-range positions leave both boxes with no selection, and language 9 leaves language number
// 1.
TEST_F(Settings, PositionsOutsideTheirListsSelectNothing)
{
    store({{"ColorMode", 7}, {"Format", 9}, {"Language", 9}});
    start();
    Tfrm_Main& main = shell->main();
    EXPECT_EQ(main.settings().cmb_ColorMode->currentIndex(), -1);
    EXPECT_EQ(main.settings().cmb_Format->currentIndex(), -1);
    EXPECT_EQ(translations->languageNumber(), 1);
}

// Stored format positions mean what they meant in the lists without plain
// text; plain text is stored as 6 whichever list showed it, and comes back
// once the server says it offers it.
TEST_F(Settings, StoredFormatsKeepTheirMeaning)
{
    // Offers from a server that can produce plain text.
    ServerOffers text;
    text.languages = {"eng"};
    text.textFormat = true;
    text.learnt = true;
    // These options open the multipage one-file mode, whose format list differs from the
    // single-document one.
    const QStringList feederOneFile{"/adf", "/onefile=1"};

    // The values read without an existence test are all there.
    store({{"Multiple", 1}, {"SingleFile", 1}, {"ADF", 1}, {"Duplex", 0}, {"SkipBlank", 0}, {"Format", 1}});
    start(feederOneFile);
    QComboBox* format = shell->main().settings().cmb_Format;
    // In the multipage list stored 1 means TIFF, while in the single-document list it means GIF.
    EXPECT_EQ(format->currentText(), "TIFF (Tag Image File Format)");

    // Beyond the multipage list: nothing chosen, and no server turns it into
    // plain text.
    stop();
    // Only Format is rewritten, and the keys stored earlier stay. Stored 2 lies beyond the
    // two-item multipage list.
    store({{"Format", 2}});
    start(feederOneFile);
    format = shell->main().settings().cmb_Format;
    shell->main().setServerOffers(text);
    EXPECT_EQ(format->currentIndex(), -1);

    // Plain text chosen in the multipage list is kept as 6, waits for the
    // offers after a start and shows in whichever list is in force.
    format->setCurrentIndex(format->findText("TXT (Plain text)"));
    shell->main().settings().cmb_FormatChange();
    restart(feederOneFile);
    // Plain text is saved as 6 whichever list it was chosen from.
    EXPECT_EQ(QSettings("Brightfen", "Lanternquill").value("Format").toInt(), 6);
    shell->main().setServerOffers(text);
    EXPECT_EQ(shell->main().settings().cmb_Format->currentText(), "TXT (Plain text)");
    // Starting without options brings back the single-document list, where plain text sits at
    // position 6.
    restart();
    shell->main().setServerOffers(text);
    EXPECT_EQ(shell->main().settings().cmb_Format->currentText(), "TXT (Plain text)");
    EXPECT_EQ(shell->main().settings().cmb_Format->currentIndex(), 6);
}

}  // namespace

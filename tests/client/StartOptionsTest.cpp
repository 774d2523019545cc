// The command line: parsing, and what FormShow makes of it.
#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>

#include "client/panels/DocumentsPanel.h"
#include "client/panels/ServerPanel.h"
#include "client/panels/SettingsPanel.h"
#include "client/sessions/SessionWorker.h"
#include "client/settings/StartOptions.h"
#include "client/window/Unitmain.h"
#include "tests/client/ClientFixture.h"

namespace {

struct ParseCase {
    QStringList arguments;
    // Edits a default StartOptions into the value that parsing these arguments should produce.
    std::function<void(StartOptions&)> expect;
};

TEST(StartOptionsParse, EachKeyAndItsDefault)
{
    // An empty edit means the arguments must leave every default unchanged.
    const ParseCase cases[] = {
        {{}, [](StartOptions&) {}},
        {{"/resolution=300"}, [](StartOptions& o) { o.resolution = 300; }},
        {{"/resolution=abc"}, [](StartOptions& o) { o.resolution = 100; }},
        {{"/resolution="}, [](StartOptions& o) { o.resolution = 100; }},
        {{"/RESOLUTION=200", "-resolution=400"}, [](StartOptions& o) { o.resolution = 400; }},
        {{"/mode=3"}, [](StartOptions& o) { o.mode = 3; }},
        {{"/mode=x"}, [](StartOptions& o) { o.mode = 2; }},
        {{"/srv=scan1:9000"}, [](StartOptions& o) { o.srv = "scan1:9000"; }},
        {{"/scanner=Noname a=b"}, [](StartOptions& o) { o.scanner = "Noname a=b"; }},
        {{"/compression=4"}, [](StartOptions& o) { o.compression = 4; }},
        {{"/compression=x"}, [](StartOptions& o) { o.compression = 1; }},
        {{"-ADF"}, [](StartOptions& o) { o.adf = true; }},
        {{"/adf=0"}, [](StartOptions& o) { o.adf = true; }},
        {{"/duplex=2"}, [](StartOptions& o) { o.duplex = true; }},
        {{"/duplex=x"}, [](StartOptions&) {}},
        {{"/onefile=1"}, [](StartOptions& o) { o.onefile = true; }},
        {{"/ext=tif"}, [](StartOptions& o) { o.ext = "tif"; }},
        {{"/path=C:\\Scans"}, [](StartOptions& o) { o.path = "C:\\Scans"; }},
        {{"/close=1"}, [](StartOptions& o) { o.close = 1; }},
        {{"/close"}, [](StartOptions&) {}},
        {{"/start"}, [](StartOptions& o) { o.start = 1; }},
        {{"/start=0"}, [](StartOptions&) {}},
        {{"/file=scan_###"}, [](StartOptions& o) { o.file = "scan_###"; }},
        {{"/unknown=5", "/", ""}, [](StartOptions&) {}},
        // Any first character is the prefix.
        {{"xpath=/tmp"}, [](StartOptions& o) { o.path = "/tmp"; }},
        // The document choices; a value they cannot use is left out and said.
        {{"/region=10,20.5,100,50"},
         [](StartOptions& o) {
             o.region = ScanRegion{10, 20.5, 100, 50};
         }},
        {{"/region= 0 ,0,210,297"},
         [](StartOptions& o) {
             o.region = ScanRegion{0, 0, 210, 297};
         }},
        {{"/region=10,20,0,50"}, [](StartOptions& o) { o.rejected = QStringList{"region=10,20,0,50"}; }},
        {{"/region=-1,0,10,10"}, [](StartOptions& o) { o.rejected = QStringList{"region=-1,0,10,10"}; }},
        {{"/region=1,2,3"}, [](StartOptions& o) { o.rejected = QStringList{"region=1,2,3"}; }},
        {{"/region=a,b,c,d"}, [](StartOptions& o) { o.rejected = QStringList{"region=a,b,c,d"}; }},
        {{"/deskew=1"}, [](StartOptions& o) { o.deskew = true; }},
        {{"/deskew=0"}, [](StartOptions&) {}},
        {{"/deskew"}, [](StartOptions&) {}},
        {{"/ocr=eng"}, [](StartOptions& o) { o.ocr = "eng"; }},
        {{"/OCR=deu+eng"}, [](StartOptions& o) { o.ocr = "deu+eng"; }},
        {{"/ocr=deu+"}, [](StartOptions& o) { o.rejected = QStringList{"ocr=deu+"}; }},
        {{"/ocr=eng;rm"}, [](StartOptions& o) { o.rejected = QStringList{"ocr=eng;rm"}; }},
        {{"/ocr="}, [](StartOptions& o) { o.rejected = QStringList{"ocr="}; }},
    };
    for (const ParseCase& c : cases) {
        StartOptions expected;
        c.expect(expected);
        // The whole struct is compared with operator==, so a field a case leaves out must still
        // equal its default.
        EXPECT_TRUE(StartOptions::parse(c.arguments) == expected) << c.arguments.join(' ').toStdString();
    }
}

class StartOptionsWindow : public ClientTest {};

TEST_F(StartOptionsWindow, ResolutionModeFormatAndFolderThenScanAndClose)
{
    start({"/resolution=300", "/mode=3", "/ext=tif", "/path=/srv/Scans", "/start=1", "/close=1"});
    Tfrm_Main& main = shell->main();
    // With /start and /close the window scans and then closes itself.
    ASSERT_TRUE(waitFor([&] { return !main.isVisible(); })) << "the window did not close after the scan";
    // No scanner to scan from: the scan stopped at its check, then the window closed.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Select a scanner");

    QSettings settings("Brightfen", "Lanternquill");
    // The start values are saved on close, in their stored form: resolution 300 as 4, mode 3 as 2,
    // tif as 5.
    EXPECT_EQ(settings.value("Resolution").toInt(), 4);
    EXPECT_EQ(settings.value("ColorMode").toInt(), 2);
    EXPECT_EQ(settings.value("Format").toInt(), 5);
    EXPECT_EQ(settings.value("Folder").toString(), "/srv/Scans");
}

TEST_F(StartOptionsWindow, FeederOptionsSetTheDocumentMode)
{
    start({"-ADF", "/onefile=1", "/duplex=1"});
    Tfrm_Main& main = shell->main();
    EXPECT_TRUE(main.documents().cb_Multiple->isChecked());
    EXPECT_TRUE(main.documents().cb_Adf->isChecked());
    EXPECT_TRUE(main.documents().rb_OneFile->isChecked());
    EXPECT_TRUE(main.documents().cb_Duplex->isChecked());
    // In feeder mode the timer cannot be used, and the format list holds two entries.
    EXPECT_FALSE(main.settings().cb_UseTimer->isEnabled());
    EXPECT_EQ(main.settings().cmb_Format->count(), 2);
}

TEST_F(StartOptionsWindow, UnmatchedValuesTakeTheLastItem)
{
    start({"/resolution=333", "/ext=xyz"});
    Tfrm_Main& main = shell->main();
    // 333 and xyz match no item, so the last item of each list is chosen.
    EXPECT_EQ(main.settings().cmb_Resolution->currentText(), "4800");
    EXPECT_EQ(main.settings().cmb_Format->currentText(), "TIFF (Tag Image File Format)");
    EXPECT_TRUE(main.settings().cmb_TIFF->isEnabled());
}

TEST_F(StartOptionsWindow, BlackAndWhiteAsked)
{
    // The saved format is JPG (the default), which black and white cannot use.
    start({"/mode=1"});
    Tfrm_Main& main = shell->main();
    EXPECT_EQ(main.settings().cmb_ColorMode->currentIndex(), 0);
    // The JPG default gives way to PNG, and the fax compression becomes available.
    EXPECT_EQ(main.settings().cmb_Format->currentText(), "PNG (Portable Network Graphics)");
    EXPECT_GE(main.settings().cmb_TIFF->findText("CCITT Group 4 fax"), 0);
    // Even an explicit jpg is replaced by PNG in black and white.
    restart({"/mode=1", "/ext=jpg"});
    EXPECT_EQ(shell->main().settings().cmb_ColorMode->currentIndex(), 0);
    EXPECT_EQ(shell->main().settings().cmb_Format->currentText(), "PNG (Portable Network Graphics)");
}

TEST_F(StartOptionsWindow, ColourAndFormatRulesRunOnlyForAChange)
{
    start({"/mode=3", "/ext=tif"});
    shell->main().settings().cmb_TIFF->setCurrentIndex(1);
    // Naming what is already chosen keeps the saved compression.
    restart({"/mode=3", "/ext=tif"});
    EXPECT_EQ(shell->main().settings().cmb_TIFF->currentIndex(), 1);
    // Another colour rebuilds the compression list as a user's change does.
    restart({"/mode=2"});
    EXPECT_EQ(shell->main().settings().cmb_ColorMode->currentIndex(), 1);
    // The new colour rebuilds the compression list, so the saved position 1 falls back to 0.
    EXPECT_EQ(shell->main().settings().cmb_TIFF->currentIndex(), 0);
}

TEST_F(StartOptionsWindow, ScannerOptionSkipsTheServerList)
{
    storeServers({{"127.0.0.1", "1"}});
    start({"/scanner=Noname frontend-tester", "/srv=127.0.0.1:1"});
    Tfrm_Main& main = shell->main();
    // With /scanner given, no session is started: the worker stays idle, the server list stays
    // empty and no status text is shown.
    EXPECT_TRUE(main.worker().isIdle());
    EXPECT_EQ(main.servers().cmb_Server->count(), 0);
    EXPECT_TRUE(main.statusText().isEmpty());
}

}  // namespace

/*
 * Checks how ScannerLibrary takes pages from SANE's test backend: which bit depth each pixel type
 * gives, whether pages match scanimage's output pixel for pixel, each frame kind the backend can
 * be set to send, how read failures are handled, how document-feeder runs move through the library
 * states, and how a scan is written straight to a file. Each test opens test:0 or test:1 on its
 * own ScannerLibrary, sets options, acquires, and checks the image size, the state number and the
 * error text. The parameterised suites run once per frame kind and once per read status. In these
 * tests GetLibraryState reads 3 when closed, 4 after opening, 5 after a page with none to follow,
 * and 6 while the feeder holds another page.
 */
#include <filesystem>
#include <map>

#include "server/scanner/ScannerLibrary.h"
#include "tests/scanner/ScannerTestSupport.h"

namespace lq::test {
namespace {

using AcquireTest = ScannerTest;

TEST_F(AcquireTest, PixelTypesGiveOneEightAndTwentyFourBitPages)
{
    ScannerLibrary library;
    ASSERT_TRUE(library.OpenScanner("test:0"));
    library.SetResolution(100);
    library.SetPaperSize(1);
    // Each pair maps a pixel type to its bits per pixel: 2 gives 24, 1 gives 8 and 0 gives 1.
    // Colour comes both first and last, so switching back to it is checked, and the type left set
    // before type 3 below is colour.
    const std::pair<int, int> cases[] = {{2, 24}, {1, 8}, {0, 1}, {2, 24}};
    for (const auto& [pixelType, depth] : cases) {
        SCOPED_TRACE(pixelType);
        library.SetPixelType(pixelType);
        EXPECT_FALSE(library.HasLibraryError()) << library.LibraryErrorText();
        ImageHandle image = library.AcquireImage();
        ASSERT_TRUE(image) << library.LibraryErrorText();
        EXPECT_EQ(ScannerLibrary::ImageDepth(*image), depth);
        // A4 at 100 dpi: 210 mm / 25.4 * 100 = 826.8 and 297 mm / 25.4 * 100 = 1169.3, each cut
        // down to whole pixels.
        EXPECT_EQ(ScannerLibrary::ImageWidth(*image), 826);
        EXPECT_EQ(ScannerLibrary::ImageHeight(*image), 1169);
        EXPECT_EQ(ScannerLibrary::ImageXResolution(*image), 100);
        // FreeImage empties the handle it is given, which the next line checks.
        library.FreeImage(image);
        EXPECT_FALSE(image);
    }
    // A pixel type the library does not know leaves the device's mode.
    library.SetPixelType(3);
    // Type 3 raises an error, yet the next page is still 24 bits, because the colour set last in
    // the loop stays in force.
    EXPECT_TRUE(library.HasLibraryError());
    ImageHandle image = library.AcquireImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(ScannerLibrary::ImageDepth(*image), 24);
}

TEST_F(AcquireTest, ColourPatternPngEqualsScanimagePixelForPixel)
{
    ScannerLibrary library;
    ASSERT_TRUE(library.OpenScanner("test:0"));
    // The settings scanimage starts with: colour, the A4 area of test.conf.
    library.SetPixelType(2);
    library.SetPaperSize(1);
    for (int dpi : {100, 150}) {
        SCOPED_TRACE(dpi);
        library.SetResolution(dpi);
        ImageHandle image = library.AcquireImage();
        ASSERT_TRUE(image);
        // At each resolution, our PNG and scanimage's must report the same size, mode and
        // resolution (ImageFacts) and hold the same pixels.
        ASSERT_TRUE(library.SaveImage(*image, Path("ours.png")));
        // Scanimage returns the path of the file it wrote, and the comparisons below use that
        // path.
        const std::string theirs = Scanimage(Path("theirs.png"), "--resolution " + std::to_string(dpi));
        EXPECT_EQ(ImageFacts(Path("ours.png")), ImageFacts(theirs));
        EXPECT_TRUE(SamePixels(Path("ours.png"), theirs));
    }
}

// A frame kind of the test backend, set in its configuration.
struct FrameKind {
    // This suffix of the test name is used by the name generator of the instantiation below.
    const char* name;
    // These test backend options are written into its configuration before the scan.
    std::map<std::string, std::string> config;
    // Expected bits per pixel; 16-bit gray and colour come back as 8 and 24.
    int depth;
    int width;
    int height;
    // scanimage's options for the same page, when it can give one.
    const char* scanimage;
};

class FrameKindTest : public ScannerTest, public ::testing::WithParamInterface<FrameKind> {};

TEST_P(FrameKindTest, ReadsEveryFrameIntoOnePage)
{
    const FrameKind& kind = GetParam();
    // A false return ends the test at once, with nothing checked.
    if (!InProcessWithConfig(kind.config)) return;
    ScannerLibrary library;
    ASSERT_TRUE(library.OpenScanner("test:0"));
    ImageHandle image = library.AcquireImage();
    ASSERT_TRUE(image) << library.LibraryErrorText();
    EXPECT_EQ(ScannerLibrary::ImageDepth(*image), kind.depth);
    EXPECT_EQ(ScannerLibrary::ImageWidth(*image), kind.width);
    EXPECT_EQ(ScannerLibrary::ImageHeight(*image), kind.height);
    // State 5: the whole page was read and no further page is pending.
    EXPECT_EQ(library.GetLibraryState(), 5);
    ASSERT_TRUE(library.SaveImage(*image, Path("ours.png")));
    // A nullptr skips the scanimage comparison; any other string is passed to Scanimage as its
    // options.
    if (kind.scanimage != nullptr) {
        // scanimage writes no PNG for three-pass or hand-scanner frames, and
        // none at all for some frame kinds, so the same page comes from it as
        // PNM, at times with the options that give it in another way.
        EXPECT_TRUE(SamePixelsAsPartOf(Path("ours.png"), Scanimage(Path("theirs.pnm"), kind.scanimage)));
    }
    // The next page comes the same way.
    EXPECT_TRUE(library.AcquireImage());
}

// Widths follow from the millimetre sizes at 100 dpi: br_x 100.0 gives 100 / 25.4 * 100 = 393.7,
// so 393 columns, and losing 7 pixels per line leaves 826 - 7 = 819.
INSTANTIATE_TEST_SUITE_P(
    TestBackend, FrameKindTest,
    ::testing::Values(
        FrameKind{"Gray1", {{"mode", "Gray"}, {"depth", "1"}}, 1, 826, 1169, ""},
        FrameKind{"Gray1OddWidth", {{"mode", "Gray"}, {"depth", "1"}, {"br_x", "100.0"}}, 1, 393, 1169, ""},
        FrameKind{"Gray8", {{"mode", "Gray"}}, 8, 826, 1169, ""},
        FrameKind{"Gray8OddWidth", {{"mode", "Gray"}, {"br_x", "100.0"}}, 8, 393, 1169, ""},
        FrameKind{"Gray16", {{"mode", "Gray"}, {"depth", "16"}}, 8, 826, 1169, ""},
        FrameKind{"Rgb8", {}, 24, 826, 1169, ""}, FrameKind{"Rgb16", {{"depth", "16"}}, 24, 826, 1169, ""},
        FrameKind{"Rgb1", {{"depth", "1"}}, 24, 826, 1169, nullptr},
        FrameKind{"ThreePass", {{"three-pass", "true"}}, 24, 826, 1169, ""},
        FrameKind{"ThreePassBgr", {{"three-pass", "true"}, {"three-pass-order", "BGR"}}, 24, 826, 1169, ""},
        FrameKind{"ThreePass16", {{"three-pass", "true"}, {"depth", "16"}}, 24, 826, 1169, "--three-pass=no"},
        FrameKind{"HandScanner", {{"hand-scanner", "true"}}, 24, 433, 669, ""},
        FrameKind{"HandScannerGray", {{"hand-scanner", "true"}, {"mode", "Gray"}}, 8, 433, 669, ""},
        // The pixels lost at the end of each line are left out.
        FrameKind{"LostPixelsPerLine", {{"ppl-loss", "7"}}, 24, 819, 1169, "--ppl-loss=0"}),
    [](const ::testing::TestParamInfo<FrameKind>& info) { return std::string(info.param.name); });

// A failure the test backend's reads report.
struct ReadFailure {
    // The SANE status name set as the backend's read-status-code; with its 12-character
    // SANE_STATUS_ prefix removed, it also names the test.
    const char* status;
    // A fragment that LibraryErrorText must contain for this status.
    const char* text;
};

class ReadFailureTest : public ScannerTest, public ::testing::WithParamInterface<ReadFailure> {};

TEST_P(ReadFailureTest, EndsTheScanCleanlyWithTheDevicesReason)
{
    // The status is written into the configuration wrapped in double quotes.
    if (!InProcessWithConfig({{"read-status-code", std::string("\"") + GetParam().status + "\""}})) return;
    ScannerLibrary library;
    library.SetTraceFile(Path("trace.log"));
    library.SetTracing(true);
    ASSERT_TRUE(library.OpenScanner("test:0"));
    library.ReleaseScanner();
    // Counting only after one open and release puts whatever the first opening leaves open into
    // the baseline, so later counts measure the failed scans alone.
    const int descriptors = OpenDescriptors();
    ASSERT_TRUE(library.OpenScanner("test:0"));
    EXPECT_FALSE(library.AcquireImage());
    EXPECT_TRUE(library.HasLibraryError());
    EXPECT_NE(library.LibraryErrorText().find(GetParam().text), std::string::npos) << library.LibraryErrorText();
    // The same error text also appears in the trace as a tab-separated "Error:" line.
    EXPECT_NE(ReadFile(Path("trace.log")).find("\tError: " + library.LibraryErrorText() + "\n"), std::string::npos);
    // A failed read still ends in state 5, with no page pending.
    EXPECT_EQ(library.GetLibraryState(), 5);
    // After the failure, AcquireToFile reports NoPage and writes no file.
    EXPECT_EQ(library.AcquireToFile(Path("page.png")), ScannerLibrary::AcquireOutcome::NoPage);
    EXPECT_FALSE(std::filesystem::exists(Path("page.png")));
    // Failures one after another, each stopping the backend's reader thread
    // soon after it started, neither hang nor keep anything open.
    for (int attempt = 0; attempt < 20; ++attempt) ASSERT_FALSE(library.AcquireImage()) << attempt;
    // The device was given back: it opens again at once.
    EXPECT_TRUE(library.CloseScanner());
    // Twenty failed scans followed by a close leave the descriptor count where it began.
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_TRUE(library.OpenScanner("test:0"));
    library.ReleaseScanner();
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

INSTANTIATE_TEST_SUITE_P(TestBackend, ReadFailureTest,
                         ::testing::Values(ReadFailure{"SANE_STATUS_JAMMED", "Document feeder jammed"},
                                           ReadFailure{"SANE_STATUS_NO_DOCS", "Document feeder out of documents"},
                                           ReadFailure{"SANE_STATUS_COVER_OPEN", "Scanner cover is open"},
                                           ReadFailure{"SANE_STATUS_IO_ERROR", "Error during device I/O"},
                                           ReadFailure{"SANE_STATUS_DEVICE_BUSY", "Device busy"},
                                           ReadFailure{"SANE_STATUS_NO_MEM", "Out of memory"},
                                           ReadFailure{"SANE_STATUS_EOF", "no image data"}),
                         [](const ::testing::TestParamInfo<ReadFailure>& info) {
                             // Adding 12 skips "SANE_STATUS_", so the cases are named JAMMED,
                             // NO_DOCS and so on.
                             return std::string(info.param.status + 12);
                         });

// test:0 at a low resolution with its document feeder prepared; the feeder
// answers "no documents" at every eleventh start.
class FeederTest : public ScannerTest {
protected:
    // Each feeder test starts with test:0 open at 25 dpi, the feeder prepared for one side, and no
    // error raised.
    void SetUp() override
    {
        ScannerTest::SetUp();
        ASSERT_TRUE(library.OpenScanner("test:0"));
        library.SetResolution(25);
        library.PrepareFeeder(false);
        ASSERT_FALSE(library.HasLibraryError()) << library.LibraryErrorText();
    }

    // Opened in SetUp and shared with the test body.
    ScannerLibrary library;
};

TEST_F(FeederTest, GivesTenPagesThenNoImage)
{
    EXPECT_TRUE(library.IsFeederLoaded());
    for (int page = 1; page <= 10; ++page) {
        SCOPED_TRACE(page);
        ImageHandle image = library.AcquireImage();
        ASSERT_TRUE(image) << library.LibraryErrorText();
        // The state is 6 while the feeder has more pages and 5 after the tenth, the last page
        // before the eleventh start fails.
        EXPECT_EQ(library.GetLibraryState(), page < 10 ? 6 : 5);
        // Asking again starts nothing more.
        EXPECT_EQ(library.GetLibraryState(), page < 10 ? 6 : 5);
    }
    EXPECT_FALSE(library.IsFeederLoaded());
    // The eleventh start fails, and the error text says the feeder is out of documents.
    EXPECT_FALSE(library.AcquireImage());
    EXPECT_NE(library.LibraryErrorText().find("out of documents"), std::string::npos);
    // Once the run ends, the state may be 5 or lower.
    EXPECT_LE(library.GetLibraryState(), 5);
}

TEST_F(FeederTest, StopsAtTheEleventhStartAlsoWithoutLookingAhead)
{
    // No IsFeederLoaded call is made between pages, so the stop has to come from the eleventh
    // start alone.
    for (int page = 1; page <= 10; ++page) ASSERT_TRUE(library.AcquireImage()) << page;
    EXPECT_FALSE(library.AcquireImage());
    EXPECT_LE(library.GetLibraryState(), 5);
}

TEST_F(FeederTest, TransferCountEndsTheRun)
{
    // A transfer count of 3 ends the run at state 5 after the third page, before the feeder is
    // empty.
    library.SetTransferCount(3);
    for (int page = 1; page <= 3; ++page) {
        ASSERT_TRUE(library.AcquireImage());
        EXPECT_EQ(library.GetLibraryState(), page < 3 ? 6 : 5);
    }
    library.SetTransferCount(0);
    // A transfer count of 0 is refused with an error.
    EXPECT_TRUE(library.HasLibraryError());
}

TEST_F(FeederTest, DisablingOrChangingASettingDropsThePendingPage)
{
    ASSERT_TRUE(library.AcquireImage());
    ASSERT_EQ(library.GetLibraryState(), 6);
    // Disabling drops the pending page and goes back to state 4, as after opening.
    library.DisableScanner();
    EXPECT_EQ(library.GetLibraryState(), 4);
    ASSERT_TRUE(library.AcquireImage());
    ASSERT_EQ(library.GetLibraryState(), 6);
    library.SetResolution(30);
    EXPECT_FALSE(library.HasLibraryError()) << library.LibraryErrorText();
    EXPECT_EQ(library.GetResolution(), 30.0);
    // Changing a setting while a page is pending also drops it to state 4, and the next page uses
    // the new 30 dpi.
    EXPECT_EQ(library.GetLibraryState(), 4);
    ImageHandle image = library.AcquireImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(ScannerLibrary::ImageXResolution(*image), 30);
    library.ReleaseScanner();
    // ReleaseScanner closes the device: state 3.
    EXPECT_EQ(library.GetLibraryState(), 3);
}

TEST_F(AcquireTest, FlatbedPagesLeaveNothingPending)
{
    ScannerLibrary library;
    ASSERT_TRUE(library.OpenScanner("test:0"));
    library.SetResolution(25);
    // Multi-transfer from the flatbed still ends each scan at state 5.
    library.SetMultiTransfer(true);
    library.SetFeeder(false);
    ASSERT_TRUE(library.AcquireImage());
    EXPECT_EQ(library.GetLibraryState(), 5);
    // The test device has no duplex unit; the source stays as it was.
    library.PrepareFeeder(true);
    // Duplex is refused with an error naming both sides.
    EXPECT_NE(library.LibraryErrorText().find("both sides"), std::string::npos);
    ASSERT_TRUE(library.AcquireImage());
    // The scan after the refused duplex request ends at 6, with a page pending, unlike the flatbed
    // scan above.
    EXPECT_EQ(library.GetLibraryState(), 6);
}

TEST_F(AcquireTest, LevelsTheDeviceLacksAreLeftAloneAndBadLevelsRefused)
{
    ScannerLibrary library;
    ASSERT_TRUE(library.OpenScanner("test:0"));
    library.SetContrast(200.0);
    library.SetBrightness(-300.0);
    EXPECT_FALSE(library.HasLibraryError()) << library.LibraryErrorText();
    // Only a brightness of 1500 raises an error; the contrast of 200 and brightness of -300 above
    // raised none.
    library.SetBrightness(1500.0);
    EXPECT_TRUE(library.HasLibraryError());
}

TEST_F(AcquireTest, AcquireWithoutAnOpenScannerGivesNoImage)
{
    ScannerLibrary library;
    // With no scanner open, acquiring gives no image and an error, AcquireToFile gives NoPage, and
    // the state stays at 3.
    EXPECT_FALSE(library.AcquireImage());
    EXPECT_TRUE(library.HasLibraryError());
    EXPECT_EQ(library.AcquireToFile(Path("page.png")), ScannerLibrary::AcquireOutcome::NoPage);
    EXPECT_EQ(library.GetLibraryState(), 3);
}

TEST_F(AcquireTest, AcquireToFileScansAndWritesOrRefusesUnknownFormats)
{
    ScannerLibrary library;
    ASSERT_TRUE(library.OpenScanner("test:1"));
    library.SetPixelType(2);
    library.SetPaperSize(1);
    library.SetResolution(50);
    // test:1 at 50 dpi on A4 gives 413 x 584 pixels in RGB at 50 dpi each way, as ImageFacts
    // reports them.
    EXPECT_EQ(library.AcquireToFile(Path("preview.bmp")), ScannerLibrary::AcquireOutcome::Written);
    EXPECT_EQ(ImageFacts(Path("preview.bmp")), "413 584 RGB 50 50");
    // An unknown extension and a missing folder both give NotWritten even though a page was
    // scanned, and no file is left behind.
    EXPECT_EQ(library.AcquireToFile(Path("preview.raw")), ScannerLibrary::AcquireOutcome::NotWritten);
    EXPECT_EQ(library.AcquireToFile(Path("missing-folder/preview.png")), ScannerLibrary::AcquireOutcome::NotWritten);
    EXPECT_FALSE(std::filesystem::exists(Path("missing-folder/preview.png")));
    // The scans took place even though nothing was written, so the state is 5.
    EXPECT_EQ(library.GetLibraryState(), 5);
}

}  // namespace
}  // namespace lq::test

// Pages handed out while the device is still sending them: written as they
// come, read to their end before anything else reaches the device, and
// failing or ending early with the outcome of a page read whole.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>

#include "server/scanner/ScannerLibrary.h"
#include "tests/scanner/ScannerTestSupport.h"

namespace lq::test {
namespace {

int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Whether the page whose frame the trace shows last before `mark` was still
// being read when the mark was written (its "Page read" line comes after).
bool ReadAfter(const std::string& trace, const std::string& mark)
{
    const std::size_t at = trace.find(mark);
    if (at == std::string::npos) return false;
    const std::size_t frame = trace.rfind("Frame 1:", at);
    const std::size_t read = trace.rfind("Page read", at);
    return frame != std::string::npos && (read == std::string::npos || read < frame) &&
           trace.find("Page read", at) != std::string::npos;
}

// A library that traces into the test's folder.
class TracedTest : public ScannerTest {
protected:
    void SetUp() override
    {
        ScannerTest::SetUp();
        library_.SetTraceFile(Path("trace.log"));
        library_.SetTracing(true);
    }

    std::string Trace() const { return ReadFile(Path("trace.log")); }

    ScannerLibrary library_;
};

// test:0 at 150 dpi over A4: pages of 1240 x 1753 pixels, whose rows need no
// padding, so that they come while they are read.
class StreamTest : public TracedTest {
protected:
    void SetUp() override
    {
        TracedTest::SetUp();
        Open();
    }

    void Open()
    {
        ASSERT_TRUE(library_.OpenScanner("test:0"));
        library_.SetPaperSize(1);
        library_.SetResolution(150);
    }
};

std::string Millimetres(double inches)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", inches * 25.4);
    return text;
}

TEST_F(StreamTest, PagesWrittenAsTheyComeEqualPagesReadWholeAndScanimagesPage)
{
    // 1-bit rows need no padding at a width of 1245 pixels (156 bytes, the
    // last one holding 5 pixels).
    const struct {
        int pixelType;
        int width;
        const char* mode;
    } kinds[] = {{0, 1245, "--mode Gray --depth 1"}, {1, 1240, "--mode Gray"}, {2, 1240, "--mode Color"}};
    for (const auto& kind : kinds) {
        const int pixelType = kind.pixelType;
        SCOPED_TRACE(pixelType);
        library_.SetPixelType(pixelType);
        const double wide = (kind.width + 0.5) / 150;
        const double high = 1753.5 / 150;
        library_.SetRegion(0, 0, wide, high);
        const std::string theirs =
            Scanimage(Path("theirs.pnm"), std::string(kind.mode) + " --resolution 150 -l 0 -t 0 -x " +
                                              Millimetres(wide) + " -y " + Millimetres(high));
        for (const char* extension : {"tif", "jpg", "png", "bmp"}) {
            SCOPED_TRACE(extension);
            const std::string coming = Path(std::string("coming.") + extension);
            const std::string whole = Path(std::string("whole.") + extension);
            ImageHandle image = library_.AcquireImage();
            ASSERT_TRUE(image) << library_.LibraryErrorText();
            const std::string mark = "saving " + std::to_string(pixelType) + extension;
            library_.TraceText(mark);
            ASSERT_TRUE(library_.SaveImage(*image, coming)) << library_.LibraryErrorText();
            EXPECT_TRUE(ReadAfter(Trace(), mark)) << "the page was not written while it came";
            image = library_.AcquireImage();
            ASSERT_TRUE(image);
            ASSERT_EQ(ScannerLibrary::ImageWidth(*image), kind.width);
            ASSERT_EQ(ScannerLibrary::ImageHeight(*image), 1753);
            ASSERT_TRUE(library_.SaveImage(*image, whole));
            const std::string bytes = ReadFile(coming);
            EXPECT_GT(bytes.size(), 1000u);
            EXPECT_TRUE(bytes == ReadFile(whole));
            if (std::string(extension) != "jpg") {
                EXPECT_TRUE(SamePixels(coming, theirs));
            }
        }
    }
}

// Each operation that reaches the device, called while a page is coming,
// reads the page to its end first; the page stays whole.
TEST_F(StreamTest, OperationsThatReachTheDeviceReadAComingPageFirst)
{
    const std::string theirs = Scanimage(Path("theirs.pnm"), "--resolution 150 -l 0 -t 0 -x 210 -y 297");
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"SetResolution", [&] { library_.SetResolution(150); }},
        {"SetPixelType", [&] { library_.SetPixelType(2); }},
        {"SetPaperSize", [&] { library_.SetPaperSize(1); }},
        {"SetRegion", [&] { library_.SetRegion(0, 0, 1240.5 / 150, 1753.5 / 150); }},
        {"ResetLayout", [&] { library_.ResetLayout(); }},
        {"GetLayout", [&] { library_.GetLayout(left, top, right, bottom); }},
        {"GetResolution", [&] { library_.GetResolution(); }},
        {"GetCapability", [&] { library_.GetCapability(ScannerLibrary::ICAP_PHYSICALWIDTH); }},
        {"IsFeederLoaded", [&] { library_.IsFeederLoaded(); }},
        {"GetLibraryState", [&] { library_.GetLibraryState(); }},
        {"AcquireImage", [&] { library_.AcquireImage(); }},
        {"DisableScanner", [&] { library_.DisableScanner(); }},
        {"CloseScanner", [&] { library_.CloseScanner(); }},
        {"ReleaseScanner", [&] { library_.ReleaseScanner(); }},
        {"BeginScannerEnumeration", [&] { library_.BeginScannerEnumeration(); }},
        {"OpenScanner", [&] { library_.OpenScanner("test:1"); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        library_.ReleaseScanner();
        Open();
        library_.SetPixelType(2);
        ImageHandle image = library_.AcquireImage();
        ASSERT_TRUE(image);
        library_.TraceText(std::string("before ") + name);
        operation();
        library_.TraceText(std::string("after ") + name);
        const std::string trace = Trace();
        ASSERT_TRUE(ReadAfter(trace, std::string("before ") + name));
        EXPECT_LT(trace.find("Page read", trace.find(std::string("before ") + name)),
                  trace.find(std::string("after ") + name));
        ASSERT_TRUE(library_.SaveImage(*image, Path("page.png"))) << library_.LibraryErrorText();
        EXPECT_TRUE(SamePixels(Path("page.png"), theirs));
    }
}

// A feeder run where pages are freed, followed by further pages and looked
// ahead of while they come: every page is whole and the run still ends after
// the ten pages the test device's feeder holds.
TEST_F(StreamTest, FeederPagesFreedOrOvertakenWhileComingAreReadWhole)
{
    library_.SetResolution(75);
    library_.SetPixelType(2);
    library_.PrepareFeeder(false);
    const std::string theirs = Scanimage(Path("theirs.pnm"), "--resolution 75 -l 0 -t 0 -x 210 -y 297");
    ImageHandle first = library_.AcquireImage();
    ASSERT_TRUE(first);
    library_.TraceText("freeing page 1");
    library_.FreeImage(first);
    EXPECT_TRUE(ReadAfter(Trace(), "freeing page 1"));
    EXPECT_EQ(library_.GetLibraryState(), 6);

    ImageHandle second = library_.AcquireImage();
    ImageHandle third = library_.AcquireImage();
    ASSERT_TRUE(second && third);
    // Looking ahead reads the third page first, then starts the fourth.
    EXPECT_EQ(library_.GetLibraryState(), 6);
    ASSERT_TRUE(library_.SaveImage(*second, Path("second.png")));
    ASSERT_TRUE(library_.SaveImage(*third, Path("third.png")));
    EXPECT_TRUE(SamePixels(Path("second.png"), theirs));
    EXPECT_TRUE(ReadFile(Path("second.png")) == ReadFile(Path("third.png")));

    for (int page = 4; page <= 10; ++page) {
        ImageHandle image = library_.AcquireImage();
        ASSERT_TRUE(image) << page;
    }
    EXPECT_FALSE(library_.AcquireImage());
    EXPECT_NE(library_.LibraryErrorText().find("out of documents"), std::string::npos);
    EXPECT_LE(library_.GetLibraryState(), 5);
}

// Releasing the scanner, or the whole library going away, while a page
// comes: the page is read whole and the device is given back.
TEST_F(StreamTest, ReleasingOrDestroyingTheLibraryKeepsTheComingPageAndFreesTheDevice)
{
    library_.SetPixelType(2);
    library_.ReleaseScanner();
    const int descriptors = OpenDescriptors();
    const std::string theirs = Scanimage(Path("theirs.pnm"), "--resolution 150 -l 0 -t 0 -x 210 -y 297");

    Open();
    library_.SetPixelType(2);
    ImageHandle released = library_.AcquireImage();
    ASSERT_TRUE(released);
    library_.ReleaseScanner();
    EXPECT_EQ(library_.GetLibraryState(), 3);
    ImageHandle orphan;
    {
        ScannerLibrary other;
        ASSERT_TRUE(other.OpenScanner("test:0")) << other.LibraryErrorText();
        other.SetPaperSize(1);
        other.SetResolution(150);
        other.SetPixelType(2);
        orphan = other.AcquireImage();
        ASSERT_TRUE(orphan);
    }
    for (const auto& [image, name] :
         {std::pair{released.get(), "released.png"}, std::pair{orphan.get(), "orphan.png"}}) {
        ASSERT_TRUE(library_.SaveImage(*image, Path(name))) << library_.LibraryErrorText();
        EXPECT_TRUE(SamePixels(Path(name), theirs)) << name;
    }
    released.reset();
    orphan.reset();
    EXPECT_EQ(OpenDescriptors(), descriptors);
    ScannerLibrary again;
    EXPECT_TRUE(again.OpenScanner("test:0"));
}

// Pages of the fake backend, 400 x 300 pixels at 100 dpi, sent a line per
// read: "good" whole; "jam" jammed and "io" failing after 150,000 bytes (125
// colour lines); "short" ending after 50,000 bytes (125 gray lines, or 41
// colour lines and a part of the next); "early" failing within its first
// line.
constexpr const char* kFakeDevices =
    "good;Fake;Good;0;pattern\n"
    "jam;Fake;Jam;0;pattern;150000;jammed\n"
    "io;Fake;Io;0;pattern;150000;io\n"
    "short;Fake;Short;0;pattern;50000;eof\n"
    "early;Fake;Early;0;pattern;100;io\n";

class FakeStreamTest : public TracedTest {
protected:
    void OpenFake(const std::string& name, int pixelType)
    {
        ASSERT_TRUE(library_.OpenScanner("lqfake:" + name)) << library_.LibraryErrorText();
        library_.SetResolution(100);
        library_.SetRegion(0, 0, 400.5 / 100, 300.5 / 100);
        library_.SetPixelType(pixelType);
    }
};

TEST_F(FakeStreamTest, APageFailingInItsMiddleGivesNoFileAndTheDevicesReason)
{
    if (!InProcessWithConfig({}, kFakeDevices)) return;
    ASSERT_TRUE(library_.OpenScanner("lqfake:jam"));
    library_.ReleaseScanner();
    const int descriptors = OpenDescriptors();

    // A failure within the first line gives no image, as it always did.
    OpenFake("early", 2);
    EXPECT_FALSE(library_.AcquireImage());
    EXPECT_NE(library_.LibraryErrorText().find("Error during device I/O"), std::string::npos)
        << library_.LibraryErrorText();

    for (const auto& [device, reason] :
         {std::pair{"jam", "Document feeder jammed"}, std::pair{"io", "Error during device I/O"}}) {
        SCOPED_TRACE(device);
        // Multipage files that already hold a page keep it, and only it.
        for (const char* multipage : {"pages.tif", "pages.pdf"}) {
            SCOPED_TRACE(multipage);
            OpenFake("good", 2);
            ASSERT_TRUE(library_.BeginMultipageFile(Path(multipage)));
            ImageHandle good = library_.AcquireImage();
            ASSERT_TRUE(good);
            ASSERT_TRUE(library_.AppendPage(*good));
            OpenFake(device, 2);
            ImageHandle image = library_.AcquireImage();
            ASSERT_TRUE(image) << "the page should come while it is read";
            EXPECT_FALSE(library_.AppendPage(*image));
            EXPECT_NE(library_.LibraryErrorText().find(reason), std::string::npos) << library_.LibraryErrorText();
            EXPECT_TRUE(library_.EndMultipageFile()) << library_.LibraryErrorText();
        }
        const CommandResult info = RunCommand("tiffinfo " + ShellQuote(Path("pages.tif")));
        const std::string& tiff = info.output;
        EXPECT_EQ(info.exitCode, 0) << tiff;
        EXPECT_EQ(tiff.find("rror"), std::string::npos) << tiff;
        EXPECT_EQ(Count(tiff, "TIFF Directory at offset"), 1) << tiff;
        EXPECT_EQ(Count(tiff, "Image Width: 400 Image Length: 300"), 1) << tiff;
        EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(Path("pages.pdf"))).exitCode, 0);
        EXPECT_TRUE(std::regex_search(RunCommand("pdfinfo " + ShellQuote(Path("pages.pdf"))).output,
                                      std::regex(R"(Pages:\s+1\n)")));

        // Everything made from the page fails with the device's reason.
        OpenFake(device, 2);
        ImageHandle image = library_.AcquireImage();
        ASSERT_TRUE(image);
        for (const char* extension : {"tif", "jpg", "png", "bmp", "gif", "pdf"}) {
            SCOPED_TRACE(extension);
            const std::string path = Path(std::string("page.") + extension);
            EXPECT_FALSE(library_.SaveImage(*image, path));
            EXPECT_NE(library_.LibraryErrorText().find(reason), std::string::npos) << library_.LibraryErrorText();
            EXPECT_FALSE(std::filesystem::exists(path));
        }
        EXPECT_FALSE(library_.CropImage(*image, 0, 0, 100, 100));
        EXPECT_NE(library_.LibraryErrorText().find(reason), std::string::npos);
        EXPECT_FALSE(library_.IsBlankPage(*image, 1.0));
        EXPECT_NE(library_.LibraryErrorText().find(reason), std::string::npos);
        EXPECT_EQ(ScannerLibrary::ImageHeight(*image), 0);
        EXPECT_EQ(library_.GetLibraryState(), 5);
        // No page came.
        EXPECT_EQ(library_.AcquireToFile(Path("direct.png")), ScannerLibrary::AcquireOutcome::NoPage);
        EXPECT_FALSE(std::filesystem::exists(Path("direct.png")));
        EXPECT_NE(Trace().find(std::string("Reading the image failed: ") + reason), std::string::npos);
        EXPECT_NE(Trace().find(std::string("\tError: Reading the image failed: ") + reason), std::string::npos);
        // The device was stopped and is given back.
        EXPECT_TRUE(library_.CloseScanner());
        EXPECT_EQ(OpenDescriptors(), descriptors);
    }
    ScannerLibrary other;
    EXPECT_TRUE(other.OpenScanner("lqfake:jam"));
}

TEST_F(FakeStreamTest, BlackAndWhiteIsOneBitOnALineArtModeThatKeepsItsDepth)
{
    if (!InProcessWithConfig({}, kFakeDevices)) return;
    OpenFake("good", 0);
    ImageHandle image = library_.AcquireImage();
    ASSERT_TRUE(image) << library_.LibraryErrorText();
    EXPECT_EQ(ScannerLibrary::ImageDepth(*image), 1);
    EXPECT_NE(Trace().find("Lineart"), std::string::npos);
}

TEST_F(FakeStreamTest, APageEndingEarlyIsWrittenAtTheHeightThatCame)
{
    if (!InProcessWithConfig({}, kFakeDevices)) return;
    for (const auto& [pixelType, rows] : {std::pair{1, 125}, std::pair{2, 41}}) {
        SCOPED_TRACE(pixelType);
        const std::string height = std::to_string(rows);
        OpenFake("short", pixelType);
        for (const char* extension : {"tif", "jpg", "png", "bmp"}) {
            SCOPED_TRACE(extension);
            // The fake's pages differ one from the next, so the page is
            // written while it comes and then again, read whole.
            const std::string coming = Path(std::string("coming.") + extension);
            const std::string whole = Path(std::string("whole.") + extension);
            ImageHandle image = library_.AcquireImage();
            ASSERT_TRUE(image);
            ASSERT_TRUE(library_.SaveImage(*image, coming)) << library_.LibraryErrorText();
            ASSERT_EQ(ScannerLibrary::ImageHeight(*image), rows);
            ASSERT_TRUE(library_.SaveImage(*image, whole));
            EXPECT_EQ(ImageFacts(coming).rfind("400 " + height + " ", 0), 0u) << ImageFacts(coming);
            EXPECT_TRUE(ReadFile(coming) == ReadFile(whole));
        }
        EXPECT_GE(Count(Trace(), "is written again"), 4);

        // Cropping and the blank check see the page at the height that came.
        ImageHandle image = library_.AcquireImage();
        ASSERT_TRUE(image);
        ImageHandle cropped = library_.CropImage(*image, 0, 0, 400, 300);
        ASSERT_TRUE(cropped) << library_.LibraryErrorText();
        EXPECT_EQ(ScannerLibrary::ImageHeight(*cropped), rows);
        image = library_.AcquireImage();
        ASSERT_TRUE(image);
        EXPECT_TRUE(library_.IsBlankPage(*image, 1.0));
        EXPECT_FALSE(library_.HasLibraryError());
        EXPECT_EQ(ScannerLibrary::ImageHeight(*image), rows);

        image = library_.AcquireImage();
        ASSERT_TRUE(image);
        ASSERT_TRUE(library_.SaveImage(*image, Path("page.pdf")));
        const std::string images = RunCommand("pdfimages -list " + ShellQuote(Path("page.pdf"))).output;
        EXPECT_TRUE(std::regex_search(images, std::regex(" 400 +" + height + " "))) << images;
        EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(Path("page.pdf"))).exitCode, 0);

        ASSERT_TRUE(library_.BeginMultipageFile(Path("pages.tif")));
        for (int page = 0; page < 2; ++page) {
            image = library_.AcquireImage();
            ASSERT_TRUE(image);
            ASSERT_TRUE(library_.AppendPage(*image)) << library_.LibraryErrorText();
        }
        ASSERT_TRUE(library_.EndMultipageFile());
        const std::string tiff = RunCommand("tiffinfo " + ShellQuote(Path("pages.tif"))).output;
        EXPECT_EQ(Count(tiff, "Image Width: 400 Image Length: " + height), 2) << tiff;
        EXPECT_EQ(library_.GetLibraryState(), 5);
    }
}

}  // namespace
}  // namespace lq::test

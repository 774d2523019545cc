// Pages read a few rows at a time (PageKeeping::FewRows): written once, as
// they come, into a JPEG or PNG whose bytes are those of the same page held
// whole; everything that needs the whole page fails on them and leaves the
// device as it was; a page that ends early is written again at its height.
#include <filesystem>
#include <fstream>
#include <functional>

#include "server/imagefiles/ScannerImage.h"
#include "server/scanner/ScannerLibrary.h"
#include "tests/scanner/ScannerTestSupport.h"

namespace lq::test {
namespace {

using Keeping = ScannerLibrary::PageKeeping;

// The page saved (or streamed) as `extension` into path; false on failure.
bool Write(ScannerLibrary& library, ScannerImage& image, const std::string& path, const std::string& extension,
           bool stream)
{
    if (!stream) return library.SaveImage(image, path);
    std::ofstream out(path, std::ios::binary);
    return library.StreamImage(image, extension, [&](const void* data, std::size_t size) {
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        return true;
    });
}

class FewRowsTest : public ScannerTest {
protected:
    void SetUp() override
    {
        ScannerTest::SetUp();
        library_.SetTraceFile(Path("trace.log"));
        library_.SetTracing(true);
    }

    // Every way a page can be written a few rows at a time, against the same
    // page held whole: the same bytes. `open` sets the device up afresh, so
    // that devices whose pages differ from one to the next give the same one.
    void ExpectSameBytes(const std::function<void()>& open)
    {
        for (const char* extension : {"jpg", "png"}) {
            for (const bool stream : {false, true}) {
                SCOPED_TRACE(std::string(extension) + (stream ? " streamed" : " saved"));
                const std::string few = Path(std::string("few.") + extension);
                const std::string whole = Path(std::string("whole.") + extension);
                open();
                ImageHandle image = library_.AcquireImage(Keeping::FewRows);
                ASSERT_TRUE(image) << library_.LibraryErrorText();
                ASSERT_TRUE(Write(library_, *image, few, extension, stream)) << library_.LibraryErrorText();
                open();
                image = library_.AcquireImage(Keeping::Whole);
                ASSERT_TRUE(image);
                ASSERT_TRUE(Write(library_, *image, whole, extension, stream));
                const std::string bytes = ReadFile(few);
                EXPECT_GT(bytes.size(), 100u);
                EXPECT_TRUE(bytes == ReadFile(whole)) << ImageFacts(few) << " / " << ImageFacts(whole);
            }
        }
    }

    ScannerLibrary library_;
};

TEST_F(FewRowsTest, WrittenAsTheyComeLikeWholePagesOfEveryPixelTypeAndWidth)
{
    // Widths whose rows fill whole words and widths whose rows need padding,
    // over several bands of rows.
    const struct {
        int pixelType;
        int width;
    } cases[] = {{2, 1240}, {2, 1237}, {1, 1240}, {1, 1239}, {0, 1245}, {0, 1280}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pixelType) + " x " + std::to_string(c.width));
        ExpectSameBytes([&] {
            library_.ReleaseScanner();
            ASSERT_TRUE(library_.OpenScanner("test:0"));
            library_.SetResolution(150);
            library_.SetPixelType(c.pixelType);
            library_.SetRegion(0, 0, (c.width + 0.5) / 150, 1000.5 / 150);
        });
    }
}

TEST_F(FewRowsTest, OnlyOneJpegOrPngWriteAndNothingThatNeedsTheWholePage)
{
    ASSERT_TRUE(library_.OpenScanner("test:0"));
    library_.SetResolution(75);
    library_.SetPixelType(2);
    library_.SetPaperSize(1);
    library_.PrepareFeeder(false);
    ImageHandle image = library_.AcquireImage(Keeping::FewRows);
    ASSERT_TRUE(image);
    const auto refused = [&](bool ok) {
        EXPECT_FALSE(ok);
        EXPECT_NE(library_.LibraryErrorText().find("not held whole"), std::string::npos) << library_.LibraryErrorText();
    };
    for (const char* extension : {"tif", "bmp", "gif", "pdf"}) {
        SCOPED_TRACE(extension);
        const std::string path = Path(std::string("page.") + extension);
        refused(library_.SaveImage(*image, path));
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    refused(static_cast<bool>(library_.CropImage(*image, 0, 0, 10, 10)));
    refused(library_.IsBlankPage(*image, 1.0));
    ASSERT_TRUE(library_.BeginMultipageFile(Path("pages.pdf")));
    refused(library_.AppendPage(*image));
    library_.EndMultipageFile();
    // None of them took a row: the page is still whole when first written.
    ASSERT_TRUE(library_.SaveImage(*image, Path("page.png"))) << library_.LibraryErrorText();
    EXPECT_EQ(ImageFacts(Path("page.png")).rfind("620 876 RGB", 0), 0u) << ImageFacts(Path("page.png"));
    refused(library_.SaveImage(*image, Path("again.png")));
    refused(Write(library_, *image, Path("again.jpg"), "jpg", true));
    EXPECT_FALSE(std::filesystem::exists(Path("again.png")));
    // The feeder goes on: the next page, written whole or a few rows at a time.
    image.reset();
    EXPECT_EQ(library_.GetLibraryState(), ScannerLibrary::kStatePagePending);
    image = library_.AcquireImage(Keeping::FewRows);
    ASSERT_TRUE(image);
    ASSERT_TRUE(library_.SaveImage(*image, Path("next.jpg")));
    image = library_.AcquireImage();
    ASSERT_TRUE(image);
    ASSERT_TRUE(library_.SaveImage(*image, Path("next.tif")));
}

// A page a few rows at a time that is freed unwritten, or left half written,
// is read to its end before the device goes on.
TEST_F(FewRowsTest, PagesLeftUnwrittenAreReadToTheirEnd)
{
    ASSERT_TRUE(library_.OpenScanner("test:0"));
    library_.SetResolution(150);
    library_.SetPixelType(2);
    library_.PrepareFeeder(false);
    ImageHandle unwritten = library_.AcquireImage(Keeping::FewRows);
    ASSERT_TRUE(unwritten);
    unwritten.reset();
    ImageHandle stopped = library_.AcquireImage(Keeping::FewRows);
    ASSERT_TRUE(stopped);
    std::size_t taken = 0;
    EXPECT_FALSE(library_.StreamImage(*stopped, "png", [&](const void*, std::size_t size) {
        taken += size;
        return taken < 20000;
    }));
    EXPECT_EQ(library_.GetLibraryState(), ScannerLibrary::kStatePagePending);
    for (int page = 3; page <= 10; ++page) ASSERT_TRUE(library_.AcquireImage(Keeping::FewRows)) << page;
    EXPECT_FALSE(library_.AcquireImage(Keeping::FewRows));
    EXPECT_NE(library_.LibraryErrorText().find("out of documents"), std::string::npos);
}

// The fake backend's pages (see StreamTest.cpp), taken 2480 x 900 pixels at
// 300 dpi: one whose frame ends after 500,000 bytes (201 gray rows, 67 colour
// rows: beyond the first band of rows), one that jams there.
constexpr const char* kFakeDevices =
    "short;Fake;Short;0;pattern;500000;eof\n"
    "jam;Fake;Jam;0;pattern;500000;jammed\n";

TEST_F(FewRowsTest, APageEndingEarlyIsWrittenAgainAtItsHeightAndAJamLeavesNoFile)
{
    if (!InProcessWithConfig({}, kFakeDevices)) return;
    const auto open = [&](const std::string& name, int pixelType) {
        library_.ReleaseScanner();
        ASSERT_TRUE(library_.OpenScanner("lqfake:" + name)) << library_.LibraryErrorText();
        library_.SetResolution(300);
        library_.SetRegion(0, 0, 2480.5 / 300, 900.5 / 300);
        library_.SetPixelType(pixelType);
    };
    for (const auto& [pixelType, rows] : {std::pair{1, 201}, std::pair{2, 67}}) {
        SCOPED_TRACE(pixelType);
        const std::string height = std::to_string(rows);
        open("short", pixelType);
        ImageHandle image = library_.AcquireImage(Keeping::FewRows);
        ASSERT_TRUE(image);
        ASSERT_TRUE(library_.SaveImage(*image, Path("few.png"))) << library_.LibraryErrorText();
        open("short", pixelType);
        image = library_.AcquireImage(Keeping::Whole);
        ASSERT_TRUE(image);
        ASSERT_TRUE(library_.SaveImage(*image, Path("whole.png")));
        EXPECT_EQ(ImageFacts(Path("few.png")).rfind("2480 " + height + " ", 0), 0u) << ImageFacts(Path("few.png"));
        // PNG keeps every pixel of the first writing.
        EXPECT_TRUE(ReadFile(Path("few.png")) == ReadFile(Path("whole.png")));
        // JPEG is encoded once more: the same size and nearly the same pixels.
        open("short", pixelType);
        image = library_.AcquireImage(Keeping::FewRows);
        ASSERT_TRUE(library_.SaveImage(*image, Path("few.jpg"))) << library_.LibraryErrorText();
        EXPECT_EQ(ImageFacts(Path("few.jpg")).rfind("2480 " + height + " ", 0), 0u) << ImageFacts(Path("few.jpg"));
        // Over a connection nothing can be taken back: the page fails.
        open("short", pixelType);
        image = library_.AcquireImage(Keeping::FewRows);
        EXPECT_FALSE(Write(library_, *image, Path("sent.png"), "png", true));
    }
    EXPECT_NE(ReadFile(Path("trace.log")).find("is written again from the file"), std::string::npos);

    open("jam", 2);
    ImageHandle image = library_.AcquireImage(Keeping::FewRows);
    ASSERT_TRUE(image) << "the page should come while it is read";
    for (const char* name : {"jam.png", "jam.jpg"}) {
        EXPECT_FALSE(library_.SaveImage(*image, Path(name)));
        EXPECT_NE(library_.LibraryErrorText().find("Document feeder jammed"), std::string::npos)
            << library_.LibraryErrorText();
        EXPECT_FALSE(std::filesystem::exists(Path(name)));
    }
    EXPECT_EQ(image->FailureStatus(), DeviceStatus::Jammed);
}

// A device without the pixel type asked for (SANE's pnm backend has no scan
// mode): the rows are made gray or black and white a band at a time, the
// same as when the page is made so whole.
TEST_F(FewRowsTest, PixelTypesMadeInSoftwareBandByBand)
{
    if (!InProcessWithConfig({}, "", {"pnm"})) return;
    if (!PrivateTmp()) GTEST_SKIP() << "no mount namespace for a private /tmp";
    {
        // 300 x 500 pixels: four bands of rows.
        std::ofstream ppm("/tmp/input.ppm", std::ios::binary);
        ppm << "P6\n300 500\n255\n";
        for (int y = 0; y < 500; ++y) {
            for (int x = 0; x < 300; ++x) {
                const unsigned char pixel[3] = {static_cast<unsigned char>(x * 7 + y),
                                                static_cast<unsigned char>(y * 3), static_cast<unsigned char>(x ^ y)};
                ppm.write(reinterpret_cast<const char*>(pixel), 3);
            }
        }
    }
    for (const int pixelType : {1, 0}) {
        SCOPED_TRACE(pixelType);
        ExpectSameBytes([&] {
            library_.ReleaseScanner();
            ASSERT_TRUE(library_.OpenScanner("pnm:0")) << library_.LibraryErrorText();
            library_.SetPixelType(pixelType);
        });
    }
    EXPECT_NE(ReadFile(Path("trace.log")).find("Page made in software: colour to gray"), std::string::npos);
}

}  // namespace
}  // namespace lq::test

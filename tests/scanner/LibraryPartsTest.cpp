/*
 * Unit tests for the image-file helpers and the scanner's unit conversion, each driving one class
 * through its public calls and checking against hand-computed results. GrayPage builds the
 * synthetic 8-bit pages that the blank-page test measures. The large-page test calls
 * UseLargePagesForImages before it creates the pix whose data alignment it checks. The TraceWriter
 * test uses the ScannerTest fixture so that its trace file lands in the test's own folder.
 */
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include "server/imagefiles/BlankPageMeter.h"
#include "server/imagefiles/EncoderSettings.h"
#include "server/imagefiles/FileFormat.h"
#include "server/imagefiles/ImageMemory.h"
#include "server/imagefiles/ScannerImage.h"
#include "server/imagefiles/TraceWriter.h"
#include "server/scanner/LengthUnits.h"
#include "tests/scanner/ScannerTestSupport.h"

namespace lq::test {
namespace {

// A white 8-bit page with black rectangles (left, top, width, height).
ScannerImage GrayPage(int width, int height, std::initializer_list<std::array<int, 4>> blacks)
{
    PixPtr pix(pixCreate(width, height, 8));
    // Filling with 255 first makes white the background that the black rectangles are drawn over.
    pixSetAllArbitrary(pix.get(), 255);
    for (const auto& r : blacks) {
        // Rows run from r[1] to r[1]+r[3] and columns from r[0] to r[0]+r[2], so every rectangle
        // must lie inside the page.
        for (int y = r[1]; y < r[1] + r[3]; ++y)
            for (int x = r[0]; x < r[0] + r[2]; ++x) pixSetPixel(pix.get(), x, y, 0);
    }
    return ScannerImage(std::move(pix));
}

TEST(BlankPageMeter, CountsDarkPixelsInsideTheMargin)
{
    // Edges of 2% (shadows of the lid) lie in the margin and count nothing.
    const ScannerImage edges =
        GrayPage(1000, 1000, {{0, 0, 1000, 20}, {0, 980, 1000, 20}, {0, 0, 20, 1000}, {980, 0, 20, 1000}});
    EXPECT_EQ(BlankPageMeter::DarkFraction(edges), 0.0);
    // 100 x 100 dark pixels inside 940 x 940.
    const ScannerImage spot = GrayPage(1000, 1000, {{450, 450, 100, 100}});
    // The expected value implies a 30-pixel margin on each side of a 1000-pixel page: 1000 - 2*30
    // = 940, so the spot's 10000 pixels give 10000 / 883600, about 0.0113.
    EXPECT_NEAR(BlankPageMeter::DarkFraction(spot), 10000.0 / (940.0 * 940.0), 1e-12);
    // A page too small for a margin counts whole.
    EXPECT_EQ(BlankPageMeter::DarkFraction(GrayPage(1, 1, {{0, 0, 1, 1}})), 1.0);
}

// Page-sized images start on a large-page boundary; small ones as before;
// both are freed by Leptonica and copied like any other.
TEST(ImageMemory, PageImagesStartOnALargePage)
{
    UseLargePagesForImages();
    PixPtr page(pixCreate(2480, 3508, 8));
    ASSERT_TRUE(page);
    // 2 << 20 is 2 MiB, and the page's 2480 x 3508 bytes are larger than that, so its data must
    // start on such a boundary.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pixGetData(page.get())) % (std::uintptr_t{2} << 20), 0U);
    // Setting the last pixel shows that the copy reaches the end of the page's buffer.
    pixSetPixel(page.get(), 2479, 3507, 200);
    PixPtr copy(pixCopy(nullptr, page.get()));
    l_uint32 value = 0;
    pixGetPixel(copy.get(), 2479, 3507, &value);
    EXPECT_EQ(value, 200U);
    PixPtr small(pixCreate(40, 30, 8));
    ASSERT_TRUE(small);
    // Leptonica's pixGetPixel returns 0 on success, and a new pix starts out zeroed.
    EXPECT_EQ(pixGetPixel(small.get(), 39, 29, &value), 0);
    EXPECT_EQ(value, 0U);
}

TEST(LengthUnits, ConvertsMillimetresToEveryTwainUnit)
{
    struct Case {
        int unit;
        double value;  // 215.9 mm in that unit
    };
    // 215.9 mm is 8.5 inches: 8.5 x 6 = 51 picas, x 72 = 612 points, x 1440 = 12240 twips, and x
    // 300 dpi = 2550 pixels. The codes follow TWAIN's unit numbering.
    const Case cases[] = {{0, 8.5}, {1, 21.59}, {2, 51.0}, {3, 612.0}, {4, 12240.0}, {5, 2550.0}, {6, 215.9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_TRUE(LengthUnits::Known(c.unit));
        EXPECT_NEAR(LengthUnits::FromMillimetres(215.9, c.unit, 300.0), c.value, 1e-9);
        EXPECT_NEAR(LengthUnits::ToMillimetres(c.value, c.unit, 300.0), 215.9, 1e-9);
    }
    // 7 and -1 lie just outside the seven known codes.
    EXPECT_FALSE(LengthUnits::Known(7));
    EXPECT_FALSE(LengthUnits::Known(-1));
}

TEST(FileFormat, FollowsTheExtensionInAnyCase)
{
    const std::pair<const char*, FileFormat::Kind> cases[] = {
        {"/tmp/temp.bmp", FileFormat::Bmp}, {"a.GIF", FileFormat::Gif},         {"a.jpg", FileFormat::Jpeg},
        {"a.JPEG", FileFormat::Jpeg},       {"a.Png", FileFormat::Png},         {"a.tif", FileFormat::Tiff},
        {"a.tiff", FileFormat::Tiff},       {"a.pdf", FileFormat::Pdf},         {"a.pnm", FileFormat::Unknown},
        {"jpg", FileFormat::Unknown},       {"dir.pdf/a", FileFormat::Unknown}, {"a.pdf.", FileFormat::Unknown},
    };
    // Only the extension of the last path component counts, and a trailing dot leaves no
    // extension.
    for (const auto& [path, kind] : cases) EXPECT_EQ(FileFormat::FromPath(path), kind) << path;
}

TEST(EncoderSettings, PicksACompressionThatFitsTheDepth)
{
    EncoderSettings settings;
    std::string note;
    // With default settings, 1-bit pages get code 4 and deeper pages get code 1, with no note.
    EXPECT_EQ(settings.TiffCompressionFor(1, note), 4);
    EXPECT_EQ(settings.TiffCompressionFor(8, note), 1);
    EXPECT_EQ(settings.TiffCompressionFor(24, note), 1);
    EXPECT_TRUE(note.empty());
    std::string failure;
    // Pixel type 0 is the 1-bit kind. Code 7 does not fit it, so 1-bit output falls back to 4 and
    // a note says why.
    ASSERT_TRUE(settings.SetTiffCompression(0, 7, failure));
    ASSERT_TRUE(settings.SetTiffCompression(2, 3, failure));
    EXPECT_EQ(settings.TiffCompressionFor(1, note), 4);
    EXPECT_NE(note.find("does not fit"), std::string::npos);
    note.clear();
    // Type 2 covers 24-bit pages; code 3 is replaced by 5 there, again with a note.
    EXPECT_EQ(settings.TiffCompressionFor(24, note), 5);
    EXPECT_FALSE(note.empty());
    EXPECT_FALSE(settings.SetTiffCompression(1, 8, failure));
    EXPECT_EQ(settings.JpegQuality(), EncoderSettings::kDefaultJpegQuality);
}

using TraceWriterTest = ScannerTest;

TEST_F(TraceWriterTest, LeptonicaMessagesGoIntoTheTraceNotStderr)
{
    const std::string path = Path("trace.log");
    TraceWriter trace;
    trace.SetFile(path);
    trace.SetEnabled(true);
    ::testing::internal::CaptureStderr();
    // A null pix makes Leptonica report an error and return 0. With tracing on, that message must
    // land in the trace file.
    EXPECT_EQ(pixGetDepth(nullptr), 0);
    trace.SetEnabled(false);
    // Once tracing is off, this second error must appear neither in the trace nor on stderr.
    EXPECT_EQ(pixGetWidth(nullptr), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Leptonica: Error in pixGetDepth"), std::string::npos) << text;
    EXPECT_EQ(text.find("pixGetWidth"), std::string::npos) << text;
}

}  // namespace
}  // namespace lq::test

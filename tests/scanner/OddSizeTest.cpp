#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include "server/scanner/ScannerLibrary.h"
#include "tests/scanner/ScannerTestSupport.h"

namespace lq::test {
namespace {

constexpr int kDpi = 300;
constexpr int kRows = 5;

// A frame kind of the test backend, set in its configuration.
struct OddKind {
    const char* name;
    std::map<std::string, std::string> config;
    int depth;
    // scanimage's options for the same page, when it can give one.
    const char* scanimage;
};

std::string Millimetres(double inches)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", inches * 25.4);
    return text;
}

class OddWidthTest : public ScannerTest, public ::testing::WithParamInterface<OddKind> {};

// Widths whose 1-bit rows end inside a byte and whose rows are no whole
// number of words, from every frame kind: read whole, equal to scanimage's
// page, and written whole in every format.
TEST_P(OddWidthTest, PagesEqualScanimageAndSurviveEveryFormat)
{
    const OddKind& kind = GetParam();
    if (!InProcessWithConfig(kind.config)) return;
    const int pixelType = kind.depth == 1 ? 0 : kind.depth == 8 ? 1 : 2;
    ScannerLibrary library;
    ASSERT_TRUE(library.OpenScanner("test:0"));
    library.SetResolution(kDpi);
    for (int width : {1, 3, 7, 33, 2481}) {
        SCOPED_TRACE(width);
        // Half a pixel more, so that the backend's rounding down gives width.
        const double wide = (width + 0.5) / kDpi;
        const double high = (kRows + 0.5) / kDpi;
        library.SetRegion(0, 0, wide, high);
        ImageHandle image = library.AcquireImage();
        ASSERT_TRUE(image) << library.LibraryErrorText();
        EXPECT_EQ(ScannerLibrary::ImageWidth(*image), width);
        EXPECT_EQ(ScannerLibrary::ImageHeight(*image), kRows);
        EXPECT_EQ(ScannerLibrary::ImageDepth(*image), kind.depth);
        const std::string reference = Path("page.png");
        ASSERT_TRUE(library.SaveImage(*image, reference));
        if (kind.scanimage != nullptr) {
            const std::string theirs =
                Scanimage(Path("theirs.pnm"), std::string(kind.scanimage) + " --resolution " + std::to_string(kDpi) +
                                                  " -l 0 -t 0 -x " + Millimetres(wide) + " -y " + Millimetres(high));
            EXPECT_TRUE(SamePixels(reference, theirs));
        }

        std::vector<std::string> lossless;
        const auto save = [&](const std::string& name) {
            const std::string path = Path(name);
            EXPECT_TRUE(library.SaveImage(*image, path)) << name << ": " << library.LibraryErrorText();
            return path;
        };
        lossless.push_back(save("page.bmp"));
        const std::string gif = save("page.gif");
        if (kind.depth != 24) lossless.push_back(gif);
        // CCITT codes on gray or colour fall back to LZW: lossless too.
        for (int code : {1, 2, 3, 4, 5, 32773}) {
            library.SetTiffCompression(pixelType, code);
            lossless.push_back(save("page-" + std::to_string(code) + ".tif"));
        }
        std::string arguments;
        for (const std::string& path : lossless) arguments += " " + ShellQuote(path);
        EXPECT_EQ(RunCommand("/usr/bin/python3 " + ShellQuote(std::string(LQ_TEST_SCRIPTS_DIR) + "/image_facts.py") +
                             " sameall " + ShellQuote(reference) + arguments)
                      .output,
                  "same\n");

        library.SetTiffCompression(pixelType, 7);
        const std::string size = std::to_string(width) + " " + std::to_string(kRows) + " ";
        for (const char* name : {"page.jpg", "page-7.tif"})
            EXPECT_EQ(ImageFacts(save(name)).rfind(size, 0), 0u) << name;
        const std::string pdf = save("page.pdf");
        const CommandResult check = RunCommand("qpdf --check " + ShellQuote(pdf));
        EXPECT_EQ(check.exitCode, 0) << check.output;
        EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
        if (kind.depth == 1) {
            // Group 4 is lossless: poppler decodes the page's pixels.
            ASSERT_EQ(RunCommand("pdfimages -png " + ShellQuote(pdf) + " " + ShellQuote(Path("extracted"))).exitCode,
                      0);
            EXPECT_TRUE(SamePixels(Path("extracted-000.png"), reference));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    TestBackend, OddWidthTest,
    ::testing::Values(OddKind{"Gray1", {{"mode", "Gray"}, {"depth", "1"}}, 1, ""},
                      OddKind{"Gray8", {{"mode", "Gray"}}, 8, ""},
                      OddKind{"Gray16", {{"mode", "Gray"}, {"depth", "16"}}, 8, ""},
                      OddKind{"Rgb1", {{"depth", "1"}}, 24, nullptr}, OddKind{"Rgb8", {}, 24, ""},
                      OddKind{"Rgb16", {{"depth", "16"}}, 24, ""},
                      OddKind{"ThreePass1", {{"three-pass", "true"}, {"depth", "1"}}, 24, nullptr},
                      OddKind{"ThreePass8", {{"three-pass", "true"}}, 24, ""},
                      OddKind{"ThreePass16", {{"three-pass", "true"}, {"depth", "16"}}, 24, "--three-pass=no"}),
    [](const ::testing::TestParamInfo<OddKind>& info) { return std::string(info.param.name); });

using HugePageTest = ScannerTest;

// A4 in colour at 1200 dpi, the test device's largest resolution: 9921 x
// 14031 pixels, 418 MB as a page.
TEST_F(HugePageTest, ColourA4AtTwelveHundredDpiIsReadAndWrittenWhole)
{
    ScannerLibrary library;
    ASSERT_TRUE(library.OpenScanner("test:1"));
    library.SetPixelType(2);
    library.SetResolution(1200);
    ASSERT_TRUE(library.SetPaperSize(1));
    ImageHandle image = library.AcquireImage();
    ASSERT_TRUE(image) << library.LibraryErrorText();
    ASSERT_EQ(ScannerLibrary::ImageWidth(*image), 9921);
    ASSERT_EQ(ScannerLibrary::ImageHeight(*image), 14031);
    const std::string path = Path("page.tif");
    library.SetTiffCompression(2, 1);
    ASSERT_TRUE(library.SaveImage(*image, path)) << library.LibraryErrorText();
    const std::string info = RunCommand("tiffinfo " + ShellQuote(path)).output;
    EXPECT_NE(info.find("Image Width: 9921 Image Length: 14031"), std::string::npos) << info;
    EXPECT_GT(std::filesystem::file_size(path), 9921ull * 14031 * 3);
    // Cropping far into the page still finds its rows.
    ImageHandle letter = library.CropImage(*image, 0, 0, 10200, 13200);  // letter
    ASSERT_TRUE(letter);
    EXPECT_EQ(ScannerLibrary::ImageWidth(*letter), 9921);
    EXPECT_EQ(ScannerLibrary::ImageHeight(*letter), 13200);
}

TEST_F(HugePageTest, APageBeyondWhatMemoryCanHoldFailsCleanly)
{
    if (!InProcessWithConfig({{"geometry_max", "2000.0"}, {"br_x", "2000.0"}, {"br_y", "2000.0"}})) return;
    ScannerLibrary library;
    ASSERT_TRUE(library.OpenScanner("test:0"));
    library.SetResolution(1200);
    EXPECT_FALSE(library.AcquireImage());
    EXPECT_NE(library.LibraryErrorText().find("Not enough memory"), std::string::npos) << library.LibraryErrorText();
    EXPECT_LE(library.GetLibraryState(), 5);
    // The device was stopped: a page that fits comes at once.
    library.SetResolution(10);
    EXPECT_TRUE(library.AcquireImage()) << library.LibraryErrorText();
}

}  // namespace
}  // namespace lq::test

/*
 * Checks that pages scanned from test:0 are written as BMP, PNG, JPEG, TIFF, GIF and PDF files
 * with the expected size, resolution, depth and compression, and that failed writes leave no file
 * behind. Results are checked by outside tools (qpdf, pdfinfo, pdfimages, tiffinfo) and by the
 * image_facts.py script. ImageFileTest opens the device afresh for each test, at 75 dpi and paper
 * size 1, so every page is 620 x 876. Page scans one page and Save writes it. Multipage tests keep
 * the order BeginMultipageFile, AppendPage, EndMultipageFile. Disk-full cases lower RLIMIT_FSIZE
 * with SIGXFSZ ignored, then restore the limit before checking the result.
 */
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <regex>
#include <sstream>

#include "server/scanner/ScannerLibrary.h"
#include "tests/scanner/ScannerTestSupport.h"

namespace lq::test {
namespace {

// Runs image_facts.py from the test scripts folder and returns its output with trailing newlines
// stripped, so callers can compare it to bare answers such as "same" or "3". Arguments are joined
// into one command string, which is why callers pass paths through ShellQuote.
std::string Python(const std::string& arguments)
{
    CommandResult result =
        RunCommand("/usr/bin/python3 " + std::string(LQ_TEST_SCRIPTS_DIR) + "/image_facts.py " + arguments);
    while (!result.output.empty() && result.output.back() == '\n') result.output.pop_back();
    return result.output;
}

int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    // The search resumes one character past each match, so overlapping matches count: "aa" is
    // found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// A scanner open on test:0 at 75 dpi over an A4 area, and pages from it.
class ImageFileTest : public ScannerTest {
protected:
    // Tracing goes to trace.log in the test folder, which several tests search afterwards for
    // messages such as "does not fit" or "libtiff error". A failed open ends the test here, since
    // ASSERT in SetUp stops the test body from running.
    void SetUp() override
    {
        ScannerTest::SetUp();
        library_.SetTraceFile(Path("trace.log"));
        library_.SetTracing(true);
        ASSERT_TRUE(library_.OpenScanner("test:0"));
        library_.SetResolution(75);
        library_.SetPaperSize(1);
    }

    // The tests show pixel type 0 read back as 1-bit ("1"), 1 as gray ("L") and 2 as colour
    // ("RGB"). On failure this records a non-fatal failure and returns an empty handle, so callers
    // still ASSERT_TRUE on it.
    ImageHandle Page(int pixelType)
    {
        library_.SetPixelType(pixelType);
        ImageHandle image = library_.AcquireImage();
        EXPECT_TRUE(image) << library_.LibraryErrorText();
        return image;
    }

    // Returns the path even when saving failed, so nested calls such as SamePixels(path,
    // Save(...)) still run and report the failure as well.
    std::string Save(const ScannerImage& image, const std::string& name)
    {
        const std::string path = Path(name);
        EXPECT_TRUE(library_.SaveImage(image, path)) << library_.LibraryErrorText();
        return path;
    }

    ScannerLibrary library_;
};

// resolution says whether the format keeps the dpi: GIF does not, and reads back as "- -".
// lossless says whether the pixels must match the PNG reference.
struct Format {
    int pixelType;
    const char* extension;
    const char* mode;  // as PIL reads the file
    bool resolution;
    bool lossless;
};

class EveryFormatTest : public ImageFileTest, public ::testing::WithParamInterface<Format> {};

TEST_P(EveryFormatTest, ReadsBackWithItsSizeResolutionAndDepth)
{
    const Format& format = GetParam();
    ImageHandle image = Page(format.pixelType);
    ASSERT_TRUE(image);
    const std::string reference = Save(*image, "reference.png");
    const std::string path = Save(*image, std::string("page.") + format.extension);
    // ImageFacts gives "width height mode xdpi ydpi". For example, Format{1, "png", "L", true,
    // true} expects "620 876 L 75 75".
    EXPECT_EQ(ImageFacts(path), std::string("620 876 ") + format.mode + (format.resolution ? " 75 75" : " - -"));
    if (format.lossless) {
        EXPECT_TRUE(SamePixels(path, reference));
    }
}

// Mixed-case extensions such as "TIFF", "JPG" and "Gif" check that the format is picked whatever
// the case. Each extension and pixel type pair appears once, so generated names like "jpeg_1" or
// "Gif_2" stay unique, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Pages, EveryFormatTest,
                         ::testing::Values(Format{0, "bmp", "1", true, true}, Format{0, "png", "1", true, true},
                                           Format{0, "jpg", "L", true, false}, Format{0, "tif", "1", true, true},
                                           Format{0, "gif", "P", false, true}, Format{1, "bmp", "L", true, true},
                                           Format{1, "png", "L", true, true}, Format{1, "jpeg", "L", true, false},
                                           Format{1, "TIFF", "L", true, true}, Format{1, "gif", "L", false, true},
                                           Format{2, "BMP", "RGB", true, true}, Format{2, "png", "RGB", true, true},
                                           Format{2, "JPG", "RGB", true, false}, Format{2, "tiff", "RGB", true, true},
                                           // GIF has 256 colours; the colour pattern has more.
                                           Format{2, "Gif", "P", false, false}),
                         [](const ::testing::TestParamInfo<Format>& info) {
                             return std::string(info.param.extension) + "_" + std::to_string(info.param.pixelType);
                         });

// 1-bit pages go into the PDF as CCITT, while gray and colour pages go in as JPEG. The page size
// follows from pixels over dpi times 72 points: 620 / 75 * 72 = 595.2 and 876 / 75 * 72 = 840.96.
TEST_F(ImageFileTest, PdfPagesAreJpegOrGroupFourSizedByTheResolution)
{
    for (int pixelType : {0, 1, 2}) {
        SCOPED_TRACE(pixelType);
        ImageHandle image = Page(pixelType);
        ASSERT_TRUE(image);
        const std::string path = Save(*image, "page.pdf");
        const CommandResult check = RunCommand("qpdf --check " + ShellQuote(path));
        EXPECT_EQ(check.exitCode, 0) << check.output;
        EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
        const std::string info = RunCommand("pdfinfo " + ShellQuote(path)).output;
        EXPECT_TRUE(std::regex_search(info, std::regex(R"(Pages:\s+1\n)"))) << info;
        // 620 x 876 pixels at 75 dpi.
        EXPECT_NE(info.find("Page size:       595.2 x 840.96 pts"), std::string::npos) << info;
        const std::string images = RunCommand("pdfimages -list " + ShellQuote(path)).output;
        // Indexed by pixel type, so the entries must stay in the order 0, 1, 2.
        const char* expected[] = {"620   876  gray    1   1  ccitt", "620   876  gray    1   8  jpeg",
                                  "620   876  rgb     3   8  jpeg"};
        EXPECT_NE(images.find(expected[pixelType]), std::string::npos) << images;
        if (pixelType == 0) {
            // Group 4 is lossless: poppler decodes the scanned pixels.
            Save(*image, "reference.png");
            // pdfimages names the first extracted image with the prefix plus "-000", hence
            // extracted-000.png.
            ASSERT_EQ(RunCommand("pdfimages -png " + ShellQuote(path) + " " + ShellQuote(Path("extracted"))).exitCode,
                      0);
            EXPECT_TRUE(SamePixels(Path("extracted-000.png"), Path("reference.png")));
        }
    }
}

// The script is expected to answer "same" for the quality it is given, both for the JPEG file and
// for the JPEG stream inside the PDF. The PDF stream is pulled out unchanged by pdfimages -j.
TEST_F(ImageFileTest, JpegQualityReachesJpegFilesAndPdfPages)
{
    ImageHandle image = Page(2);
    ASSERT_TRUE(image);
    for (int quality : {10, 75, 95}) {
        SCOPED_TRACE(quality);
        library_.SetJpegQuality(quality);
        const std::string jpeg = Save(*image, "page.jpg");
        EXPECT_EQ(Python("quality " + ShellQuote(jpeg) + " " + std::to_string(quality)), "same");
        const std::string pdf = Save(*image, "page.pdf");
        ASSERT_EQ(RunCommand("pdfimages -j " + ShellQuote(pdf) + " " + ShellQuote(Path("extracted"))).exitCode, 0);
        EXPECT_EQ(Python("quality " + ShellQuote(Path("extracted-000.jpg")) + " " + std::to_string(quality)), "same");
    }
    // Qualities outside 1..100 are brought into that range.
    library_.SetJpegQuality(250);
    // 250 is brought down to 100, and -3 below is raised to 1.
    EXPECT_EQ(Python("quality " + ShellQuote(Save(*image, "high.jpg")) + " 100"), "same");
    library_.SetJpegQuality(-3);
    EXPECT_EQ(Python("quality " + ShellQuote(Save(*image, "low.jpg")) + " 1"), "same");
}

// code is the TIFF compression value set for the pixel type, named by scheme in each case.
// fallback says whether the trace should report that the code does not fit the page.
struct Compression {
    int pixelType;
    int code;
    const char* scheme;       // as tiffinfo names it
    const char* photometric;  // as tiffinfo names it
    bool fallback;
};

class TiffCompressionTest : public ImageFileTest, public ::testing::WithParamInterface<Compression> {};

TEST_P(TiffCompressionTest, WritesTheCompressionThatFitsThePage)
{
    const Compression& c = GetParam();
    ImageHandle image = Page(c.pixelType);
    ASSERT_TRUE(image);
    // Set after the page is scanned but before it is saved, so the setting takes effect when the
    // file is written, not when the page is scanned.
    library_.SetTiffCompression(c.pixelType, c.code);
    EXPECT_FALSE(library_.HasLibraryError()) << library_.LibraryErrorText();
    const std::string path = Save(*image, "page.tif");
    const std::string info = RunCommand("tiffinfo " + ShellQuote(path)).output;
    EXPECT_NE(info.find(std::string("Compression Scheme: ") + c.scheme + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find(std::string("Photometric Interpretation: ") + c.photometric + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Resolution: 75, 75 pixels/inch"), std::string::npos) << info;
    EXPECT_EQ(ImageFacts(path).substr(0, 7), "620 876");
    // Code 7 is JPEG, which is lossy, so only the other codes are compared pixel for pixel.
    if (c.code != 7) {
        EXPECT_TRUE(SamePixels(path, Save(*image, "reference.png")));
    }
    // Fallback cases: JPEG on a 1-bit page becomes Group 4; Group 4 on gray and CCITT RLE on
    // colour become LZW.
    EXPECT_EQ(ReadFile(Path("trace.log")).find("does not fit") != std::string::npos, c.fallback);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, TiffCompressionTest,
    ::testing::Values(
        Compression{0, 1, "None", "min-is-white", false}, Compression{0, 2, "CCITT RLE", "min-is-white", false},
        Compression{0, 3, "CCITT Group 3", "min-is-white", false},
        Compression{0, 4, "CCITT Group 4", "min-is-white", false}, Compression{0, 5, "LZW", "min-is-white", false},
        Compression{0, 32773, "PackBits", "min-is-white", false}, Compression{1, 7, "JPEG", "min-is-black", false},
        Compression{1, 32773, "PackBits", "min-is-black", false}, Compression{2, 7, "JPEG", "YCbCr", false},
        Compression{2, 5, "LZW", "RGB color", false}, Compression{2, 32773, "PackBits", "RGB color", false},
        // Codes that do not fit the page fall back to a lossless one.
        Compression{0, 7, "CCITT Group 4", "min-is-white", true}, Compression{1, 4, "LZW", "min-is-black", true},
        Compression{2, 2, "LZW", "RGB color", true}),
    [](const ::testing::TestParamInfo<Compression>& info) {
        return "Type" + std::to_string(info.param.pixelType) + "Code" + std::to_string(info.param.code);
    });

// A refused call keeps the code set before it: the final file is LZW even though codes 6 and 7
// were asked for later. A successful call leaves no error, so HasLibraryError is false again after
// the call that follows the refused one.
TEST_F(ImageFileTest, UnknownTiffCompressionsAreRefusedAndTheEarlierOneKept)
{
    ImageHandle image = Page(2);
    ASSERT_TRUE(image);
    library_.SetTiffCompression(2, 5);
    EXPECT_FALSE(library_.HasLibraryError());
    library_.SetTiffCompression(2, 6);
    EXPECT_NE(library_.LibraryErrorText().find("compression 6"), std::string::npos) << library_.LibraryErrorText();
    library_.SetTiffCompression(2, 5);
    EXPECT_FALSE(library_.HasLibraryError());
    library_.SetTiffCompression(3, 7);
    EXPECT_NE(library_.LibraryErrorText().find("pixel type 3"), std::string::npos) << library_.LibraryErrorText();
    const std::string info = RunCommand("tiffinfo " + ShellQuote(Save(*image, "page.tif"))).output;
    EXPECT_NE(info.find("Compression Scheme: LZW"), std::string::npos) << info;
}

// Pages are appended colour, gray, then 1-bit. Each page is freed before the next is scanned.
TEST_F(ImageFileTest, MultipageTiffAndPdfHoldThreePagesOfAnyDepth)
{
    for (const char* name : {"pages.tif", "pages.pdf"}) {
        SCOPED_TRACE(name);
        const std::string path = Path(name);
        ASSERT_TRUE(library_.BeginMultipageFile(path)) << library_.LibraryErrorText();
        for (int pixelType : {2, 1, 0}) {
            ImageHandle image = Page(pixelType);
            ASSERT_TRUE(image);
            EXPECT_TRUE(library_.AppendPage(*image)) << library_.LibraryErrorText();
            library_.FreeImage(image);
        }
        ASSERT_TRUE(library_.EndMultipageFile()) << library_.LibraryErrorText();
    }
    const std::string tiff = RunCommand("tiffinfo " + ShellQuote(Path("pages.tif"))).output;
    // tiffinfo prints one directory header per page, so three headers means three pages.
    EXPECT_EQ(Count(tiff, "TIFF Directory at offset"), 3) << tiff;
    EXPECT_EQ(Count(tiff, "Image Width: 620 Image Length: 876"), 3);
    EXPECT_EQ(Count(tiff, "Subfile Type: multi-page document"), 3) << tiff;
    EXPECT_EQ(Python("frames " + ShellQuote(Path("pages.tif"))), "3");

    const CommandResult check = RunCommand("qpdf --check " + ShellQuote(Path("pages.pdf")));
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
    const std::string info = RunCommand("pdfinfo " + ShellQuote(Path("pages.pdf"))).output;
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(Pages:\s+3\n)"))) << info;
    const std::string images = RunCommand("pdfimages -list " + ShellQuote(Path("pages.pdf"))).output;
    // Two JPEG images (colour and gray) and one CCITT image (1-bit), as in the single-page PDF
    // test.
    EXPECT_EQ(Count(images, " jpeg "), 2) << images;
    EXPECT_EQ(Count(images, " ccitt "), 1) << images;
}

TEST_F(ImageFileTest, MultipageFilesRefuseOtherFormatsAndKeepNoEmptyFile)
{
    ImageHandle image = Page(1);
    ASSERT_TRUE(image);
    // PNG cannot hold several pages. The refused Begin leaves no file open, so the Append and End
    // calls after it fail too.
    EXPECT_FALSE(library_.BeginMultipageFile(Path("pages.png")));
    EXPECT_TRUE(library_.HasLibraryError());
    EXPECT_FALSE(std::filesystem::exists(Path("pages.png")));
    EXPECT_FALSE(library_.AppendPage(*image));
    EXPECT_FALSE(library_.EndMultipageFile());
    // A missing folder is found at Begin, not later.
    EXPECT_FALSE(library_.BeginMultipageFile(Path("missing/pages.pdf")));

    for (const char* name : {"empty.tif", "empty.pdf"}) {
        ASSERT_TRUE(library_.BeginMultipageFile(Path(name)));
        // Ending with no pages returns false and removes the file that Begin created.
        EXPECT_FALSE(library_.EndMultipageFile());
        EXPECT_FALSE(std::filesystem::exists(Path(name))) << name;
    }

    // Beginning a second file completes the first with the pages it has.
    ASSERT_TRUE(library_.BeginMultipageFile(Path("first.pdf")));
    ASSERT_TRUE(library_.AppendPage(*image));
    // The first file is completed with its one page before the TIFF is opened, so first.pdf passes
    // qpdf and second.tif has a single frame.
    ASSERT_TRUE(library_.BeginMultipageFile(Path("second.tif")));
    ASSERT_TRUE(library_.AppendPage(*image));
    ASSERT_TRUE(library_.EndMultipageFile());
    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(Path("first.pdf"))).exitCode, 0);
    EXPECT_EQ(Python("frames " + ShellQuote(Path("second.tif"))), "1");
}

TEST_F(ImageFileTest, MultipageFilesKeepToTheirSizeLimit)
{
    ImageHandle image = Page(2);
    ASSERT_TRUE(image);
    for (const char* name : {"pages.tif", "pages.pdf"}) {
        SCOPED_TRACE(name);
        const std::string path = Path(name);
        // The limit is lifted first so the first page always fits; the limit is then set from that
        // page's real size.
        library_.SetFileSizeLimit(std::numeric_limits<std::uint64_t>::max());
        ASSERT_TRUE(library_.BeginMultipageFile(path));
        ASSERT_TRUE(library_.AppendPage(*image));
        const auto onePage = std::filesystem::file_size(path);
        // The limit is one and a half pages. Appending the same page again would come to about two
        // pages, so it is refused: for a 40,000-byte page the limit is 60,000. The file must keep
        // exactly its one-page size, and End still succeeds.
        library_.SetFileSizeLimit(onePage + onePage / 2);
        EXPECT_FALSE(library_.AppendPage(*image));
        EXPECT_NE(library_.LibraryErrorText().find("larger than"), std::string::npos) << library_.LibraryErrorText();
        EXPECT_EQ(std::filesystem::file_size(path), onePage);
        EXPECT_TRUE(library_.EndMultipageFile()) << library_.LibraryErrorText();
    }
    const std::string tiff = RunCommand("tiffinfo " + ShellQuote(Path("pages.tif"))).output;
    EXPECT_EQ(Count(tiff, "TIFF Directory at offset"), 1) << tiff;
    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(Path("pages.pdf"))).exitCode, 0);
    EXPECT_TRUE(std::regex_search(RunCommand("pdfinfo " + ShellQuote(Path("pages.pdf"))).output,
                                  std::regex(R"(Pages:\s+1\n)")));
}

TEST_F(ImageFileTest, AMultipagePdfThatCannotBeCompletedIsNotKept)
{
    ImageHandle image = Page(2);
    ASSERT_TRUE(image);
    const std::string path = Path("pages.pdf");
    ASSERT_TRUE(library_.BeginMultipageFile(path));
    ASSERT_TRUE(library_.AppendPage(*image));
    ASSERT_TRUE(library_.AppendPage(*image));
    // The disk fills up just as the page tree and trailer are written.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit tight = saved;
    // Only 16 bytes of room beyond the two pages already written, too little for what
    // EndMultipageFile writes last.
    tight.rlim_cur = std::filesystem::file_size(path) + 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    const bool completed = library_.EndMultipageFile();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(library_.HasLibraryError());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ImageFileTest, AppendingToAFileThatIsNoLongerATiffFailsWithLibtiffsReason)
{
    ImageHandle image = Page(1);
    ASSERT_TRUE(image);
    const std::string path = Path("pages.tif");
    ASSERT_TRUE(library_.BeginMultipageFile(path));
    ASSERT_TRUE(library_.AppendPage(*image));
    // Replaces the TIFF on disk with plain text between two appends. The next append fails, and
    // the trace must carry libtiff's own error text.
    std::ofstream(path, std::ios::trunc) << "not a TIFF file at all";
    EXPECT_FALSE(library_.AppendPage(*image));
    EXPECT_TRUE(library_.HasLibraryError());
    EXPECT_NE(ReadFile(Path("trace.log")).find("libtiff error"), std::string::npos);
    library_.EndMultipageFile();
}

TEST_F(ImageFileTest, WritingFailuresAreReportedAndLeaveNoFile)
{
    ImageHandle image = Page(2);
    ASSERT_TRUE(image);
    // An unknown extension, and below a name with no extension at all, give no format to write.
    EXPECT_FALSE(library_.SaveImage(*image, Path("page.xyz")));
    EXPECT_NE(library_.LibraryErrorText().find("No image format"), std::string::npos);
    EXPECT_FALSE(library_.SaveImage(*image, Path("page")));
    EXPECT_FALSE(library_.WriteImage(*image, Path("missing/page.png")));
    EXPECT_TRUE(library_.HasLibraryError());
    EXPECT_FALSE(std::filesystem::exists(Path("page.xyz")));
    // A disk that fills up: the write fails and the name is taken away.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    for (const char* name : {"full.png", "full.pdf", "full.bmp", "full.jpg"}) {
        SCOPED_TRACE(name);
        rlimit tight = saved;
        // 64 bytes is too small for a whole page in any of these formats, so each write fails part
        // way through. "File too large" is the system's text for that error, and the partly
        // written file must be removed.
        tight.rlim_cur = 64;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
        const bool written = library_.SaveImage(*image, Path(name));
        ::setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_FALSE(written);
        EXPECT_NE(library_.LibraryErrorText().find("File too large"), std::string::npos) << library_.LibraryErrorText();
        EXPECT_FALSE(std::filesystem::exists(Path(name)));
    }
    // A link in the file's place is replaced by the new file, never written
    // through: what it pointed to stays as it was.
    {
        std::ofstream(Path("kept.txt")) << "kept";
        std::filesystem::create_symlink(Path("kept.txt"), Path("linked.png"));
        // Saving replaces the link itself with a new file, so kept.txt keeps its four bytes.
        EXPECT_TRUE(library_.SaveImage(*image, Path("linked.png")));
        EXPECT_FALSE(std::filesystem::is_symlink(Path("linked.png")));
        std::ifstream kept(Path("kept.txt"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
    }
    // A folder in the file's place is not a file the write may take away.
    std::filesystem::create_directory(Path("folder.png"));
    // The write fails and the folder stays in place. A normal save afterwards succeeds and leaves
    // no error behind.
    EXPECT_FALSE(library_.SaveImage(*image, Path("folder.png")));
    EXPECT_TRUE(std::filesystem::is_directory(Path("folder.png")));
    EXPECT_TRUE(library_.SaveImage(*image, Path("page.png")));
    EXPECT_FALSE(library_.HasLibraryError());
}

TEST_F(ImageFileTest, SetImageResolutionReachesTheFile)
{
    ImageHandle image = Page(1);
    ASSERT_TRUE(image);
    // The resolution set on the page goes into the file in place of the 75 dpi it was scanned at.
    library_.SetImageResolution(*image, 200.0, 300.0);
    EXPECT_EQ(ImageFacts(Save(*image, "page.png")), "620 876 L 200 300");
    EXPECT_EQ(ImageFacts(Save(*image, "page.tif")), "620 876 L 200 300");
    // A zero resolution is refused, and the earlier 200 dpi is kept.
    library_.SetImageResolution(*image, 0.0, 300.0);
    EXPECT_TRUE(library_.HasLibraryError());
    EXPECT_EQ(ScannerLibrary::ImageXResolution(*image), 200);
    // JPEG holds 16-bit densities: a larger one is left out, not cut down.
    library_.SetImageResolution(*image, 70000.0, 70000.0);
    EXPECT_FALSE(library_.HasLibraryError());
    // 70000 does not fit JPEG's 16-bit density fields, so the JPEG reads back with no resolution
    // at all. PNG keeps the full value.
    EXPECT_EQ(ImageFacts(Save(*image, "dense.jpg")), "620 876 L - -");
    EXPECT_EQ(ImageFacts(Save(*image, "dense.png")), "620 876 L 70000 70000");
}

TEST_F(ImageFileTest, CropToLetterAtThreeHundredDpiAndClipBeyondThePage)
{
    // Paper size 0 at 300 dpi gives a 3507 x 3507 page from test:0, as the two asserts check.
    library_.SetPaperSize(0);
    library_.SetResolution(300);
    ImageHandle image = Page(2);
    ASSERT_TRUE(image);
    ASSERT_EQ(ScannerLibrary::ImageWidth(*image), 3507);
    ASSERT_EQ(ScannerLibrary::ImageHeight(*image), 3507);
    library_.SetImageResolution(*image, 300.0, 300.0);
    // Letter size in pixels: 8.5 * 300 = 2550 wide and 11 * 300 = 3300 high.
    const int width = static_cast<int>(8.5 * 300);
    const int height = static_cast<int>(11.0 * 300);
    ImageHandle letter = library_.CropImage(*image, 0, 0, width, height);
    ASSERT_TRUE(letter);
    EXPECT_EQ(ScannerLibrary::ImageWidth(*letter), 2550);
    EXPECT_EQ(ScannerLibrary::ImageHeight(*letter), 3300);
    EXPECT_EQ(ScannerLibrary::ImageXResolution(*letter), 300);

    // A crop larger than the page is clipped to the whole page, 3507 x 3507.
    ImageHandle all = library_.CropImage(*image, 0, 0, 5000, 5000);
    ASSERT_TRUE(all);
    EXPECT_EQ(ScannerLibrary::ImageWidth(*all), 3507);
    EXPECT_EQ(ScannerLibrary::ImageHeight(*all), 3507);
    // Column 3507 is one past the last column, so nothing is left to crop. A zero width and a
    // negative left edge are refused too.
    EXPECT_FALSE(library_.CropImage(*image, 3507, 0, 10, 10));
    EXPECT_TRUE(library_.HasLibraryError());
    EXPECT_FALSE(library_.CropImage(*image, 0, 0, 0, 10));
    EXPECT_FALSE(library_.CropImage(*image, -1, 0, 10, 10));
}

TEST_F(ImageFileTest, CropsKeepThePixelsDepthAndResolution)
{
    for (int pixelType : {0, 1, 2}) {
        SCOPED_TRACE(pixelType);
        ImageHandle image = Page(pixelType);
        ASSERT_TRUE(image);
        const std::string whole = Save(*image, "whole.png");
        // A 101 x 50 piece taken at column 13, row 21. The script compares it with the same area
        // of the whole page.
        ImageHandle part = library_.CropImage(*image, 13, 21, 101, 50);
        ASSERT_TRUE(part);
        EXPECT_EQ(ScannerLibrary::ImageDepth(*part), ScannerLibrary::ImageDepth(*image));
        const std::string cut = Save(*part, "part.png");
        EXPECT_EQ(ImageFacts(cut).substr(0, 7), "101 50 ");
        // The last five characters of the facts are the dpi pair, which must still be 75 75.
        EXPECT_EQ(ImageFacts(cut).substr(ImageFacts(cut).size() - 5), "75 75");
        EXPECT_EQ(Python("part " + ShellQuote(cut) + " " + ShellQuote(whole) + " 13 21"), "same");
        // Clipped at the right and bottom edges.
        ImageHandle corner = library_.CropImage(*image, 600, 850, 100, 100);
        ASSERT_TRUE(corner);
        EXPECT_EQ(ScannerLibrary::ImageWidth(*corner), 20);
        EXPECT_EQ(ScannerLibrary::ImageHeight(*corner), 26);
    }
}

// Scans test:0 at 50 dpi once in each pixel type and hands each page on.
void ForEachPixelType(ScannerLibrary& library, const std::function<void(const ScannerImage&)>& check)
{
    // An ASSERT in this helper returns only from the helper, not from the calling test. The test
    // goes on after it with no page checked.
    ASSERT_TRUE(library.OpenScanner("test:0"));
    library.SetResolution(50);
    for (int pixelType : {0, 1, 2}) {
        SCOPED_TRACE(pixelType);
        library.SetPixelType(pixelType);
        ImageHandle image = library.AcquireImage();
        ASSERT_TRUE(image);
        check(*image);
    }
}

// Pages of one colour (blank sheets) in every format and pixel type.
TEST_F(ScannerTest, SingleColourPagesAreWrittenInEveryFormat)
{
    // The test ends quietly when InProcessWithConfig returns false. Otherwise test:0 is set to
    // scan solid white pages.
    if (!InProcessWithConfig({{"test-picture", "\"Solid white\""}})) return;
    ScannerLibrary library;
    ForEachPixelType(library, [&](const ScannerImage& image) {
        const std::string reference = Path("page.png");
        ASSERT_TRUE(library.SaveImage(image, reference));
        for (const char* extension : {"bmp", "gif", "tif"}) {
            const std::string path = Path(std::string("page.") + extension);
            ASSERT_TRUE(library.SaveImage(image, path)) << extension << ": " << library.LibraryErrorText();
            // BMP, GIF and TIFF must hold exactly the pixels of the PNG. JPEG and PDF below only
            // need to be written.
            EXPECT_TRUE(SamePixels(path, reference)) << extension;
        }
        for (const char* extension : {"jpg", "pdf"})
            EXPECT_TRUE(library.SaveImage(image, Path(std::string("page.") + extension))) << extension;
    });
}

// The cases show that a page counts as blank when its dark part is no more than the threshold. A
// white page is blank even at 0.0, and a black page only at 1.0.
struct Blankness {
    const char* picture;
    double threshold;
    bool blank;
};

class BlankPageTest : public ScannerTest, public ::testing::WithParamInterface<Blankness> {};

TEST_P(BlankPageTest, MeasuresTheDarkPartOfThePage)
{
    const Blankness& b = GetParam();
    if (!InProcessWithConfig({{"test-picture", std::string("\"") + b.picture + "\""}})) return;
    ScannerLibrary library;
    ForEachPixelType(library,
                     [&](const ScannerImage& image) { EXPECT_EQ(library.IsBlankPage(image, b.threshold), b.blank); });
}

INSTANTIATE_TEST_SUITE_P(TestPictures, BlankPageTest,
                         ::testing::Values(Blankness{"Solid white", 0.02, true}, Blankness{"Solid white", 0.0, true},
                                           Blankness{"Solid black", 0.02, false}, Blankness{"Solid black", 1.0, true},
                                           Blankness{"Color pattern", 0.02, false}, Blankness{"Grid", 0.02, false}),
                         [](const ::testing::TestParamInfo<Blankness>& info) {
                             // Spaces are dropped and the threshold is given in whole percent, so
                             // names come out as, for example, "SolidBlack_Threshold100Percent".
                             // This keeps the two Solid white and two Solid black cases apart.
                             std::string name = info.param.picture;
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name + "_Threshold" + std::to_string(std::lround(info.param.threshold * 100)) +
                                    "Percent";
                         });

}  // namespace
}  // namespace lq::test

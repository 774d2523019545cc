// The PDF text layer without a recogniser: words given by hand, read back by
// poppler (pdftotext, pdffonts), checked by qpdf, the font by FreeType.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>

#include <leptonica/allheaders.h>

#include "server/documents/TextFile.h"
#include "server/imagefiles/EncoderSettings.h"
#include "server/imagefiles/FileFolder.h"
#include "server/imagefiles/ImageFileWriter.h"
#include "server/imagefiles/MultipageFile.h"
#include "server/imagefiles/PageText.h"
#include "server/imagefiles/PdfTextFont.h"
#include "server/imagefiles/PdfWriter.h"
#include "server/imagefiles/PixDeleter.h"
#include "server/imagefiles/ScannerImage.h"
#include "server/imagefiles/TraceWriter.h"
#include "tests/documents/DocumentTestSupport.h"

namespace lq::test {
namespace {

constexpr int kDpi = 300;

// A blank page of the given depth, 1240 x 1754 pixels (A5 at 300 dpi).
ImageHandle BlankPage(int depth)
{
    // pixCreate gives zeroed pixels. For gray and colour that is black, so pixSetAll turns them
    // white, while at 1 bit zero already means white.
    PixPtr pix(pixCreate(1240, 1754, depth));
    if (depth > 1) pixSetAll(pix.get());
    // The resolution stored in the Pix is what lets the PDF page size follow from 300 dpi.
    pixSetResolution(pix.get(), kDpi, kDpi);
    return ImageHandle(new ScannerImage(std::move(pix)));
}

// Words in a line starting at (left, baseline), each `width` pixels wide
// with a gap of 30.
TextLine Line(const std::vector<std::string>& words, int left, int baseline, int width, double slope = 0)
{
    TextLine line;
    // Every line gets the same metrics, letters 50 high with a 10 pixel descent. These match each
    // word box below, which runs from 40 above the baseline to 10 below it.
    line.letterHeight = 50;
    line.descent = 10;
    line.baseX1 = left;
    line.baseY1 = baseline;
    // right is where the last gap ends. For four words 220 wide from 150: 150 + 4 * (220 + 30) =
    // 1150.
    const int right = left + static_cast<int>(words.size()) * (width + 30);
    line.baseX2 = right;
    // The baseline end moves by slope pixels per pixel across the line. With slope -tan 3°, about
    // -0.052, over 1000 pixels the end sits about 52 pixels higher.
    line.baseY2 = baseline + slope * (right - left);
    for (const std::string& text : words) {
        // Each word rests on the baseline at its own left edge, so on a slant the boxes step along
        // the line rather than sharing one height.
        const int y = baseline + static_cast<int>(slope * (left - line.baseX1));
        line.words.push_back(TextWord{text, left, y - 40, left + width, y + 10});
        left += width + 30;
    }
    return line;
}

class SearchablePdfTest : public ScannerTest {
protected:
    // Same single-page write as in the recognition tests: Begin, AddPage with 75 and no size
    // limit, End, stopping at the first failure.
    std::string Write(const ImageHandle& page, const PageText* text, const std::string& name)
    {
        const std::string path = Path(name);
        PdfWriter pdf;
        std::string failure;
        EXPECT_TRUE(pdf.Begin(folder_, path, failure) &&
                    pdf.AddPage(*page, 75, std::numeric_limits<std::uint64_t>::max(), failure, text) &&
                    pdf.End(failure))
            << failure;
        return path;
    }

    FileFolder folder_;
};

TEST_F(SearchablePdfTest, EveryScriptComesOutOfTheTextLayerOnItsWordsBoxes)
{
    PageText text;
    text.width = 1240;
    text.height = 1754;
    // Latin with accents, then Cyrillic, Greek, a euro sign, and a character beyond the Basic
    // Multilingual Plane, so every kind of code point must reach the text layer.
    text.lines.push_back(Line({"Lanternquill", "searchable", "naïve", "Größe"}, 150, 300, 220));
    text.lines.push_back(Line({"Съешь", "ещё", "этих", "булок"}, 150, 450, 220));
    text.lines.push_back(Line({"καλημέρα", "€100", "𝄞clef", "fi"}, 150, 600, 220));
    text.lines.back().paragraphStart = true;
    const ImageHandle page = BlankPage(8);
    const std::string pdf = Write(page, &text, "words.pdf");
    EXPECT_TRUE(CleanPdf(pdf));

    const std::string extracted = ReadFile(PdfToText(pdf));
    for (const TextLine& line : text.lines)
        for (const TextWord& word : line.words)
            EXPECT_NE(extracted.find(word.text), std::string::npos) << word.text << " not in:\n" << extracted;
    // The first line must also come out as one run with single spaces between its words, not only
    // as separate words.
    EXPECT_NE(extracted.find("Lanternquill searchable naïve Größe"), std::string::npos) << extracted;

    // The font is embedded, with a Unicode map.
    const std::string fonts = RunCommand("pdffonts " + ShellQuote(pdf)).output;
    // pdffonts columns: name, type, encoding, embedded, subset, Unicode map. So the font is an
    // embedded CID TrueType font with Identity-H encoding, not a subset, with a Unicode map.
    EXPECT_TRUE(std::regex_search(fonts, std::regex("LanternquillText +CID TrueType +Identity-H +yes +no +yes")))
        << fonts;

    // Each word lies where its box is: 72/300 points per pixel, y from the
    // bottom of the page.
    const std::string boxes = RunCommand("pdftotext -bbox " + ShellQuote(pdf) + " -").output;
    // One pixel at 300 dpi is 72/300 = 0.24 points, so a word at left 150 should start near 36
    // points.
    const double scale = 72.0 / kDpi;
    for (const TextLine& line : text.lines) {
        for (const TextWord& word : line.words) {
            const std::regex pattern("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">" +
                                     word.text + "</word>");
            std::smatch match;
            ASSERT_TRUE(std::regex_search(boxes, match, pattern)) << word.text << " in\n" << boxes;
            EXPECT_NEAR(std::stod(match[1]), word.left * scale, 0.5) << word.text;
            EXPECT_NEAR(std::stod(match[3]), word.right * scale, 0.5) << word.text;
            // Vertically only the middle of the reported box is tested, and it must fall between
            // the word box's top and bottom.
            const double middle = (std::stod(match[2]) + std::stod(match[4])) / 2;
            EXPECT_GT(middle, word.top * scale) << word.text;
            EXPECT_LT(middle, word.bottom * scale) << word.text;
        }
    }
}

TEST_F(SearchablePdfTest, ALineOnASlantKeepsItsWordsWhole)
{
    PageText text;
    text.width = 1240;
    text.height = 1754;
    // About -0.052, so the baseline climbs toward the right.
    const double slope = -std::tan(3 * M_PI / 180);
    text.lines.push_back(Line({"slanted", "words", "stay", "whole"}, 150, 500, 200, slope));
    const std::string pdf = Write(BlankPage(8), &text, "slant.pdf");
    EXPECT_TRUE(CleanPdf(pdf));
    const std::string extracted = ReadFile(PdfToText(pdf));
    // Each word must stand between whitespace or the ends of the text, so a word split in two or
    // run into its neighbour fails.
    for (const char* word : {"slanted", "words", "stay", "whole"})
        EXPECT_TRUE(std::regex_search(extracted, std::regex(std::string("(^|\\s)") + word + "(\\s|$)")))
            << word << " in:\n"
            << extracted;
}

TEST_F(SearchablePdfTest, AMultipagePdfGetsATextLayerOnThePagesThatHaveText)
{
    TraceWriter trace;
    EncoderSettings settings;
    std::string failure;
    const std::string path = Path("pages.pdf");
    {
        MultipageFile file(settings, folder_, trace);
        ASSERT_TRUE(file.Begin(path, failure)) << failure;
        int number = 0;
        // Depths 1, 8 and 24 give three pages. Only the 8-bit page, page 2, is given no text, so
        // pages 1 and 3 carry a layer and page 2 does not.
        for (int depth : {1, 8, 24}) {
            ++number;
            PageText text;
            text.width = 1240;
            text.height = 1754;
            // The second word carries the page number, so each page's extracted text shows which
            // page it came from.
            text.lines.push_back(Line({"page", "number" + std::to_string(number)}, 200, 400, 300));
            ASSERT_TRUE(file.Append(*BlankPage(depth), failure, depth == 8 ? nullptr : &text)) << failure;
        }
        ASSERT_TRUE(file.End(failure)) << failure;
    }
    EXPECT_TRUE(CleanPdf(path));
    EXPECT_NE(ReadFile(PdfToText(path, 1)).find("page number1"), std::string::npos);
    EXPECT_EQ(ReadFile(PdfToText(path, 2)).find_first_not_of("\f\n "), std::string::npos);
    EXPECT_NE(ReadFile(PdfToText(path, 3)).find("page number3"), std::string::npos);
    // The 1-bit page is still Group 4, the others JPEG.
    const std::string images = RunCommand("pdfimages -list " + ShellQuote(path)).output;
    // Rows begin with page and image number: image 0 on page 1 must be 1-bit ccitt, and image 2 on
    // page 3 must be 8-bit rgb jpeg.
    EXPECT_TRUE(std::regex_search(images, std::regex("1 +0 image +1240 +1754 +gray +1 +1 +ccitt"))) << images;
    EXPECT_TRUE(std::regex_search(images, std::regex("3 +2 image +1240 +1754 +rgb +3 +8 +jpeg"))) << images;
    // One font program serves the whole document.
    EXPECT_EQ(RunCommand("grep -c -a '/FontFile2' " + ShellQuote(path)).output, "1\n");
}

TEST_F(SearchablePdfTest, WithoutTextAPdfIsWrittenAsBefore)
{
    const ImageHandle page = BlankPage(8);
    const PageText empty;
    // blank has a size and one line whose only word is empty, so like empty it holds no text to
    // write.
    PageText blank = empty;
    blank.width = 1240;
    blank.height = 1754;
    blank.lines.push_back(Line({""}, 100, 100, 100));
    // The creation date is the only thing that may differ between two runs.
    const auto bytes = [&](const PageText* text, const std::string& name) {
        return std::regex_replace(ReadFile(Write(page, text, name)), std::regex("/CreationDate \\([^)]*\\)"), "");
    };
    const std::string plain = bytes(nullptr, "plain.pdf");
    // A text layer with nothing in it must leave the file byte for byte as with no layer at all,
    // and with no /Font anywhere.
    EXPECT_EQ(bytes(&empty, "empty.pdf"), plain);
    EXPECT_EQ(bytes(&blank, "blank.pdf"), plain);
    EXPECT_EQ(plain.find("/Font"), std::string::npos);
}

TEST_F(SearchablePdfTest, AStreamedPdfCarriesItsText)
{
    PageText text;
    text.width = 1240;
    text.height = 1754;
    text.lines.push_back(Line({"streamed", "text"}, 200, 400, 300));
    TraceWriter trace;
    EncoderSettings settings;
    ImageFileWriter writer(settings, folder_, trace);
    std::string bytes;
    std::string failure;
    // WriteStream hands the PDF out in chunks. The callback appends each one to bytes and returns
    // true to report that it was taken.
    ASSERT_TRUE(writer.WriteStream(
        *BlankPage(24), "pdf",
        [&](const void* data, std::size_t size) {
            bytes.append(static_cast<const char*>(data), size);
            return true;
        },
        failure, &text))
        << failure;
    const std::string path = Path("streamed.pdf");
    std::ofstream(path, std::ios::binary) << bytes;
    EXPECT_TRUE(CleanPdf(path));
    EXPECT_NE(ReadFile(PdfToText(path)).find("streamed text"), std::string::npos);
}

TEST_F(SearchablePdfTest, APageRefusedInAFolderLeavesTheDocumentWhole)
{
    // The file lives in a folder held by its descriptor, not in the current
    // directory, so the page that does not fit must be cut off through it.
    std::filesystem::create_directories(Path("out"));
    // O_DIRECTORY makes open fail unless the path is a directory. The descriptor goes to
    // FileFolder, and names given to Begin are relative to it.
    const int descriptor = open(Path("out").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(descriptor, 0);
    FileFolder folder;
    folder.Use(descriptor);
    PageText text;
    text.width = 1240;
    text.height = 1754;
    text.lines.push_back(Line({"kept"}, 200, 400, 300));
    PdfWriter pdf;
    std::string failure;
    ASSERT_TRUE(pdf.Begin(folder, "pages.pdf", failure)) << failure;
    // 200000 is the size bound passed with each page, and a blank 1-bit page fits within it.
    ASSERT_TRUE(pdf.AddPage(*BlankPage(1), 75, 200000, failure, &text)) << failure;
    // Noise does not compress: this colour page cannot fit.
    PixPtr noise(pixCreate(1240, 1754, 24));
    auto* bytes = reinterpret_cast<std::uint8_t*>(pixGetData(noise.get()));
    // Words per line times 4 bytes times 1754 rows covers the whole pixel buffer, row padding
    // included.
    for (std::size_t i = 0; i < static_cast<std::size_t>(pixGetWpl(noise.get())) * 4 * 1754; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    pixSetResolution(noise.get(), kDpi, kDpi);
    // The refused page must leave the PDF as it stood before it, so the next page and End still
    // make a valid two-page file.
    EXPECT_FALSE(pdf.AddPage(ScannerImage(std::move(noise)), 95, 200000, failure, &text));
    // The failure must not report that the earlier state could not be restored.
    EXPECT_EQ(failure.find("could not be restored"), std::string::npos) << failure;
    ASSERT_TRUE(pdf.AddPage(*BlankPage(1), 75, 200000, failure, &text)) << failure;
    ASSERT_TRUE(pdf.End(failure)) << failure;
    close(descriptor);
    const std::string path = Path("out/pages.pdf");
    EXPECT_TRUE(CleanPdf(path));
    EXPECT_TRUE(std::regex_search(RunCommand("pdfinfo " + ShellQuote(path)).output, std::regex("Pages: +2\n")));
    // The page after the refused one becomes page 2, and its text layer is there.
    EXPECT_NE(ReadFile(PdfToText(path, 2)).find("kept"), std::string::npos);
}

TEST_F(SearchablePdfTest, TheTextFontLoadsInFreeType)
{
    const std::string path = Path("font.ttf");
    // The font program's bytes are written to a file so that the script's font command can load
    // them with FreeType.
    std::ofstream(path, std::ios::binary) << PdfTextFont::Program();
    const CommandResult loaded =
        RunCommand("/usr/bin/python3 " + ShellQuote(LQ_TEXT_PAGE_SCRIPT) + " font " + ShellQuote(path));
    EXPECT_EQ(loaded.exitCode, 0) << loaded.output;
    // rfind at position 0 checks that the output begins with "loads".
    EXPECT_EQ(loaded.output.rfind("loads", 0), 0u) << loaded.output;
}

TEST_F(SearchablePdfTest, ATextFileHoldsThePagesSeparatedByFormFeeds)
{
    PageText first;
    first.width = first.height = 100;
    // Words on a line are written with single spaces between them, and each line ends with a
    // newline.
    first.lines.push_back(Line({"Erste", "Seite"}, 0, 50, 10));
    first.lines.push_back(Line({"zweite", "Zeile"}, 0, 80, 10));
    PageText blank;
    PageText third;
    third.lines.push_back(Line({"Третья"}, 0, 50, 10));
    third.lines.push_back(Line({"new", "paragraph"}, 0, 80, 10));
    third.lines.back().paragraphStart = true;
    TextFile file;
    std::string failure;
    ASSERT_TRUE(file.Begin(folder_, Path("pages.txt"), failure)) << failure;
    for (const PageText* page : {&first, &blank, &third}) ASSERT_TRUE(file.AddPage(*page, failure)) << failure;
    ASSERT_TRUE(file.End(failure)) << failure;
    // The blank page adds nothing but its form feed, so two form feeds meet. A paragraph start
    // puts an empty line before its line, and the file ends with a newline, not a form feed.
    EXPECT_EQ(ReadFile(Path("pages.txt")), "Erste Seite\nzweite Zeile\n\f\fТретья\n\nnew paragraph\n");
    EXPECT_EQ(file.Pages(), 3);

    // The same TextFile is begun again for a new file. With no pages added, End leaves it zero
    // bytes long.
    ASSERT_TRUE(file.Begin(folder_, Path("none.txt"), failure)) << failure;
    ASSERT_TRUE(file.End(failure)) << failure;
    EXPECT_EQ(folder_.Size(Path("none.txt")), 0);
}

}  // namespace
}  // namespace lq::test

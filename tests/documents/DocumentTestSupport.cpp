/*
 * Helpers for the document tests that hand most of the judging to outside programs. A Python
 * script, called with the subcommands page, found or rule, renders text pages and measures
 * recognised words and rule angles; pdftotext extracts text and qpdf checks a PDF's structure.
 * Results come from RunCommand's exit code and output, and failures are reported with EXPECT so
 * the calling test goes on. LoadPage reads an image with Leptonica into the server's ScannerImage.
 */
#include "tests/documents/DocumentTestSupport.h"

#include <cstdlib>

#include <leptonica/allheaders.h>

#include "server/imagefiles/PixDeleter.h"
#include "server/imagefiles/ScannerImage.h"

namespace lq::test {

namespace {

std::string Script()
{
    return "/usr/bin/python3 " + ShellQuote(LQ_TEXT_PAGE_SCRIPT) + " ";
}

}  // namespace

std::string RenderPage(const std::string& path, const std::string& options, const std::string& truth)
{
    const CommandResult result = RunCommand(Script() + "page " + ShellQuote(path) + " " + options +
                                            (truth.empty() ? "" : " --truth " + ShellQuote(truth)));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return path;
}

WordCount WordsFound(const std::string& truth, const std::string& text)
{
    WordCount count;
    const CommandResult result = RunCommand(Script() + "found " + ShellQuote(truth) + " " + ShellQuote(text));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The first output line is "found/total", and every line after it lists missing words.
    std::sscanf(result.output.c_str(), "%d/%d", &count.found, &count.total);
    const std::size_t line = result.output.find('\n');
    if (line != std::string::npos) count.missing = result.output.substr(line + 1);
    return count;
}

double RuleAngle(const std::string& image)
{
    const CommandResult result = RunCommand(Script() + "rule " + ShellQuote(image));
    // A failed run returns 1e9, so any angle-tolerance check against it fails.
    if (result.exitCode != 0) return 1e9;
    return std::strtod(result.output.c_str(), nullptr);
}

ImageHandle LoadPage(const std::string& path, int dpi)
{
    PixPtr pix(pixRead(path.c_str()));
    if (!pix) return nullptr;
    // A colormapped image is expanded to real pixel values, and 32-bit pixels are packed to 24
    // bits below, before the image is wrapped.
    if (pixGetColormap(pix.get()) != nullptr) pix.reset(pixRemoveColormap(pix.get(), REMOVE_CMAP_BASED_ON_SRC));
    if (pixGetDepth(pix.get()) == 32) pix.reset(pixConvert32To24(pix.get()));
    pixSetResolution(pix.get(), dpi, dpi);
    return ImageHandle(new ScannerImage(std::move(pix)));
}

std::string PdfToText(const std::string& pdf, int page)
{
    // A page number goes into the output name, for example "x.pdf.3.txt", so texts of different
    // pages do not overwrite each other.
    const std::string text = pdf + (page > 0 ? "." + std::to_string(page) : std::string()) + ".txt";
    const std::string pages = page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    const CommandResult result = RunCommand("pdftotext" + pages + " " + ShellQuote(pdf) + " " + ShellQuote(text));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return text;
}

::testing::AssertionResult CleanPdf(const std::string& pdf)
{
    const CommandResult check = RunCommand("qpdf --check " + ShellQuote(pdf));
    // A pass needs all three: exit code 0, no WARNING anywhere in the output, and qpdf's no-errors
    // sentence present.
    if (check.exitCode == 0 && check.output.find("WARNING") == std::string::npos &&
        check.output.find("No syntax or stream encoding errors found") != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "qpdf --check " << pdf << " (exit " << check.exitCode << "):\n"
                                         << check.output;
}

}  // namespace lq::test

#pragma once

#include <string>

#include <gtest/gtest.h>

#include "server/scanner/ScannerLibrary.h"
#include "tests/scanner/ScannerTestSupport.h"

namespace lq::test {

// Renders a text page (text_page.py page): options as that script takes
// them ("--lines 8 --angle 3 --mode RGB"); truth, when given, receives the
// page's words. Returns path.
std::string RenderPage(const std::string& path, const std::string& options, const std::string& truth = "");

// How many of the truth file's words a text file holds.
struct WordCount {
    int found = 0;
    int total = 0;
    std::string missing;
    double Share() const { return total > 0 ? static_cast<double>(found) / total : 0; }
};
WordCount WordsFound(const std::string& truth, const std::string& text);

// The angle of the rule in an image's top margin, degrees counter-clockwise
// (text_page.py rule); a large number when there is none.
double RuleAngle(const std::string& image);

// An image file (PNM or PNG) as a page the scanner library could have
// scanned: 1-bit, 8-bit gray or packed 24-bit colour, at dpi.
ImageHandle LoadPage(const std::string& path, int dpi);

// pdftotext's text of a PDF (one page, or all when page is 0) in a file
// beside it; returns that file's path.
std::string PdfToText(const std::string& pdf, int page = 0);

// qpdf --check finds nothing wrong, not even a warning.
::testing::AssertionResult CleanPdf(const std::string& pdf);

}  // namespace lq::test

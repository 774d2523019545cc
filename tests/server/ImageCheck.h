#pragma once

#include <map>
#include <string>
#include <vector>

namespace lqtest {

// Facts of an image file as a real decoder (Leptonica) reads it.
struct ImageFacts {
    bool decoded = false;
    int width = 0;
    int height = 0;
    int depth = 0;
};
ImageFacts decodeImage(const std::string& bytes);

// True when both images decode and hold the same pixels (compared as 32-bit
// RGB, or 8-bit gray when both are gray).
bool samePixels(const std::string& a, const std::string& b);

// Width, height and samples per pixel (1 gray, 3 colour) of an image file;
// false when it does not decode.
bool imageSize(const std::string& bytes, int& width, int& height, int& samples);

// True when both images decode and their pixels are equal where they overlap
// (from the top left corner of both); `compared` counts those pixels.
bool sameWhereOverlapping(const std::string& a, const std::string& b, long& compared);

// Scans with SANE's scanimage into PNM bytes, with the given SANE config
// folder and arguments (e.g. {"-d", "test:0", "--resolution", "100"}).
std::string scanimagePnm(const std::string& saneConfigDir, const std::vector<std::string>& args);

// Pages of a TIFF file as tiffinfo counts them; -1 when it cannot read it.
int tiffPages(const std::string& bytes);

// Pages of a PDF file as pdfinfo counts them; -1 when pdfinfo cannot read it
// or qpdf --check finds a fault.
int pdfPages(const std::string& bytes);

// zlib inflate of one whole stream; empty on failure.
std::string inflateAll(const std::string& packed);

// Runs a program with arguments; its exit code, and its stdout in out.
int runProgram(const std::vector<std::string>& argv, std::string& out);

}  // namespace lqtest

#pragma once

#include <cstdio>
#include <string>

namespace lq {

class ScannerImage;

// Writes a page as PNG through libpng: 1-bit gray, 8-bit gray or 8-bit RGB,
// with the resolution in a pHYs chunk.
class PngWriter {
public:
    static bool Write(const ScannerImage& image, FILE* file, std::string& failure);
};

}  // namespace lq

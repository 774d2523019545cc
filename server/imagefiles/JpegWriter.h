#pragma once

#include <cstdio>
#include <string>

namespace lq {

class ScannerImage;

// Writes a page as a baseline JPEG (JFIF with the image's resolution) through
// libjpeg. Gray and 1-bit pages give a gray JPEG, RGB pages a colour one.
class JpegWriter {
public:
    // Writes at the file's current position; quality 1..100. finishShort:
    // a page that ends before its announced height is still written to that
    // height, the missing rows white, rather than failing.
    static bool Write(const ScannerImage& image, FILE* file, int quality, std::string& failure,
                      bool finishShort = false);
};

}  // namespace lq

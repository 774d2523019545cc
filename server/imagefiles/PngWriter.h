#pragma once

#include <cstdio>
#include <string>

namespace lq {

class ScannerImage;

// Writes a page as PNG through libpng: 1-bit gray, 8-bit gray or 8-bit RGB,
// with the resolution in a pHYs chunk.
class PngWriter {
public:
    // How hard to compress: files get zlib's default with adaptive filters;
    // pages sent over a connection favour time (the fastest level, one cheap
    // filter), since they are passed on at once.
    enum class Effort { File, Fast };

    // finishShort: a page that ends before its announced height is still
    // written to that height, the missing rows white, rather than failing.
    static bool Write(const ScannerImage& image, FILE* file, std::string& failure, Effort effort = Effort::File,
                      bool finishShort = false);
};

}  // namespace lq

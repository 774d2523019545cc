#pragma once

#include <cstdio>
#include <string>

namespace lq {

class ScannerImage;

// Writes a page as GIF through Leptonica. GIF holds at most 256 colours, so
// RGB pages are quantised to a colour map first and gray pages get a gray map.
class GifWriter {
public:
    static bool Write(const ScannerImage& image, FILE* file, std::string& failure);
};

}  // namespace lq

#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace lq {

class ScannerImage;

// Writes a page as GIF through Leptonica. GIF holds at most 256 colours, so
// RGB pages are quantised to a colour map first and gray pages get a gray map.
class GifWriter {
public:
    static bool Write(const ScannerImage& image, FILE* file, std::string& failure);

    // The memory writing takes beside the page: Leptonica quantises only
    // 32-bit images, so an RGB page needs a 32-bit copy and its colour-mapped
    // result at once; other pages one 8-bit copy.
    static std::uint64_t WorkingBytes(const ScannerImage& image);
};

}  // namespace lq

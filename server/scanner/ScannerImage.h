#pragma once

#include <cstdint>

#include "PixDeleter.h"

namespace lq {

// A scanned page held in memory: 1-bit (1 = black), 8-bit gray, or 24-bit RGB.
// 1- and 8-bit pages are ordinary Leptonica images; RGB pages keep the
// scanner's packed R, G, B bytes in each row of a 24-bit Leptonica image, so a
// page is read and written without converting every pixel.
class ScannerImage {
public:
    explicit ScannerImage(PixPtr pix);

    int Width() const;
    int Height() const;
    // 1, 8 or 24.
    int Depth() const;
    int XResolution() const;
    int YResolution() const;
    void SetResolution(int x, int y);

    // Bytes of one row as plain data: packed bits (most significant first),
    // gray bytes, or R, G, B triples.
    int PlainRowBytes() const;
    // Copies row y as plain data into out (PlainRowBytes() bytes).
    void CopyPlainRow(int y, std::uint8_t* out) const;
    // Row y as stored; for 24-bit pages this is already plain data.
    const std::uint8_t* StoredRow(int y) const;
    // Bytes from one stored row to the next.
    int Stride() const;

    Pix* pix() const { return pix_.get(); }

private:
    PixPtr pix_;
};

}  // namespace lq

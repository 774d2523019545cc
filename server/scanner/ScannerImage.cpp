/*
 * Wraps a Leptonica image as a scanned page. Size, depth and resolution are read straight from the
 * Pix, and rows are found by their place in its word-aligned buffer. StoredRow gives a row as it
 * is held. CopyPlainRow turns a row into plain bytes: 24-bit rows pass through unchanged, and 1-
 * and 8-bit rows go through WordOrder.
 */
#include "ScannerImage.h"

#include <cstring>

#include <leptonica/allheaders.h>

#include "WordOrder.h"

namespace lq {

ScannerImage::ScannerImage(PixPtr pix) : pix_(std::move(pix)) {}

int ScannerImage::Width() const
{
    return pixGetWidth(pix_.get());
}

int ScannerImage::Height() const
{
    return pixGetHeight(pix_.get());
}

int ScannerImage::Depth() const
{
    return pixGetDepth(pix_.get());
}

int ScannerImage::XResolution() const
{
    return pixGetXRes(pix_.get());
}

int ScannerImage::YResolution() const
{
    return pixGetYRes(pix_.get());
}

void ScannerImage::SetResolution(int x, int y)
{
    pixSetResolution(pix_.get(), x, y);
}

int ScannerImage::PlainRowBytes() const
{
    const int width = Width();
    switch (Depth()) {
    case 1:
        // Rounds up to whole bytes: a row 1700 pixels wide needs (1700 + 7) / 8 = 213 bytes.
        return (width + 7) / 8;
    case 8:
        return width;
    default:
        return 3 * width;
    }
}

const std::uint8_t* ScannerImage::StoredRow(int y) const
{
    const l_uint32* data = pixGetData(pix_.get());
    // wpl counts 32-bit words per row, so row y starts y * wpl words in. The product is taken in
    // size_t, not int.
    return reinterpret_cast<const std::uint8_t*>(data + static_cast<std::size_t>(y) * pixGetWpl(pix_.get()));
}

int ScannerImage::Stride() const
{
    return 4 * pixGetWpl(pix_.get());
}

void ScannerImage::CopyPlainRow(int y, std::uint8_t* out) const
{
    const std::uint8_t* row = StoredRow(y);
    const int bytes = PlainRowBytes();
    if (Depth() == 24) {
        std::memcpy(out, row, bytes);
        return;
    }
    // 1- and 8-bit rows sit in Leptonica's 32-bit words, so they are not copied byte for byte.
    WordOrder::CopyToPlain(row, out, bytes);
}

}  // namespace lq

/*
 * Writes a page as an uncompressed BMP. The file is a 14-byte file header, a 40-byte info header
 * and, for 1- and 8-bit pages, a gray palette, followed by rows stored bottom-up and padded to
 * four bytes. Each row is copied from the image into one scratch row and fixed up there before it
 * is written: 1-bit rows are inverted, and 24-bit pixels have their first and third bytes swapped.
 */
#include "BmpWriter.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "ScannerImage.h"

namespace lq {

namespace {

// BMP fields are little-endian; only the low 16 bits of value are written.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFFu);
    Put16(out, value >> 16);
}

std::uint32_t PixelsPerMetre(int dpi)
{
    // Turns dots per inch into pixels per metre: 300 dpi gives round(300 / 0.0254) = 11811. An
    // unknown resolution gives 0.
    return dpi > 0 ? static_cast<std::uint32_t>(std::lround(dpi / 0.0254)) : 0;
}

}  // namespace

bool BmpWriter::Write(const ScannerImage& image, FILE* file, std::string& failure)
{
    const int depth = image.Depth();
    const std::uint64_t width = static_cast<std::uint64_t>(image.Width());
    const std::uint64_t height = static_cast<std::uint64_t>(image.Height());
    // Rows are padded to whole 32-bit words: width 10 at 24 bits gives (240 + 31) / 32 * 4 = 32
    // bytes.
    const std::uint64_t rowBytes = (width * depth + 31) / 32 * 4;
    const std::uint32_t colours = depth == 1 ? 2 : depth == 8 ? 256 : 0;
    const std::uint64_t headerBytes = 14 + 40 + 4ull * colours;
    const std::uint64_t fileBytes = headerBytes + rowBytes * height;
    // Every size in the headers is 32 bits, so a larger file could not be described.
    if (fileBytes > 0xFFFFFFFFull) {
        failure = "The page is too large for a bitmap file";
        return false;
    }

    std::vector<std::uint8_t> header;
    header.reserve(headerBytes);
    header.push_back('B');
    header.push_back('M');
    Put32(header, static_cast<std::uint32_t>(fileBytes));
    Put32(header, 0);
    Put32(header, static_cast<std::uint32_t>(headerBytes));
    Put32(header, 40);
    Put32(header, static_cast<std::uint32_t>(width));
    Put32(header, static_cast<std::uint32_t>(height));
    Put16(header, 1);
    Put16(header, static_cast<std::uint32_t>(depth));
    Put32(header, 0);
    Put32(header, static_cast<std::uint32_t>(rowBytes * height));
    Put32(header, PixelsPerMetre(image.XResolution()));
    Put32(header, PixelsPerMetre(image.YResolution()));
    Put32(header, colours);
    Put32(header, 0);
    for (std::uint32_t i = 0; i < colours; ++i) {
        // Palette index 0 is black, the top index white.
        const std::uint8_t level = static_cast<std::uint8_t>(colours == 2 ? i * 255 : i);
        header.insert(header.end(), {level, level, level, 0});
    }

    std::vector<std::uint8_t> row(rowBytes + 4, 0);
    bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
    // BMP stores the bottom row first, so y counts down from height - 1. The first failed write
    // ends the loop.
    for (std::uint64_t y = height; ok && y-- > 0;) {
        image.CopyPlainRow(static_cast<int>(y), row.data());
        // Bits are inverted because the palette puts black at index 0.
        if (depth == 1) {
            for (std::uint64_t i = 0; i < (width + 7) / 8; ++i)
                row[i] = static_cast<std::uint8_t>(~row[i]);
        } else if (depth == 24) {
            for (std::uint64_t x = 0; x < width; ++x)
                std::swap(row[3 * x], row[3 * x + 2]);
        }
        ok = std::fwrite(row.data(), 1, rowBytes, file) == rowBytes;
    }
    if (!ok)
        failure = "Writing the bitmap failed";
    return ok;
}

}  // namespace lq

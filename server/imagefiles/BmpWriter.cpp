/*
 * Writes a page as a bitmap file: a 14-byte file header, a 40-byte info header and a gray palette
 * for 1- and 8-bit pages, then the rows bottom-up. Rows are converted in blocks of about 256 KiB.
 * Within a block the row order is reversed, and each block is written at its own offset. Page
 * sizes whose file would exceed 32 bits are refused before anything is written.
 */
#include "server/imagefiles/BmpWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "server/imagefiles/ScannerImage.h"

namespace lq {

namespace {

constexpr std::uint64_t kBlockBytes = 1 << 18;

// Little-endian, as the bitmap format stores its fields.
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
    // Example: 300 dpi gives 11811 pixels per metre; an unknown resolution of 0 or less stays 0.
    return dpi > 0 ? static_cast<std::uint32_t>(std::lround(dpi / 0.0254)) : 0;
}

}  // namespace

bool BmpWriter::Write(const ScannerImage& image, FILE* file, std::string& failure)
{
    const int depth = image.Depth();
    const std::uint64_t width = static_cast<std::uint64_t>(image.Width());
    const std::uint64_t height = static_cast<std::uint64_t>(image.ExpectedHeight());
    // Rows are padded to 4 bytes. Example: 1001 pixels at 24 bits are 3003 bytes, padded to 3004;
    // at 1 bit they are 126 bytes, padded to 128.
    const std::uint64_t rowBytes = (width * depth + 31) / 32 * 4;
    const std::uint32_t colours = depth == 1 ? 2 : depth == 8 ? 256 : 0;
    const std::uint64_t headerBytes = 14 + 40 + 4ull * colours;
    const std::uint64_t fileBytes = headerBytes + rowBytes * height;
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
    // A positive height marks the rows as stored bottom-up.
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

    // Rows lie in the file bottom-up. They are converted in blocks, each
    // block reversed and written at its place: a page still coming is taken
    // from the top as its rows arrive, a whole page from the bottom, so that
    // its blocks follow one another in the file.
    const std::uint64_t blockRows = std::max<std::uint64_t>(1, kBlockBytes / rowBytes);
    // Example: 3004-byte rows give 87 rows a block (262144 / 3004), and a height of 3300 needs 38
    // blocks.
    const std::uint64_t blocks = (height + blockRows - 1) / blockRows;
    const bool coming = image.Coming();
    std::vector<std::uint8_t> block(blockRows * rowBytes + 4, 0);
    bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
    std::uint64_t position = header.size();
    for (std::uint64_t k = 0; ok && k < blocks; ++k) {
        const std::uint64_t first = (coming ? k : blocks - 1 - k) * blockRows;
        const std::uint64_t rows = std::min(blockRows, height - first);
        // For a page still coming, this waits for the block's rows. A page that ends early stops
        // the file with a failure.
        if (!image.HasRows(static_cast<int>(first + rows))) {
            failure = "The page ended before row " + std::to_string(first + rows);
            return false;
        }
        for (std::uint64_t r = 0; r < rows; ++r) {
            // Row `first` lands at the block's end, so the block is already in bottom-up order.
            std::uint8_t* row = block.data() + (rows - 1 - r) * rowBytes;
            image.CopyPlainRow(static_cast<int>(first + r), row);
            if (depth == 1) {
                // DarkFraction counts a set bit as dark, but palette index 1 here is white, so the
                // bits are flipped.
                for (std::uint64_t i = 0; i < (width + 7) / 8; ++i) row[i] = static_cast<std::uint8_t>(~row[i]);
            } else if (depth == 24) {
                // Red and blue are swapped per pixel to give BGR order.
                for (std::uint64_t x = 0; x < width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
            }
        }
        // Example: with 87-row blocks and a height of 3300, the last block (first 3219, 81 rows)
        // goes right after the header, and the top block goes at the file's end.
        const std::uint64_t offset = headerBytes + (height - first - rows) * rowBytes;
        // A whole page's blocks follow one another, so no seek is needed; a coming page seeks back
        // for each block.
        if (offset != position) ok = fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
        ok = ok && std::fwrite(block.data(), 1, rows * rowBytes, file) == rows * rowBytes;
        position = offset + rows * rowBytes;
    }
    if (!ok) failure = "Writing the bitmap failed";
    return ok;
}

}  // namespace lq

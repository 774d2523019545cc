/*
 * Draws the scanner icon pixel by pixel as 128 by 128 RGBA, deflates the rows with zlib and wraps
 * them in PNG chunks, built once on the first call to Png and kept in a function-local static.
 */
#include "server/escl/IconImage.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <vector>

namespace lq {

namespace {

void PutBig32(std::string& out, std::uint32_t value)
{
    // Writes the bytes most significant first, as PNG requires.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

void Chunk(std::string& out, const char* type, const std::string& data)
{
    PutBig32(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    // The CRC covers the chunk's type and data but not its length.
    PutBig32(out, static_cast<std::uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

// RGBA of one pixel: a flatbed scanner seen from the front, with its lid,
// its glass and a sheet of paper.
std::array<std::uint8_t, 4> Pixel(int x, int y)
{
    // Rounded-rectangle test: the point is clamped into the rectangle shrunk by the radius, and it
    // is inside when it lies within the radius of that clamped point.
    const auto inside = [&](int left, int top, int right, int bottom, int radius) {
        if (x < left || x >= right || y < top || y >= bottom) return false;
        const int cx = x < left + radius ? left + radius : (x >= right - radius ? right - radius - 1 : x);
        const int cy = y < top + radius ? top + radius : (y >= bottom - radius ? bottom - radius - 1 : y);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
    };
    // The first shape that matches wins, so the sheet covers the lid. At (10,57) the lid's corner
    // clamps to (14,62); 16+25=41 exceeds 36, so the pixel is transparent.
    if (inside(30, 14, 98, 62, 4)) return {250, 250, 250, 255};  // the sheet
    if (inside(40, 24, 88, 28, 1) || inside(40, 34, 80, 38, 1) || inside(40, 44, 84, 48, 1))
        return {150, 160, 175, 255};                              // its lines
    if (inside(8, 56, 120, 72, 6)) return {70, 80, 95, 255};      // the lid
    if (inside(8, 70, 120, 114, 8)) return {45, 52, 64, 255};     // the body
    if (inside(18, 80, 110, 88, 2)) return {120, 200, 255, 255};  // the light
    if (inside(96, 96, 110, 104, 3)) return {90, 220, 120, 255};  // the lamp
    return {0, 0, 0, 0};
}

std::string MakePng()
{
    constexpr int size = IconImage::kSize;
    std::vector<std::uint8_t> raw;
    // Each row is one filter byte plus four per pixel: 128 × 513 = 65664 bytes.
    raw.reserve(static_cast<std::size_t>(size) * (size * 4 + 1));
    for (int y = 0; y < size; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < size; ++x) {
            const auto rgba = Pixel(x, y);
            raw.insert(raw.end(), rgba.begin(), rgba.end());
        }
    }
    // compressBound is zlib's worst case, and the buffer is shrunk to the real size afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, raw.data(), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return {};
    packed.resize(packedSize);

    std::string header;
    PutBig32(header, size);
    PutBig32(header, size);
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
    std::string png("\x89PNG\r\n\x1a\n", 8);
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", "");
    return png;
}

}  // namespace

const std::string& IconImage::Png()
{
    // C++ initialises a function-local static once, even when threads call Png together.
    static const std::string png = MakePng();
    return png;
}

}  // namespace lq

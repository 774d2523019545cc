/*
 * Measures the share of dark pixels inside a rectangle trimmed by a 3% margin on each side. 24-bit
 * rows are read in place; other depths are copied into a scratch row. The dark count is divided by
 * the rectangle's area.
 */
#include "server/imagefiles/BlankPageMeter.h"

#include <cstdint>
#include <vector>

#include "server/imagefiles/ScannerImage.h"

namespace lq {

namespace {

constexpr double kMargin = 0.03;

}  // namespace

double BlankPageMeter::DarkFraction(const ScannerImage& image)
{
    const int width = image.Width();
    const int height = image.Height();
    // Example: a width of 2480 gives a 74-pixel margin (74.4 truncated), so x runs from 74 to
    // 2405. Widths under 34 get no margin.
    const int marginX = static_cast<int>(width * kMargin);
    const int marginY = static_cast<int>(height * kMargin);
    const int x0 = marginX;
    const int x1 = width - marginX;
    const int y0 = marginY;
    const int y1 = height - marginY;
    // An empty rectangle reports 0.0, the same as a page with no dark pixel.
    if (x1 <= x0 || y1 <= y0) return 0.0;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.PlainRowBytes()) + 4);
    std::uint64_t dark = 0;
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* line = row.data();
        if (image.Depth() == 24)
            line = image.StoredRow(y);
        else
            image.CopyPlainRow(y, row.data());
        for (int x = x0; x < x1; ++x) {
            switch (image.Depth()) {
                // Bits run most significant first, and a set bit counts as dark.
                case 1: dark += (line[x / 8] >> (7 - x % 8)) & 1u; break;
                case 8: dark += line[x] < 128; break;
                default: {
                    const std::uint8_t* p = line + 3 * static_cast<std::size_t>(x);
                    // The weights sum to 1000, so the threshold 128000 means luminance below 128.
                    // Depths other than 1 and 8 are read as 3 bytes a pixel.
                    dark += (299u * p[0] + 587u * p[1] + 114u * p[2]) < 128000u;
                    break;
                }
            }
        }
    }
    return static_cast<double>(dark) / (static_cast<double>(x1 - x0) * (y1 - y0));
}

}  // namespace lq

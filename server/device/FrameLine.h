#pragma once

#include <cstddef>
#include <cstdint>

#include "server/device/SaneDevice.h"

namespace lq {

// One frame as the page sees it, and how each of its lines becomes a row of
// the page image: gray lines at 1, 8 or 16 bits, RGB lines at 1, 8 or 16
// bits, or one channel of separate red, green and blue frames. 16-bit
// samples keep their high byte; rows are in the image's stored order.
struct FrameLine {
    FrameParameters parameters;
    int pageDepth = 0;  // 1, 8 or 24
    int channel = -1;   // 0, 1, 2 for separate colour frames

    // The frame's layout and what the page becomes; false for a format the
    // library cannot read (depth, format or sizes).
    bool Read(const FrameParameters& frame);
    // Writes one line of the frame into row (stride bytes); a separate
    // colour frame fills only its channel.
    void Convert(const std::uint8_t* line, std::uint8_t* row, std::size_t stride) const;

private:
    // Zeroes the bytes of a stored row that follow its last pixel.
    void ClearPadding(std::uint8_t* row, std::size_t stride) const;
};

}  // namespace lq

#pragma once

#include <cstddef>
#include <cstdint>

namespace lq {

// Leptonica keeps 1- and 8-bit rows in 32-bit words whose first pixel is the
// most significant byte; on little-endian machines that differs from the byte
// order scanners and file formats use. These turn one into the other.
class WordOrder {
public:
    // Rewrites whole words of a stored row in place (plain <-> stored order).
    static void SwapInPlace(std::uint8_t* row, std::size_t words);
    // Turns a row of plain 1- or 8-bit data (depth) of `width` pixels into
    // stored order; the bits of a 1-bit row past its last pixel are cleared
    // first, so that no file shows them.
    static void StoreRow(std::uint8_t* row, std::size_t stride, int width, int depth);
    // Copies bytes of a stored row into plain byte order.
    static void CopyToPlain(const std::uint8_t* stored, std::uint8_t* plain, std::size_t bytes);
};

}  // namespace lq

/*
 * Converts rows between Leptonica's word order and plain byte order by byte-swapping each 32-bit
 * word on little-endian machines. On big-endian machines the two orders already agree.
 */
#include "server/imagefiles/WordOrder.h"

#include <bit>
#include <cstring>

namespace lq {

void WordOrder::SwapInPlace(std::uint8_t* row, std::size_t words)
{
    if constexpr (std::endian::native == std::endian::big) return;
    for (std::size_t i = 0; i < words; ++i) {
        std::uint32_t word;
        std::memcpy(&word, row + 4 * i, 4);
        word = __builtin_bswap32(word);
        std::memcpy(row + 4 * i, &word, 4);
    }
}

void WordOrder::StoreRow(std::uint8_t* row, std::size_t stride, int width, int depth)
{
    // The mask keeps the top width%8 bits of the last byte. For width 10 it is 0xFF00>>2 = 0xC0,
    // which keeps two pixels. Masking happens before the swap, while that byte still sits at its
    // plain position.
    if (depth == 1 && width % 8 != 0) row[(width - 1) / 8] &= static_cast<std::uint8_t>(0xFF00u >> (width % 8));
    SwapInPlace(row, stride / 4);
}

void WordOrder::CopyToPlain(const std::uint8_t* stored, std::uint8_t* plain, std::size_t bytes)
{
    if constexpr (std::endian::native == std::endian::big) {
        std::memcpy(plain, stored, bytes);
        return;
    }
    std::size_t i = 0;
    for (; i + 4 <= bytes; i += 4) {
        std::uint32_t word;
        std::memcpy(&word, stored + i, 4);
        word = __builtin_bswap32(word);
        std::memcpy(plain + i, &word, 4);
    }
    // These are the tail bytes past the last whole word. Within a swapped word, plain byte i is
    // stored byte i^3, so plain byte 4 comes from stored byte 7.
    for (; i < bytes; ++i) plain[i] = stored[i ^ 3];
}

}  // namespace lq

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The two little-endian records that travel inside Blocks.
namespace lq {

// Version block: four unsigned 32-bit numbers of the sender's program file.
struct VersionBlock {
    static constexpr std::size_t kSize = 16;

    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t release = 0;
    std::uint32_t build = 0;

    std::array<unsigned char, kSize> encode() const;
    static VersionBlock decode(const unsigned char* bytes);
};

// Parameter block of C_Params: lengths in inches.
struct ParameterBlock {
    static constexpr std::size_t kSize = 56;

    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    float resolution = 0;
    std::int32_t feeder = 0;
    std::int32_t transferCount = 0;
    std::int32_t duplex = 0;
    std::int32_t multiTransfer = 0;
    std::int32_t paperSize = 0;
    std::int32_t autoScan = 0;
    std::int32_t brightness = 0;
    std::int32_t contrast = 0;
    std::int32_t pixelType = 0;

    std::array<unsigned char, kSize> encode() const;
    static ParameterBlock decode(const unsigned char* bytes);
};

}  // namespace lq

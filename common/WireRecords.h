#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The little-endian records that travel inside Blocks.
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

// The job extension's record (docs/job-extension.md), sent in a Block after
// the settings of an extended job: what the server does to the pages beside
// scanning them. Lengths in micrometres from the top left corner of the
// scanner's area. A shorter Block leaves the fields it does not cover zero, a
// longer one (a later version) has its further bytes read and dropped.
struct JobExtensionBlock {
    static constexpr std::size_t kSize = 160;
    static constexpr std::uint32_t kVersion = 1;
    // The languages field: 7-bit ASCII, filled up with NUL bytes.
    static constexpr std::size_t kLanguagesOffset = 32;
    static constexpr std::size_t kLanguagesSize = kSize - kLanguagesOffset;

    std::uint32_t version = kVersion;
    std::int32_t regionLeft = 0;
    std::int32_t regionTop = 0;
    std::int32_t regionWidth = 0;  // no width or height: the whole area
    std::int32_t regionHeight = 0;
    std::int32_t straighten = 0;  // non-zero: straighten every page
    std::int32_t recognize = 0;   // non-zero: read the text (a text layer in a PDF; a TXT job reads it anyway)
    // Tesseract's form ("deu+eng"); empty: the server's own languages. Cut
    // to the field's size, characters above U+007F sent as "?".
    std::string languages;

    bool HasRegion() const { return regionWidth > 0 && regionHeight > 0; }

    std::array<unsigned char, kSize> encode() const;
    static JobExtensionBlock decode(const unsigned char* bytes);
};

}  // namespace lq

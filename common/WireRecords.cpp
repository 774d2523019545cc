/*
 * Converts the version, parameter and job-extension records to and from their fixed-size
 * little-endian byte layouts. Each encode fills a zeroed array at fixed offsets, and each decode
 * reads the same offsets back from a raw pointer, so the caller must supply at least kSize bytes.
 * Floats travel as their raw 32-bit pattern, and signed integers as the same bits as unsigned
 * ones. The languages text passes through wire::toWireAscii and is cut to its field.
 */
#include "common/WireRecords.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/Wire.h"

namespace lq {

namespace {

std::uint32_t getLe32(const unsigned char* p)
{
    // The lowest byte comes first: bytes 01 02 03 04 give 0x04030201.
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

void putLe32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

float getFloat(const unsigned char* p)
{
    // bit_cast keeps the bits without numeric conversion, so a float such as 8.5 comes back
    // exactly as it was sent.
    return std::bit_cast<float>(getLe32(p));
}
void putFloat(unsigned char* p, float v)
{
    putLe32(p, std::bit_cast<std::uint32_t>(v));
}
std::int32_t getInt(const unsigned char* p)
{
    // The conversion keeps the bits, so 0xFFFFFFFF reads as -1.
    return static_cast<std::int32_t>(getLe32(p));
}
void putInt(unsigned char* p, std::int32_t v)
{
    putLe32(p, static_cast<std::uint32_t>(v));
}

}  // namespace

std::array<unsigned char, VersionBlock::kSize> VersionBlock::encode() const
{
    std::array<unsigned char, kSize> b{};
    putLe32(&b[0], major);
    putLe32(&b[4], minor);
    putLe32(&b[8], release);
    putLe32(&b[12], build);
    return b;
}

VersionBlock VersionBlock::decode(const unsigned char* b)
{
    return VersionBlock{getLe32(b), getLe32(b + 4), getLe32(b + 8), getLe32(b + 12)};
}

std::array<unsigned char, ParameterBlock::kSize> ParameterBlock::encode() const
{
    std::array<unsigned char, kSize> b{};
    putFloat(&b[0], left);
    putFloat(&b[4], top);
    putFloat(&b[8], right);
    putFloat(&b[12], bottom);
    putFloat(&b[16], resolution);
    putInt(&b[20], feeder);
    putInt(&b[24], transferCount);
    putInt(&b[28], duplex);
    putInt(&b[32], multiTransfer);
    putInt(&b[36], paperSize);
    putInt(&b[40], autoScan);
    putInt(&b[44], brightness);
    putInt(&b[48], contrast);
    putInt(&b[52], pixelType);
    return b;
}

ParameterBlock ParameterBlock::decode(const unsigned char* b)
{
    ParameterBlock p;
    p.left = getFloat(b);
    p.top = getFloat(b + 4);
    p.right = getFloat(b + 8);
    p.bottom = getFloat(b + 12);
    p.resolution = getFloat(b + 16);
    p.feeder = getInt(b + 20);
    p.transferCount = getInt(b + 24);
    p.duplex = getInt(b + 28);
    p.multiTransfer = getInt(b + 32);
    p.paperSize = getInt(b + 36);
    p.autoScan = getInt(b + 40);
    p.brightness = getInt(b + 44);
    p.contrast = getInt(b + 48);
    p.pixelType = getInt(b + 52);
    return p;
}

std::array<unsigned char, JobExtensionBlock::kSize> JobExtensionBlock::encode() const
{
    // The zeroed array leaves the languages field NUL-padded when the text is shorter than 128
    // bytes.
    std::array<unsigned char, kSize> b{};
    putLe32(&b[0], version);
    putInt(&b[4], regionLeft);
    putInt(&b[8], regionTop);
    putInt(&b[12], regionWidth);
    putInt(&b[16], regionHeight);
    putInt(&b[20], straighten);
    putInt(&b[24], recognize);
    const std::string text = wire::toWireAscii(languages);
    // Text longer than the field keeps only its first kLanguagesSize bytes, and no NUL then ends
    // it.
    std::memcpy(&b[kLanguagesOffset], text.data(), std::min(text.size(), kLanguagesSize));
    return b;
}

JobExtensionBlock JobExtensionBlock::decode(const unsigned char* b)
{
    JobExtensionBlock e;
    e.version = getLe32(b);
    e.regionLeft = getInt(b + 4);
    e.regionTop = getInt(b + 8);
    e.regionWidth = getInt(b + 12);
    e.regionHeight = getInt(b + 16);
    e.straighten = getInt(b + 20);
    e.recognize = getInt(b + 24);
    const auto* text = reinterpret_cast<const char*>(b + kLanguagesOffset);
    // strnlen stops at the first NUL or after kLanguagesSize bytes, so a full field without a NUL
    // is still read in bounds.
    e.languages.assign(text, strnlen(text, kLanguagesSize));
    // Bytes above 0x7F arrive as "?", as in every text of the wire.
    for (char& c : e.languages)
        if (static_cast<unsigned char>(c) > 0x7F) c = '?';
    return e;
}

}  // namespace lq

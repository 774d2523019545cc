#include "WireRecords.h"

#include <bit>

namespace lq {

namespace {

std::uint32_t getLe32(const unsigned char* p)
{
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
    return std::bit_cast<float>(getLe32(p));
}
void putFloat(unsigned char* p, float v)
{
    putLe32(p, std::bit_cast<std::uint32_t>(v));
}
std::int32_t getInt(const unsigned char* p)
{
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

}  // namespace lq

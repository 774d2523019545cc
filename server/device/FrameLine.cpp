/*
 * Checks a SANE frame's parameters and turns each of its lines into one row of the page image.
 * Read must come first: it stores the parameters and picks pageDepth and channel, and Convert and
 * ClearPadding rely on both. Gray lines become 1- or 8-bit rows, while RGB lines and separate
 * colour frames become 24-bit rows.
 */
#include "server/device/FrameLine.h"

#include <cstring>

#include "server/imagefiles/WordOrder.h"

namespace lq {

namespace {

using Format = FrameParameters::Format;

// The bytes one line of this frame needs at least.
std::size_t NeededBytes(const FrameParameters& p)
{
    // Bits are packed eight to a byte and wider samples take depth/8 bytes each; for example 100
    // RGB pixels at 16 bits are 300 samples and 600 bytes, and 10 gray pixels at 1 bit need 2
    // bytes.
    const std::size_t samples = static_cast<std::size_t>(p.pixelsPerLine) * (p.format == Format::Rgb ? 3 : 1);
    return p.depth == 1 ? (samples + 7) / 8 : samples * (p.depth / 8);
}

std::uint8_t HighByte(const std::uint8_t* sample)
{
    // SANE sends 16-bit samples in the machine's own byte order, so reading a native value and
    // shifting it gives the most significant byte on any machine.
    std::uint16_t value;
    std::memcpy(&value, sample, 2);
    return static_cast<std::uint8_t>(value >> 8);
}

bool Bit(const std::uint8_t* bits, std::size_t index)
{
    // Bits run from the high bit of each byte, so pixel 0 is bit 7 of byte 0 and pixel 9 is bit 6
    // of byte 1.
    return (bits[index / 8] >> (7 - index % 8)) & 1u;
}

}  // namespace

bool FrameLine::Read(const FrameParameters& frame)
{
    parameters = frame;
    const FrameParameters& p = parameters;
    const bool depthKnown = p.depth == 1 || p.depth == 8 || p.depth == 16;
    // bytesPerLine may exceed the bytes needed, and the extra is skipped. A negative line count,
    // meaning a height known only at the end, is accepted, and only zero lines is refused.
    if (!depthKnown || p.format == Format::Other || p.pixelsPerLine <= 0 || p.lines == 0 || p.bytesPerLine <= 0 ||
        static_cast<std::size_t>(p.bytesPerLine) < NeededBytes(p))
        return false;
    channel = -1;
    switch (p.format) {
        // 16-bit gray is reduced to an 8-bit page; Rgb and each separate colour frame give a
        // 24-bit page.
        case Format::Gray: pageDepth = p.depth == 1 ? 1 : 8; break;
        case Format::Red:
            channel = 0;
            pageDepth = 24;
            break;
        case Format::Green:
            channel = 1;
            pageDepth = 24;
            break;
        case Format::Blue:
            channel = 2;
            pageDepth = 24;
            break;
        default: pageDepth = 24; break;
    }
    return true;
}

void FrameLine::ClearPadding(std::uint8_t* row, std::size_t stride) const
{
    const std::size_t width = static_cast<std::size_t>(parameters.pixelsPerLine);
    // For example a 24-bit row of 10 pixels uses 30 bytes of a 32-byte stride, so 2 bytes are
    // zeroed. Only the bytes after the pixels are touched, so a separate colour frame leaves the
    // other channels as they were.
    const std::size_t used = pageDepth == 1 ? (width + 7) / 8 : width * (pageDepth / 8);
    std::memset(row + used, 0, stride - used);
}

void FrameLine::Convert(const std::uint8_t* line, std::uint8_t* row, std::size_t stride) const
{
    const FrameParameters& p = parameters;
    const std::size_t width = static_cast<std::size_t>(p.pixelsPerLine);
    ClearPadding(row, stride);
    if (pageDepth != 24) {
        if (p.depth == 1) {
            std::memcpy(row, line, (width + 7) / 8);
        } else if (p.depth == 8) {
            std::memcpy(row, line, width);
        } else {
            for (std::size_t x = 0; x < width; ++x) row[x] = HighByte(line + 2 * x);
        }
        // Only 1- and 8-bit rows go through WordOrder::StoreRow; the 24-bit rows below are written
        // byte by byte without it.
        WordOrder::StoreRow(row, stride, p.pixelsPerLine, pageDepth);
        return;
    }
    if (channel >= 0) {
        std::uint8_t* target = row + channel;
        for (std::size_t x = 0; x < width; ++x, target += 3) {
            if (p.depth == 8)
                *target = line[x];
            else if (p.depth == 16)
                *target = HighByte(line + 2 * x);
            else
                *target = Bit(line, x) ? 255 : 0;
        }
        return;
    }
    const std::size_t samples = 3 * width;
    if (p.depth == 8) {
        std::memcpy(row, line, samples);
    } else if (p.depth == 16) {
        for (std::size_t i = 0; i < samples; ++i) row[i] = HighByte(line + 2 * i);
    } else {
        for (std::size_t i = 0; i < samples; ++i) row[i] = Bit(line, i) ? 255 : 0;
    }
}

}  // namespace lq

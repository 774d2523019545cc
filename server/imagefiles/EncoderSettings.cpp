/*
 * Holds encoder choices. The JPEG quality is clamped to 1..100. A TIFF compression code is kept
 * per pixel type and replaced at use time when it does not fit the page's depth, with a note
 * saying so.
 */
#include "server/imagefiles/EncoderSettings.h"

#include <algorithm>

namespace lq {

namespace {

bool KnownTiffCode(int code)
{
    return code == 1 || code == 2 || code == 3 || code == 4 || code == 5 || code == 7 || code == 32773;
}

bool IsCcitt(int code)
{
    return code == 2 || code == 3 || code == 4;
}

}  // namespace

void EncoderSettings::SetJpegQuality(int quality)
{
    // Example: 0 becomes 1 and 150 becomes 100.
    jpegQuality_ = std::clamp(quality, 1, 100);
}

bool EncoderSettings::SetTiffCompression(int pixelType, int compression, std::string& failure)
{
    if (pixelType < 0 || pixelType > 2) {
        failure = "TIFF compression for pixel type " + std::to_string(pixelType) + " is not supported";
        return false;
    }
    if (!KnownTiffCode(compression)) {
        failure = "TIFF compression " + std::to_string(compression) + " is not supported";
        return false;
    }
    tiff_[pixelType] = compression;
    return true;
}

int EncoderSettings::TiffCompressionFor(int depth, std::string& note) const
{
    // Depth 1 maps to slot 0, depth 8 to slot 1, and any other depth to slot 2.
    const int pixelType = depth == 1 ? 0 : depth == 8 ? 1 : 2;
    const int wanted = tiff_[pixelType];
    int used = wanted;
    // Example: wanting 7 on a 1-bit page uses 4; wanting 3 on an 8-bit page uses 5.
    if (depth == 1 && wanted == 7)
        used = 4;
    else if (depth != 1 && IsCcitt(wanted))
        used = 5;
    // `note` is left untouched when the wanted code is used, so callers should pass it in empty.
    if (used != wanted)
        note = "TIFF compression " + std::to_string(wanted) + " does not fit a " + std::to_string(depth) +
               "-bit page; using the lossless compression " + std::to_string(used);
    return used;
}

}  // namespace lq

#include "server/imagefiles/PixelTypeConverter.h"

#include <algorithm>

#include <leptonica/allheaders.h>

namespace lq {

namespace {

// Rows per band of a colour page: its 32-bit copy stays below about 10 MB
// even at 2400 dpi across A4.
constexpr int kBandRows = 128;

// The gray (or, with threshold, black and white) image of a 24-bit page,
// made band by band.
PixPtr FromColour(Pix* page, int depth)
{
    const int width = pixGetWidth(page);
    const int height = pixGetHeight(page);
    PixPtr result(pixCreate(width, height, depth));
    if (!result) return nullptr;
    for (int top = 0; top < height; top += kBandRows) {
        const int rows = std::min(kBandRows, height - top);
        BOX* box = boxCreate(0, top, width, rows);
        PixPtr band(box != nullptr ? pixClipRectangle(page, box, nullptr) : nullptr);
        boxDestroy(&box);
        PixPtr wide(band ? pixConvert24To32(band.get()) : nullptr);
        band.reset();
        PixPtr gray(wide ? pixConvertRGBToLuminance(wide.get()) : nullptr);
        wide.reset();
        if (gray && depth == 1) gray.reset(pixThresholdToBinary(gray.get(), PixelTypeConverter::kThreshold));
        if (!gray) return nullptr;
        pixRasterop(result.get(), 0, top, width, rows, PIX_SRC, gray.get(), 0, 0);
    }
    return result;
}

}  // namespace

bool PixelTypeConverter::Needed(int depth, int pixelType)
{
    return (pixelType == 0 && depth != 1) || (pixelType == 1 && depth == 24);
}

PixPtr PixelTypeConverter::Convert(Pix* page, int pixelType, std::string& how)
{
    const int depth = pixGetDepth(page);
    PixPtr result;
    if (depth == 24) {
        result = FromColour(page, pixelType == 0 ? 1 : 8);
        how = pixelType == 0 ? "colour to black and white (luminance, threshold " + std::to_string(kThreshold) + ")"
                             : "colour to gray (luminance)";
    } else if (depth == 8 && pixelType == 0) {
        result.reset(pixThresholdToBinary(page, kThreshold));
        how = "gray to black and white (threshold " + std::to_string(kThreshold) + ")";
    }
    if (result) pixCopyResolution(result.get(), page);
    return result;
}

}  // namespace lq

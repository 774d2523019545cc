#pragma once

#include <string>

#include "server/imagefiles/PixDeleter.h"

struct Pix;

namespace lq {

// Makes the pixel type a device could not give from the richer page it gave:
// gray from colour by luminance, black and white from gray or colour by a
// fixed threshold (Leptonica's weights and rule: darker than the threshold is
// black). Colour pages are converted a band of rows at a time, so the work
// beside the two pages stays small.
class PixelTypeConverter {
public:
    static constexpr int kThreshold = 128;

    // Whether a page of this depth (1, 8 or 24) must be converted to give
    // pixelType (0 black and white, 1 gray, 2 colour; -1 none asked).
    static bool Needed(int depth, int pixelType);
    // The page as pixelType, with the page's resolution; null when memory
    // ran out. how says what was done, for the trace.
    static PixPtr Convert(Pix* page, int pixelType, std::string& how);
};

}  // namespace lq

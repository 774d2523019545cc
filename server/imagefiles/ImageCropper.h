#pragma once

#include "server/imagefiles/PixDeleter.h"

namespace lq {

class ScannerImage;

// Cuts a rectangle out of a page; the part beyond the page is left out.
class ImageCropper {
public:
    // Null when the rectangle is empty or lies wholly outside the page.
    static PixPtr Crop(const ScannerImage& image, int left, int top, int width, int height);
};

}  // namespace lq

/*
 * Cuts a rectangle out of a page into a new Leptonica image, clamped to the page's right and
 * bottom edges.
 */
#include "server/imagefiles/ImageCropper.h"

#include <algorithm>
#include <cstring>

#include <leptonica/allheaders.h>

#include "server/imagefiles/ScannerImage.h"

namespace lq {

namespace {

struct BoxDeleter {
    void operator()(BOX* box) const noexcept { boxDestroy(&box); }
};

}  // namespace

PixPtr ImageCropper::Crop(const ScannerImage& image, int left, int top, int width, int height)
{
    if (left < 0 || top < 0 || width <= 0 || height <= 0 || left >= image.Width() || top >= image.Height())
        return nullptr;
    // A page 100 wide with left 80 and width 50 gives w = 20.
    const int w = std::min(width, image.Width() - left);
    const int h = std::min(height, image.Height() - top);
    if (image.Depth() != 24) {
        std::unique_ptr<BOX, BoxDeleter> box(boxCreate(left, top, w, h));
        return PixPtr(box ? pixClipRectangle(image.pix(), box.get(), nullptr) : nullptr);
    }
    // Packed RGB rows are copied as bytes; Leptonica's raster operations do
    // not know this layout.
    PixPtr pix(pixCreate(w, h, 24));
    if (!pix) return nullptr;
    pixSetSpp(pix.get(), 3);
    pixCopyResolution(pix.get(), image.pix());
    // Each row is copied at 3 bytes per pixel from the page's stored row, starting 3 * left bytes
    // in, into rows spaced by the new image's words per line times 4.
    auto* target = reinterpret_cast<std::uint8_t*>(pixGetData(pix.get()));
    const std::size_t stride = 4 * static_cast<std::size_t>(pixGetWpl(pix.get()));
    for (int y = 0; y < h; ++y)
        std::memcpy(target + y * stride, image.StoredRow(top + y) + 3 * static_cast<std::size_t>(left),
                    3 * static_cast<std::size_t>(w));
    return pix;
}

}  // namespace lq

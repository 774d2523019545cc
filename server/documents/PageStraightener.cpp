#include "server/documents/PageStraightener.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <leptonica/allheaders.h>

#include "server/imagefiles/PixDeleter.h"
#include "server/imagefiles/ScannerImage.h"

namespace lq {

namespace {

// Gray levels below this count as dark (Leptonica's own deskew uses it).
constexpr int kDarkBelow = 130;

struct BoxDeleter {
    void operator()(Box* box) const noexcept { boxDestroy(&box); }
};

// A 1-bit image of the page's dark pixels, for finding the skew; none for
// a 1-bit page, which is that image itself.
PixPtr DarkPixels(const ScannerImage& page)
{
    Pix* pix = page.pix();
    if (page.Depth() == 1) return nullptr;
    if (page.Depth() == 8) return PixPtr(pixThresholdToBinary(pix, kDarkBelow));
    const int width = page.Width();
    const int height = pixGetHeight(pix);
    PixPtr dark(pixCreate(width, height, 1));
    if (!dark) return nullptr;
    const int wpl = pixGetWpl(dark.get());
    l_uint32* data = pixGetData(dark.get());
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* rgb = page.StoredRow(y);
        l_uint32* row = data + static_cast<std::size_t>(y) * wpl;
        for (int x = 0; x < width; ++x, rgb += 3)
            if (299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2] < 1000 * kDarkBelow) SET_DATA_BIT(row, x);
    }
    return dark;
}

// One channel of a colour page as a gray image, centred on a white canvas
// of the given size.
PixPtr Channel(const ScannerImage& page, int channel, int width, int height)
{
    PixPtr plane(pixCreate(width, height, 8));
    if (!plane) return nullptr;
    pixSetAll(plane.get());
    const int left = (width - page.Width()) / 2;
    const int top = (height - pixGetHeight(page.pix())) / 2;
    const int wpl = pixGetWpl(plane.get());
    l_uint32* data = pixGetData(plane.get());
    for (int y = 0; y < pixGetHeight(page.pix()); ++y) {
        const std::uint8_t* rgb = page.StoredRow(y) + channel;
        l_uint32* row = data + static_cast<std::size_t>(y + top) * wpl;
        for (int x = 0; x < page.Width(); ++x, rgb += 3) SET_DATA_BYTE(row, x + left, *rgb);
    }
    return plane;
}

// Turns a colour page channel by channel, so that no 32-bit copy of it is
// ever held: at most the page, the new page and two gray planes.
PixPtr TurnColour(const ScannerImage& page, float radians, int width, int height)
{
    PixPtr turned(pixCreate(width, height, 24));
    if (!turned) return nullptr;
    const int stride = 4 * pixGetWpl(turned.get());
    auto* out = reinterpret_cast<std::uint8_t*>(pixGetData(turned.get()));
    for (int channel = 0; channel < 3; ++channel) {
        PixPtr plane = Channel(page, channel, width, height);
        if (!plane) return nullptr;
        PixPtr rotated(pixRotateAMGray(plane.get(), radians, 255));
        if (!rotated) return nullptr;
        plane.reset();
        const int wpl = pixGetWpl(rotated.get());
        const l_uint32* data = pixGetData(rotated.get());
        for (int y = 0; y < height; ++y) {
            const l_uint32* row = data + static_cast<std::size_t>(y) * wpl;
            std::uint8_t* target = out + static_cast<std::size_t>(y) * stride + channel;
            for (int x = 0; x < width; ++x, target += 3) *target = static_cast<std::uint8_t>(GET_DATA_BYTE(row, x));
        }
    }
    return turned;
}

}  // namespace

ImageHandle PageStraightener::Straighten(const ScannerImage& page, Straightening& found, std::string& failure)
{
    found = Straightening();
    if (!page.Complete()) {
        failure = "The page could not be straightened: " + page.Failure();
        return nullptr;
    }
    const PixPtr ownDark = DarkPixels(page);
    Pix* dark = page.Depth() == 1 ? page.pix() : ownDark.get();
    if (dark == nullptr) {
        failure = "The page could not be straightened: no memory for finding its skew";
        return nullptr;
    }
    l_float32 angle = 0;
    l_float32 confidence = 0;
    // A page without enough lines to judge gives no angle: it stays.
    if (pixFindSkew(dark, &angle, &confidence) != 0) return nullptr;
    found.degrees = angle;
    found.confidence = confidence;
    if (std::fabs(angle) < kSmallestDegrees || confidence < kLeastConfidence) return nullptr;

    // Where the content lies once turned about the centre decides whether
    // the page must grow.
    const int width = page.Width();
    const int height = pixGetHeight(page.pix());
    const double radians = angle * M_PI / 180.0;
    Box* rawBox = nullptr;
    pixClipBoxToForeground(dark, nullptr, nullptr, &rawBox);
    const std::unique_ptr<Box, BoxDeleter> box(rawBox);
    int needWidth = width;
    int needHeight = height;
    if (box) {
        l_int32 x = 0;
        l_int32 y = 0;
        l_int32 w = 0;
        l_int32 h = 0;
        boxGetGeometry(box.get(), &x, &y, &w, &h);
        const double cx = width / 2.0;
        const double cy = height / 2.0;
        double reachX = 0;
        double reachY = 0;
        for (const double px : {static_cast<double>(x), static_cast<double>(x + w)}) {
            for (const double py : {static_cast<double>(y), static_cast<double>(y + h)}) {
                // Clockwise in rows that grow downwards.
                reachX = std::max(reachX, std::fabs((px - cx) * std::cos(radians) - (py - cy) * std::sin(radians)));
                reachY = std::max(reachY, std::fabs((px - cx) * std::sin(radians) + (py - cy) * std::cos(radians)));
            }
        }
        needWidth = std::max(width, static_cast<int>(std::ceil(2 * reachX)) + 2);
        needHeight = std::max(height, static_cast<int>(std::ceil(2 * reachY)) + 2);
    }
    const int left = (needWidth - width) / 2;
    const int top = (needHeight - height) / 2;

    PixPtr turned;
    if (page.Depth() == 24) {
        turned = TurnColour(page, static_cast<float>(radians), needWidth, needHeight);
    } else {
        // White is 0 in 1-bit pages (1 is black), 255 in gray ones.
        const l_uint32 white = page.Depth() == 1 ? 0 : 255;
        PixPtr framed;
        Pix* source = page.pix();
        if (needWidth != width || needHeight != height) {
            framed.reset(
                pixAddBorderGeneral(source, left, needWidth - width - left, top, needHeight - height - top, white));
            source = framed.get();
        }
        if (source != nullptr)
            turned.reset(page.Depth() == 1
                             ? pixRotate(source, static_cast<float>(radians), L_ROTATE_SHEAR, L_BRING_IN_WHITE, 0, 0)
                             : pixRotateAMGray(source, static_cast<float>(radians), 255));
    }
    if (!turned) {
        failure = "The page could not be straightened: turning it failed";
        return nullptr;
    }
    pixSetResolution(turned.get(), page.XResolution(), page.YResolution());
    found.turned = true;
    found.grownWidth = needWidth - width;
    found.grownHeight = needHeight - height;
    return ImageHandle(new ScannerImage(std::move(turned)));
}

}  // namespace lq

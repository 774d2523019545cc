#include "server/imagefiles/GifWriter.h"

#include <leptonica/allheaders.h>

#include "server/imagefiles/PixDeleter.h"
#include "server/imagefiles/ScannerImage.h"

namespace lq {

std::uint64_t GifWriter::WorkingBytes(const ScannerImage& image)
{
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(image.Width()) * static_cast<std::uint64_t>(image.ExpectedHeight());
    return pixels * (image.Depth() == 24 ? 5 : 1);
}

bool GifWriter::Write(const ScannerImage& image, FILE* file, std::string& failure)
{
    // A colour map needs the whole page.
    if (!image.Complete()) {
        failure = image.Failure();
        return false;
    }
    PixPtr mapped;
    Pix* source = image.pix();
    if (image.Depth() == 24) {
        PixPtr full(pixConvert24To32(source));
        if (full) mapped.reset(pixConvertRGBToColormap(full.get(), 1));
        // A page of one colour (a blank sheet) gets a map of one entry,
        // which GIF cannot hold; a second, unused entry makes it valid.
        PIXCMAP* map = mapped ? pixGetColormap(mapped.get()) : nullptr;
        if (map != nullptr && pixcmapGetCount(map) < 2) {
            l_int32 red = 0;
            l_int32 green = 0;
            l_int32 blue = 0;
            pixcmapGetColor(map, 0, &red, &green, &blue);
            const l_int32 other = red + green + blue > 3 * 127 ? 0 : 255;
            if (pixcmapAddColor(map, other, other, other) != 0) mapped.reset();
        }
    } else if (image.Depth() == 8) {
        // All 256 grays in order, so that readers see a plain gray image.
        mapped.reset(pixCopy(nullptr, source));
        if (mapped && pixSetColormap(mapped.get(), pixcmapCreateLinear(8, 256)) != 0) mapped.reset();
    } else {
        // Leptonica's GIF writer gives a 1-bit image a colour map of its own,
        // so it gets a copy rather than the page.
        mapped.reset(pixCopy(nullptr, source));
    }
    if (!mapped) {
        failure = "The page could not be reduced to a colour map";
        return false;
    }
    if (pixWriteStreamGif(file, mapped.get()) != 0) {
        failure = "GIF encoding failed";
        return false;
    }
    return true;
}

}  // namespace lq

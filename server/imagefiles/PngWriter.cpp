/*
 * Encodes a ScannerImage as PNG into a FILE through libpng, one row at a time. Write creates the
 * libpng structs with PngErrors callbacks and frees them afterwards. Encode makes every libpng
 * call behind setjmp, so an error jumps back there, returns false and leaves the message in state.
 * Rows come through HasRows and CopyPlainRow, so a page still arriving is encoded as its rows come
 * in.
 */
#include "server/imagefiles/PngWriter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "server/imagefiles/CodecErrors.h"
#include "server/imagefiles/ScannerImage.h"

namespace lq {

namespace {

// Example: 300 dpi / 0.0254 = 11811.02, rounded to 11811.
png_uint_32 PixelsPerMetre(int dpi)
{
    return static_cast<png_uint_32>(std::lround(dpi / 0.0254));
}

// Kept free of C++ objects with destructors: libpng leaves it by longjmp.
bool Encode(png_structp png, png_infop info, PngErrors* state, const ScannerImage& image, FILE* file,
            std::uint8_t* line, PngWriter::Effort effort, bool finishShort)
{
    // Nonzero when the error callback jumped back out of a libpng call.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    if (effort == PngWriter::Effort::Fast) {
        png_set_compression_level(png, Z_BEST_SPEED);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    }
    const int depth = image.Depth();
    const int height = image.ExpectedHeight();
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width()), static_cast<png_uint_32>(height),
                 depth == 1 ? 1 : 8, depth == 24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // pHYs is written only when both resolutions are known.
    if (image.XResolution() > 0 && image.YResolution() > 0)
        png_set_pHYs(png, info, PixelsPerMetre(image.XResolution()), PixelsPerMetre(image.YResolution()),
                     PNG_RESOLUTION_METER);
    png_write_info(png, info);
    const int bytes = image.PlainRowBytes();
    for (int y = 0; y < height; ++y) {
        const bool have = image.HasRows(y + 1);
        if (!have) {
            // Blank rows are used only for a page that ended cleanly before its height and with
            // finishShort set; a failed page or one still arriving fails here.
            if (!finishShort || image.Failed() || image.Coming()) {
                std::snprintf(state->message, sizeof state->message, "the page ended before row %d", y + 1);
                return false;
            }
            // 255 is white in all three formats. The filled row skips the inversion below because
            // in 1-bit PNG gray, 1 is white.
            std::memset(line, 255, static_cast<std::size_t>(bytes));
        } else {
            image.CopyPlainRow(y, line);
        }
        // PNG gray has black at zero; the page has black at one.
        if (depth == 1 && have) {
            for (int i = 0; i < bytes; ++i) line[i] = static_cast<std::uint8_t>(~line[i]);
        }
        png_write_row(png, line);
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

bool PngWriter::Write(const ScannerImage& image, FILE* file, std::string& failure, Effort effort, bool finishShort)
{
    PngErrors state{};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, PngErrors::Fail, PngErrors::Warn);
    if (png == nullptr) {
        failure = "PNG encoding could not start";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(image.PlainRowBytes()) + 4);
    const bool ok = info != nullptr && Encode(png, info, &state, image, file, line.data(), effort, finishShort);
    // Frees png and info together; info may be null here.
    png_destroy_write_struct(&png, &info);
    if (!ok) failure = std::string("PNG encoding failed: ") + state.message;
    return ok;
}

}  // namespace lq

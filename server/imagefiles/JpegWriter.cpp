/*
 * Encodes a ScannerImage as JPEG through libjpeg. Write sets up the error state and two scratch
 * rows. Compress makes every library call and may be left by longjmp. The declared height is the
 * one the page announced, and rows are fed one at a time as the image holds them: 24-bit rows go
 * straight from storage, 8-bit rows are copied, and 1-bit rows are expanded to gray. Any failure,
 * whether from libjpeg or from a page that ended short, comes back as the message in the error
 * state.
 */
#include "server/imagefiles/JpegWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "server/imagefiles/CodecErrors.h"
#include "server/imagefiles/ScannerImage.h"

namespace lq {

namespace {

// Kept free of C++ objects with destructors: libjpeg leaves it by longjmp.
bool Compress(jpeg_compress_struct* c, JpegErrors* errors, const ScannerImage& image, FILE* file, int quality,
              std::uint8_t* plain, std::uint8_t* line, bool finishShort)
{
    // setjmp returns nonzero when libjpeg's error handler jumps back here, and the compress struct
    // is destroyed so its memory is released before failing.
    if (setjmp(errors->jump)) {
        jpeg_destroy_compress(c);
        return false;
    }
    jpeg_create_compress(c);
    jpeg_stdio_dest(c, file);
    const int depth = image.Depth();
    c->image_width = static_cast<JDIMENSION>(image.Width());
    // The announced height, not the rows held so far, so a page still arriving can be encoded
    // while it comes.
    c->image_height = static_cast<JDIMENSION>(image.ExpectedHeight());
    c->input_components = depth == 24 ? 3 : 1;
    c->in_color_space = depth == 24 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(c);
    jpeg_set_quality(c, quality, TRUE);
    // JFIF holds 16-bit densities; a larger resolution is left out rather
    // than written wrong.
    if (image.XResolution() > 0 && image.YResolution() > 0 && image.XResolution() <= 0xFFFF &&
        image.YResolution() <= 0xFFFF) {
        // Unit 1 means the densities are dots per inch.
        c->density_unit = 1;
        c->X_density = static_cast<UINT16>(image.XResolution());
        c->Y_density = static_cast<UINT16>(image.YResolution());
    }
    jpeg_start_compress(c, TRUE);
    const int width = image.Width();
    const int height = static_cast<int>(c->image_height);
    for (int y = 0; y < height; ++y) {
        JSAMPROW row = line;
        // A row is missing when the page ended short, failed or is still coming. Only a finished,
        // unfailed page with finishShort set is padded out to the announced height; every other
        // case fails here.
        if (!image.HasRows(y + 1)) {
            if (!finishShort || image.Failed() || image.Coming()) {
                std::snprintf(errors->message, sizeof errors->message, "the page ended before row %d", y + 1);
                jpeg_destroy_compress(c);
                return false;
            }
            // White padding: 255 in every component, whether gray or RGB.
            std::memset(line, 255, static_cast<std::size_t>(width) * c->input_components);
        } else if (depth == 24) {
            // libjpeg only reads the rows it is given.
            row = const_cast<JSAMPROW>(image.StoredRow(y));
        } else if (depth == 8) {
            image.CopyPlainRow(y, line);
        } else {
            image.CopyPlainRow(y, plain);
            // Packed bits run most significant first, and a set bit is black: byte 0x80 gives x=0
            // the value 0 and x=1..7 the value 255.
            for (int x = 0; x < width; ++x) line[x] = (plain[x / 8] >> (7 - x % 8)) & 1u ? 0 : 255;
        }
        jpeg_write_scanlines(c, &row, 1);
    }
    jpeg_finish_compress(c);
    jpeg_destroy_compress(c);
    return true;
}

}  // namespace

bool JpegWriter::Write(const ScannerImage& image, FILE* file, int quality, std::string& failure, bool finishShort)
{
    jpeg_compress_struct c{};
    JpegErrors errors{};
    c.err = errors.Manager();
    // line holds up to three bytes a pixel, which the white RGB padding row needs; both buffers
    // carry four spare bytes.
    std::vector<std::uint8_t> plain(static_cast<std::size_t>(image.PlainRowBytes()) + 4);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(image.Width()) * 3 + 4);
    if (!Compress(&c, &errors, image, file, quality, plain.data(), line.data(), finishShort)) {
        failure = std::string("JPEG encoding failed: ") + errors.message;
        return false;
    }
    return true;
}

}  // namespace lq

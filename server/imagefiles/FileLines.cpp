/*
 * Decodes a JPEG or PNG file row by row through libjpeg or libpng, as the PageLines source of a
 * page rebuilt from a file already written. The constructor reads the header and fails on a file
 * that is unreadable, unsupported or shorter than the rows asked for. Row then decodes forward
 * into one reused buffer. Each library call that may longjmp sits in a small function with its own
 * setjmp.
 */
#include "server/imagefiles/FileLines.h"

#include <cstring>

#include "server/imagefiles/CodecErrors.h"
#include "server/imagefiles/WordOrder.h"

namespace lq {

// The decoder's state; the functions below that libjpeg or libpng may leave
// by longjmp hold no C++ objects with destructors.
struct FileLines::Decoder {
    Format format;
    jpeg_decompress_struct jpeg{};
    JpegErrors jpegErrors{};
    // Set only once jpeg_create_decompress has run, so the destructor never destroys an object
    // that was not created.
    bool jpegMade = false;
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngErrors pngErrors{};

    ~Decoder()
    {
        if (jpegMade) jpeg_destroy_decompress(&jpeg);
        if (png != nullptr) png_destroy_read_struct(&png, &info, nullptr);
    }

    const char* Message() const { return format == Format::Jpeg ? jpegErrors.message : pngErrors.message; }
};

namespace {

bool JpegOpen(jpeg_decompress_struct* c, JpegErrors* errors, bool* made, FILE* file, int* width, int* depth)
{
    // The error manager goes in before setjmp, so that a failure inside jpeg_create_decompress
    // already jumps back here.
    c->err = errors->Manager();
    if (setjmp(errors->jump)) return false;
    jpeg_create_decompress(c);
    *made = true;
    jpeg_stdio_src(c, file);
    jpeg_read_header(c, TRUE);
    // One-component files come out gray at depth 8; all others are asked for as RGB at depth 24.
    c->out_color_space = c->num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(c);
    *width = static_cast<int>(c->output_width);
    *depth = c->output_components == 1 ? 8 : 24;
    return true;
}

bool JpegRow(jpeg_decompress_struct* c, JpegErrors* errors, std::uint8_t* out)
{
    if (setjmp(errors->jump)) return false;
    JSAMPROW row = out;
    return jpeg_read_scanlines(c, &row, 1) == 1;
}

bool PngOpen(png_structp png, png_infop info, FILE* file, int* width, int* depth)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    const int bits = png_get_bit_depth(png, info);
    const int type = png_get_color_type(png, info);
    *width = static_cast<int>(png_get_image_width(png, info));
    // Only 1- and 8-bit gray and 8-bit RGB are taken. Depth 0 makes the constructor fail, and so
    // does an interlaced file, through the false return.
    if (type == PNG_COLOR_TYPE_GRAY && (bits == 1 || bits == 8))
        *depth = bits;
    else if (type == PNG_COLOR_TYPE_RGB && bits == 8)
        *depth = 24;
    else
        *depth = 0;
    return png_get_interlace_type(png, info) == PNG_INTERLACE_NONE;
}

bool PngRow(png_structp png, std::uint8_t* out)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_row(png, out, nullptr);
    return true;
}

}  // namespace

FileLines::FileLines(FILE* file, Format format, int rows) : decoder_(std::make_unique<Decoder>()), rows_(rows)
{
    decoder_->format = format;
    bool opened = false;
    if (format == Format::Jpeg) {
        opened = JpegOpen(&decoder_->jpeg, &decoder_->jpegErrors, &decoder_->jpegMade, file, &width_, &depth_);
        // A file shorter than the rows asked for sets rows_ to 0, which fails the check below.
        if (opened && static_cast<int>(decoder_->jpeg.output_height) < rows_) rows_ = 0;
    } else {
        decoder_->png =
            png_create_read_struct(PNG_LIBPNG_VER_STRING, &decoder_->pngErrors, PngErrors::Fail, PngErrors::Warn);
        if (decoder_->png != nullptr) decoder_->info = png_create_info_struct(decoder_->png);
        opened = decoder_->info != nullptr && PngOpen(decoder_->png, decoder_->info, file, &width_, &depth_);
        if (opened && static_cast<int>(png_get_image_height(decoder_->png, decoder_->info)) < rows_) rows_ = 0;
    }
    if (!opened || depth_ == 0 || width_ <= 0 || rows_ <= 0) {
        Fail(std::string("Reading the written file back failed: ") + decoder_->Message());
        return;
    }
    // Each stored row is padded to whole 32-bit words: width 1000 at depth 1 gives 4 * ((1000 +
    // 31) / 32) = 128 bytes.
    const std::size_t stride = 4 * ((static_cast<std::size_t>(width_) * depth_ + 31) / 32);
    row_.resize(stride + static_cast<std::size_t>(width_) * 3 + 4);
}

FileLines::~FileLines() = default;

void FileLines::Fail(const std::string& text)
{
    failed_ = true;
    failure_ = text;
    width_ = 0;
    depth_ = 0;
}

const std::uint8_t* FileLines::Row(int y)
{
    // Rows go forward only. The last row read may be asked for again, since the buffer still holds
    // it; earlier rows give null.
    if (failed_ || y < next_ - 1 || y >= rows_) return nullptr;
    const std::size_t stride = 4 * ((static_cast<std::size_t>(width_) * depth_ + 31) / 32);
    const std::size_t plain =
        depth_ == 1 ? (static_cast<std::size_t>(width_) + 7) / 8 : static_cast<std::size_t>(width_) * (depth_ / 8);
    while (next_ <= y) {
        std::memset(row_.data(), 0, row_.size());
        const bool read = decoder_->format == Format::Jpeg
                              ? JpegRow(&decoder_->jpeg, &decoder_->jpegErrors, row_.data())
                              : PngRow(decoder_->png, row_.data());
        if (!read) {
            Fail(std::string("Reading the written file back failed: ") + decoder_->Message());
            return nullptr;
        }
        ++next_;
        if (depth_ == 24) continue;
        // PNG gray has black at zero; the page has black at one.
        if (depth_ == 1) {
            for (std::size_t i = 0; i < plain; ++i) row_[i] = static_cast<std::uint8_t>(~row_[i]);
        }
        // Bytes past the row's data up to the stride are zeroed before WordOrder::StoreRow puts
        // the row into its stored form. For example, width 1000 at depth 1 has 125 data bytes and
        // 3 of padding.
        std::memset(row_.data() + plain, 0, stride - plain);
        WordOrder::StoreRow(row_.data(), stride, width_, depth_);
    }
    return row_.data();
}

}  // namespace lq

/*
 * Bridges libjpeg's and libpng's failure jumps to the caller's jump buffer, keeping each failure's
 * message. Their warnings go to the trace with the library's name in front.
 */
#include "server/imagefiles/CodecErrors.h"

#include <string>

#include "server/imagefiles/TraceWriter.h"

namespace lq {

namespace {

[[noreturn]] void JpegFail(j_common_ptr info)
{
    // `base` is the first member and the pointer Manager hands out, so `err` is also the
    // JpegErrors; this holds only for managers set up by Manager.
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    errors->base.format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void JpegWarn(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    TraceWriter::Route(std::string("libjpeg: ") + text);
}

}  // namespace

jpeg_error_mgr* JpegErrors::Manager()
{
    jpeg_std_error(&base);
    base.error_exit = JpegFail;
    base.output_message = JpegWarn;
    return &base;
}

void PngErrors::Fail(png_structp png, png_const_charp text)
{
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    // Messages longer than 255 characters are cut short.
    std::snprintf(errors->message, sizeof errors->message, "%s", text);
    png_longjmp(png, 1);
}

void PngErrors::Warn(png_structp, png_const_charp text)
{
    TraceWriter::Route(std::string("libpng: ") + text);
}

}  // namespace lq

#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

namespace lq {

// libjpeg and libpng end a call that fails by a jump back to where the caller
// set one (the code between holds no C++ object with a destructor); these
// keep the failure's message for the caller and route warnings into the
// library's trace.
struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];

    // The error manager to give a compress or decompress struct.
    jpeg_error_mgr* Manager();
};

struct PngErrors {
    char message[256];

    // The error and warning functions of a png struct whose error pointer
    // is a PngErrors.
    [[noreturn]] static void Fail(png_structp png, png_const_charp text);
    static void Warn(png_structp png, png_const_charp text);
};

}  // namespace lq

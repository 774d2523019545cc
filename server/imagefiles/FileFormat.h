#pragma once

#include <string>

namespace lq {

// The image file formats the library writes, chosen by a path's extension.
class FileFormat {
public:
    enum Kind { Unknown, Bmp, Gif, Jpeg, Png, Tiff, Pdf };

    // bmp, gif, jpg/jpeg, png, tif/tiff, pdf in any letter case.
    static Kind FromPath(const std::string& path);
    static const char* Name(Kind kind);
};

}  // namespace lq

/*
 * Maps a path's extension, compared in lower case, to one of the writable image formats, and gives
 * each format a display name.
 */
#include "server/imagefiles/FileFormat.h"

#include <algorithm>
#include <cctype>

namespace lq {

FileFormat::Kind FileFormat::FromPath(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder name, so "scans.v2/page" has no extension. A
    // name ending in a dot gives an empty extension. Both are Unknown.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return Unknown;
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (extension == "bmp") return Bmp;
    if (extension == "gif") return Gif;
    if (extension == "jpg" || extension == "jpeg") return Jpeg;
    if (extension == "png") return Png;
    if (extension == "tif" || extension == "tiff") return Tiff;
    if (extension == "pdf") return Pdf;
    return Unknown;
}

const char* FileFormat::Name(Kind kind)
{
    switch (kind) {
        case Bmp: return "BMP";
        case Gif: return "GIF";
        case Jpeg: return "JPEG";
        case Png: return "PNG";
        case Tiff: return "TIFF";
        case Pdf: return "PDF";
        default: return "unknown";
    }
}

}  // namespace lq

#pragma once

#include <string>

namespace lq {

class FileFolder;
class ScannerImage;

// Writes a page as a TIFF image directory through libtiff: 1-bit pages as
// bilevel (white is zero), gray pages as 8-bit gray, RGB pages as RGB (YCbCr
// inside JPEG compression). Rows go out in strips as they come, so writing
// holds no second copy of the page and a page still being scanned is written
// while it comes. A write that fails (or a page that ends before the height
// written into the directory) leaves the file as it was before: without the
// page when appending, empty otherwise.
class TiffWriter {
public:
    enum class Place {
        WholeFile,  // a file of its own
        FirstPage,  // the first page of a multipage file
        NextPage,   // the next directory of an existing multipage file
    };

    // compression: a TIFF code that fits the page (1, 2, 3, 4, 5, 7, 32773);
    // a page that would make the file larger than sizeLimit bytes fails. The
    // name is taken in folder.
    static bool Write(const FileFolder& folder, const ScannerImage& image, const std::string& path, Place place,
                      int compression, int jpegQuality, std::uint64_t sizeLimit, std::string& failure);
};

}  // namespace lq

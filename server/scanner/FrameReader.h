#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DeviceStatus.h"
#include "PageStream.h"
#include "PixDeleter.h"
#include "SaneDevice.h"
#include "TraceWriter.h"

namespace lq {

class PageBuffer;

// What reading a page gave: an image, or the status that ended it. An
// image whose lines are still coming comes with the stream that reads them.
struct PageResult {
    PixPtr pix;
    std::unique_ptr<PageStream> rest;
    DeviceStatus status = DeviceStatus::Good;
    std::string failure;
    // No page because it would have passed the size limit.
    bool overLimit = false;
};

// Reads the frames of one page from a started device straight into the rows
// of an image: gray frames at 1, 8 or 16 bits, RGB frames at 1, 8 or 16 bits,
// separate red, green and blue frames, and frames whose height is known only
// at their end. 16-bit samples keep their high byte. A page of one frame of
// known height whose lines have the image's row layout (gray at 1 or 8 bits,
// RGB at 8, at widths whose rows need no padding) is read into the image in
// place, and only as far as its first row: the rest comes with it, read as
// it is used (PageStream).
class FrameReader {
public:
    FrameReader(SaneDevice& device, TraceWriter& trace);

    // The first frame must have been started; the device is left as the last
    // frame ended (or failed), or in the middle of a page that comes with its
    // rest. dpi becomes the image's resolution. A page whose frames the
    // device announces larger than maxBytes in all (a page of unknown height
    // once it grows past them) is refused before its memory is taken.
    PageResult ReadPage(int dpi, std::uint64_t maxBytes);

private:
    struct Frame {
        FrameParameters parameters;
        int pageDepth = 0;
        int channel = -1;  // 0, 1, 2 for separate colour frames
    };

    static bool InPlace(const Frame& frame, const PageBuffer& page);
    PageResult Stream(const Frame& frame, PageBuffer& page, int dpi);
    DeviceStatus ReadFrame(const Frame& frame, PageBuffer& page, int maxRows, int& rows);
    // Zeroes the bytes of a stored row that follow its last pixel.
    static void ClearPadding(const Frame& frame, std::uint8_t* row, std::size_t stride);
    static void ConvertLine(const Frame& frame, const std::uint8_t* line, std::uint8_t* row, std::size_t stride);

    SaneDevice& device_;
    TraceWriter& trace_;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace lq

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/device/FrameLine.h"
#include "server/device/LineWindow.h"
#include "server/device/PageStream.h"
#include "server/device/SaneDevice.h"
#include "server/imagefiles/DeviceStatus.h"
#include "server/imagefiles/PagePool.h"
#include "server/imagefiles/PixDeleter.h"
#include "server/imagefiles/TraceWriter.h"

namespace lq {

class PageBuffer;

// What reading a page gave: an image, or the status that ended it. An
// image whose lines are still coming comes with the stream that reads them;
// a page read a few lines at a time comes as its window instead.
struct PageResult {
    PixPtr pix;
    std::unique_ptr<PageStream> rest;
    std::unique_ptr<LineWindow> window;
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
// it is used (PageStream). Asked for few lines, a page of one frame of known
// height comes as a window of a few lines (LineWindow), whatever its layout.
class FrameReader {
public:
    // Page images come from pool, which may be null.
    FrameReader(SaneDevice& device, TraceWriter& trace, std::shared_ptr<PagePool> pool = nullptr);

    // The first frame must have been started; the device is left as the last
    // frame ended (or failed), or in the middle of a page that comes with its
    // rest. dpi becomes the image's resolution. A page whose frames the
    // device announces larger than maxBytes in all (a page of unknown height
    // once it grows past them) is refused before its memory is taken.
    // fewLines: a page that can be read a few lines at a time is.
    PageResult ReadPage(int dpi, std::uint64_t maxBytes, bool fewLines = false);

private:
    static bool InPlace(const FrameLine& frame, const PageBuffer& page);
    PageResult Window(const FrameLine& frame, int dpi);
    PageResult Stream(const FrameLine& frame, PageBuffer& page, int dpi);
    DeviceStatus ReadFrame(const FrameLine& frame, PageBuffer& page, int maxRows, int& rows);

    SaneDevice& device_;
    TraceWriter& trace_;
    std::shared_ptr<PagePool> pool_;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace lq

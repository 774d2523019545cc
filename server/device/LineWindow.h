#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/device/FrameLine.h"
#include "server/device/PageStream.h"
#include "server/imagefiles/PageLines.h"
#include "server/imagefiles/PixDeleter.h"
#include "server/imagefiles/TraceWriter.h"

namespace lq {

class PagePool;

// A page of one frame of known height read from the device a band of rows at
// a time: the device's lines land in a ring of a band's size, are made into
// the rows of one band (of the page's depth, and then of the pixel type asked
// for when the device gave a richer one), and each band gives way to the
// next as its rows are passed. Memory stays at a few hundred kilobytes
// whatever the page's size. The page ends, fails or ends early as a page read
// whole would (PageStream).
class LineWindow final : public PageLines {
public:
    // The device has started the frame; pool gives the buffers and takes
    // them back (it may be gone by then).
    LineWindow(SaneDevice& device, TraceWriter& trace, const FrameLine& frame, int dpi, std::weak_ptr<PagePool> pool);
    ~LineWindow() override;
    LineWindow(const LineWindow&) = delete;
    LineWindow& operator=(const LineWindow&) = delete;

    // The reading of the device's lines, for the one who waits for its end.
    PageStream& Stream() { return *stream_; }
    // Rows of this pixel type (0 black and white, 1 gray) from the device's
    // richer ones (PixelTypeConverter); how says what is done.
    void ConvertTo(int pixelType, std::string& how);
    int Width() const { return frame_.parameters.pixelsPerLine; }
    // The depth of the rows given: 1, 8 or 24.
    int Depth() const;
    bool Valid() const { return band_ != nullptr && !ring_.empty(); }

    int Height() const override;
    const std::uint8_t* Row(int y) override;
    bool AtStart() const override { return top_ == 0; }
    void ReadAll() override;
    bool Ended() const override { return stream_->Ended(); }
    bool Failed() const override { return noMemory_ || stream_->Failed(); }
    DeviceStatus Status() const override { return noMemory_ ? DeviceStatus::NoMemory : stream_->Status(); }
    std::string Failure() const override;

private:
    // Reads the band after the present one; false when no row came.
    bool NextBand();
    // The present band at the pixel type asked; false when memory ran out.
    bool ConvertBand();

    const FrameLine frame_;
    std::weak_ptr<PagePool> pool_;
    int bandLines_;
    std::vector<std::uint8_t> ring_;
    PixPtr band_;
    std::unique_ptr<PageStream> stream_;
    int pixelType_ = -1;
    PixPtr converted_;
    bool noMemory_ = false;  // a band could not be converted
    int top_ = 0;            // the band's first row
    int rows_ = 0;           // rows in the band
};

}  // namespace lq

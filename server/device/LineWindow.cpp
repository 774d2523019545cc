/*
 * Serves the rows of a single known-height frame one band at a time. A PageStream reads the
 * device's lines into a ring of bandLines_ lines. NextBand converts each line with FrameLine into
 * the band image and releases its ring slot. Once a pixel type has been asked for, ConvertBand
 * turns the band into converted_, and Row serves that instead. Rows can only be asked for going
 * forward, because a replaced band's rows are gone.
 */
#include "server/device/LineWindow.h"

#include <algorithm>

#include <leptonica/allheaders.h>

#include "server/imagefiles/PagePool.h"
#include "server/imagefiles/PixelTypeConverter.h"

namespace lq {

namespace {

// About this much of the device's lines is read at a time; a band holds at
// least two rows and at most as many as the converter takes at once.
constexpr std::size_t kBandBytes = std::size_t{256} << 10;
constexpr int kMaxBandLines = 128;

int BandLines(const FrameParameters& frame)
{
    const std::size_t lines = kBandBytes / static_cast<std::size_t>(frame.bytesPerLine);
    // For example 3000 bytes per line give 87 lines, 1000 bytes give 262 capped to 128, and
    // 200,000 bytes give 1 raised to 2. A page of 50 lines caps the band at 50, and the upper
    // bound is at least 2, so the clamp's bounds stay ordered.
    return std::clamp(static_cast<int>(std::min<std::size_t>(lines, kMaxBandLines)), 2, std::max(frame.lines, 2));
}

}  // namespace

LineWindow::LineWindow(SaneDevice& device, TraceWriter& trace, const FrameLine& frame, int dpi,
                       std::weak_ptr<PagePool> pool)
    : frame_(frame), pool_(std::move(pool)), bandLines_(BandLines(frame.parameters))
{
    const FrameParameters& p = frame_.parameters;
    const std::size_t ringBytes = static_cast<std::size_t>(p.bytesPerLine) * static_cast<std::size_t>(bandLines_);
    // The pool is held weakly and used only while it still exists; otherwise the buffers are made
    // directly and freed with the window.
    if (const auto kept = pool_.lock()) {
        ring_ = kept->TakeBytes(ringBytes);
        band_ = kept->TakeImage(p.pixelsPerLine, bandLines_, frame_.pageDepth);
    } else {
        ring_.resize(ringBytes);
        band_ = PagePool::NewImage(p.pixelsPerLine, bandLines_, frame_.pageDepth);
    }
    if (band_) pixSetResolution(band_.get(), dpi, dpi);
    stream_ = std::make_unique<PageStream>(device, trace, ring_.data(), bandLines_, p.pixelsPerLine, p.lines,
                                           frame_.pageDepth, p.bytesPerLine, dpi);
}

LineWindow::~LineWindow()
{
    // The stream must not outlive its ring.
    stream_.reset();
    if (const auto kept = pool_.lock()) {
        kept->GiveBytes(std::move(ring_));
        kept->GiveImage(std::move(band_));
        kept->GiveImage(std::move(converted_));
    }
}

void LineWindow::ConvertTo(int pixelType, std::string& how)
{
    pixelType_ = pixelType;
    // The band read before the page was handed out is made so too.
    if (rows_ > 0) ConvertBand();
    if (frame_.pageDepth == 24)
        how = pixelType == 0 ? "colour to black and white (luminance, threshold " +
                                   std::to_string(PixelTypeConverter::kThreshold) + ")"
                             : "colour to gray (luminance)";
    else
        how = "gray to black and white (threshold " + std::to_string(PixelTypeConverter::kThreshold) + ")";
}

int LineWindow::Depth() const
{
    if (pixelType_ == 0) return 1;
    if (pixelType_ == 1) return 8;
    return frame_.pageDepth;
}

int LineWindow::Height() const
{
    // While the page is still being read this is the announced height; after the end it is the
    // rows actually read, or 0 for a page that failed.
    if (!stream_->Ended()) return frame_.parameters.lines;
    return stream_->Failed() ? 0 : stream_->Rows();
}

const std::uint8_t* LineWindow::Row(int y)
{
    // A row before the present band belongs to a band already replaced, so it cannot be given.
    if (y < top_ || !band_ || noMemory_) return nullptr;
    while (y >= top_ + rows_) {
        if (!NextBand()) return nullptr;
    }
    Pix* rows = converted_ ? converted_.get() : band_.get();
    const l_uint32* data = pixGetData(rows) + static_cast<std::size_t>(y - top_) * pixGetWpl(rows);
    return reinterpret_cast<const std::uint8_t*>(data);
}

bool LineWindow::NextBand()
{
    const int top = top_ + rows_;
    const std::size_t stride = 4 * static_cast<std::size_t>(pixGetWpl(band_.get()));
    auto* target = reinterpret_cast<std::uint8_t*>(pixGetData(band_.get()));
    int rows = 0;
    for (; rows < bandLines_; ++rows) {
        const int y = top + rows;
        // Each line's ring slot is given back right after it is converted, so a ring of bandLines_
        // lines is enough to fill a whole band.
        if (!stream_->ReadRows(y + 1)) break;
        const std::uint8_t* line = stream_->Line(y);
        if (line == nullptr) break;
        frame_.Convert(line, target + static_cast<std::size_t>(rows) * stride, stride);
        stream_->Release(y + 1);
    }
    // A page that has ended keeps its last band.
    if (rows == 0 || stream_->Failed()) return false;
    top_ = top;
    rows_ = rows;
    return pixelType_ < 0 || ConvertBand();
}

bool LineWindow::ConvertBand()
{
    std::string how;
    // The last band may hold fewer rows than bandLines_, so its height is cut for the conversion
    // and then restored for the next band.
    pixSetHeight(band_.get(), rows_);
    PixPtr converted = PixelTypeConverter::Convert(band_.get(), pixelType_, how);
    pixSetHeight(band_.get(), bandLines_);
    converted_ = std::move(converted);
    noMemory_ = converted_ == nullptr;
    return !noMemory_;
}

std::string LineWindow::Failure() const
{
    if (noMemory_) return "Not enough memory to convert the page to pixel type " + std::to_string(pixelType_);
    return stream_->Failure();
}

void LineWindow::ReadAll()
{
    stream_->ReadAll();
}

}  // namespace lq

/*
 * Reads one frame from the device in chunks, either into a full-height image or into a ring of
 * lines, so rows can be used while the device is still sending. got_ counts bytes received,
 * stored_ counts whole lines, and released_ marks ring lines the reader has given back. ReadChunk
 * limits each read so that held lines are not overwritten. Finish, Fail and the destructor all end
 * the page through End, which drops the device pointer and calls the OnEnd handler once.
 */
#include "server/device/PageStream.h"

#include <algorithm>
#include <utility>

#include <leptonica/allheaders.h>

#include "server/device/DeviceStatusText.h"
#include "server/imagefiles/WordOrder.h"

namespace lq {

namespace {

// Caps a single device read into the page at 1 << 20 bytes.
constexpr std::size_t kMaxRead = std::size_t{1} << 20;
// What a device may send beyond its last line before it is taken for broken.
constexpr std::size_t kMaxExtra = std::size_t{1} << 24;

}  // namespace

// ringLines_ equals lines_ here, so the image acts as one ring that never wraps, and the ring
// arithmetic needs no separate case.
PageStream::PageStream(SaneDevice& device, TraceWriter& trace, Pix* pix, int depth, int lineBytes, int dpi)
    : device_(&device),
      trace_(trace),
      pix_(pix),
      depth_(depth),
      width_(pixGetWidth(pix)),
      lines_(pixGetHeight(pix)),
      dpi_(dpi),
      lineBytes_(static_cast<std::size_t>(lineBytes)),
      data_(reinterpret_cast<std::uint8_t*>(pixGetData(pix))),
      total_(lineBytes_ * static_cast<std::size_t>(lines_)),
      ringLines_(lines_)
{
}

PageStream::PageStream(SaneDevice& device, TraceWriter& trace, std::uint8_t* ring, int ringLines, int width, int lines,
                       int depth, int lineBytes, int dpi)
    : device_(&device),
      trace_(trace),
      pix_(nullptr),
      depth_(depth),
      width_(width),
      lines_(lines),
      dpi_(dpi),
      lineBytes_(static_cast<std::size_t>(lineBytes)),
      data_(ring),
      total_(lineBytes_ * static_cast<std::size_t>(lines_)),
      ringLines_(ringLines)
{
}

PageStream::~PageStream()
{
    // An ended page has already dropped its device pointer and must not touch the device again.
    if (ended_) return;
    // Tracing may throw, and the exception must not escape the destructor before the scan is
    // cancelled.
    try {
        trace_.Line("The rest of the page was dropped");
    } catch (...) {
    }
    device_->Cancel();
    status_ = DeviceStatus::Cancelled;
    End(false);
}

void PageStream::OnEnd(std::function<void(bool)> handler)
{
    onEnd_ = std::move(handler);
}

int PageStream::Rows() const
{
    return Failed() ? 0 : stored_;
}

bool PageStream::ReadRows(int rows)
{
    // Ring lines past released_ + ringLines_ would overwrite held ones: with ringLines_ 8,
    // released_ 3 and 20 rows asked, only rows [0, 11) are read.
    const int reachable = std::min(rows, released_ + ringLines_);
    const std::size_t wanted = static_cast<std::size_t>(std::clamp(reachable, 0, lines_)) * lineBytes_;
    while (!ended_ && got_ < wanted) ReadChunk();
    // False when rows lay beyond reach, the frame ended short, or a failure made Rows 0.
    return Rows() >= rows;
}

void PageStream::ReadAll()
{
    // Releasing every ring line lets the rest of the frame flow through the ring instead of
    // stalling for space.
    if (pix_ == nullptr) released_ = lines_;
    while (!ended_) ReadChunk();
}

const std::uint8_t* PageStream::Line(int y) const
{
    // Image pages are used through the Pix; lines below released_ may have been overwritten.
    if (pix_ != nullptr || Failed() || y < released_ || y >= stored_) return nullptr;
    return data_ + static_cast<std::size_t>(y % ringLines_) * lineBytes_;
}

void PageStream::Release(int rows)
{
    released_ = std::max(released_, std::min(rows, lines_));
}

void PageStream::ReadChunk()
{
    if (got_ < total_) {
        // In a ring: up to its end, and not over lines still held.
        const std::size_t ringBytes = lineBytes_ * static_cast<std::size_t>(ringLines_);
        const std::size_t at = got_ % ringBytes;
        // With lineBytes 100, ringLines 4, released 1 and got 350: ringBytes is 400, at is 350,
        // and free is 100 + 400 - 350 = 150. The ring's end (50 bytes) is the tighter limit.
        const std::size_t free = static_cast<std::size_t>(released_) * lineBytes_ + ringBytes - got_;
        int length = 0;
        const int room = static_cast<int>(std::min({total_ - got_, kMaxRead, ringBytes - at, free}));
        const DeviceStatus status = device_->ReadSome(data_ + at, room, length);
        // An early end keeps the lines that came; Finish trims to them.
        if (status == DeviceStatus::EndOfFrame) {
            Finish();
            return;
        }
        if (status != DeviceStatus::Good) {
            Fail(status, "Reading the image failed: " + DeviceStatusText(status));
            return;
        }
        got_ += static_cast<std::size_t>(length);
        const int complete = static_cast<int>(got_ / lineBytes_);
        // Image rows of depth 1 and 8 are turned into the image's stored word order as each line
        // completes; 24-bit rows and ring lines stay as sent.
        if (depth_ != 24 && pix_ != nullptr) {
            for (; stored_ < complete; ++stored_)
                WordOrder::StoreRow(data_ + static_cast<std::size_t>(stored_) * lineBytes_, lineBytes_, width_, depth_);
        }
        stored_ = complete;
        // Only once every announced byte has arrived is the device drained of what follows.
        if (got_ < total_) return;
    }
    Drain();
    Finish();
}

void PageStream::Drain()
{
    // The frame is complete once the device says so; whatever it still sends
    // beyond the announced lines is read and dropped, within reason. The
    // lines are all there, so a device that fails now still gives its page.
    std::uint8_t scratch[4096];
    std::size_t extra = 0;
    for (;;) {
        int length = 0;
        const DeviceStatus status = device_->ReadSome(scratch, sizeof scratch, length);
        if (status == DeviceStatus::EndOfFrame) return;
        extra += static_cast<std::size_t>(length);
        // More than kMaxExtra (1 << 24) extra bytes, or an error, cancels the scan; Finish still
        // runs afterwards, so the page stands.
        if (status != DeviceStatus::Good || extra > kMaxExtra) {
            trace_.Line("The device did not end the frame after its last line (" +
                        (status != DeviceStatus::Good ? DeviceStatusText(status) : std::string("more data")) +
                        "); the scan was cancelled");
            device_->Cancel();
            return;
        }
    }
}

void PageStream::Finish()
{
    if (stored_ < lines_)
        trace_.Line("The frame ended after " + std::to_string(stored_) + " of " + std::to_string(lines_) + " lines");
    // A frame with no complete line fails even though the device ended it normally.
    if (stored_ == 0) {
        Fail(DeviceStatus::IoError, "The device sent no image data");
        return;
    }
    // A frame that ended early keeps the rows it delivered.
    if (stored_ < lines_ && pix_ != nullptr) pixSetHeight(pix_, stored_);
    trace_.Line("Page read: " + std::to_string(width_) + " x " + std::to_string(stored_) + " pixels, " +
                std::to_string(depth_) + " bits per pixel, " + std::to_string(dpi_) + " dpi");
    End(true);
}

void PageStream::Fail(DeviceStatus status, const std::string& text)
{
    status_ = status;
    failure_ = text;
    trace_.Line(text);
    End(false);
}

void PageStream::End(bool ok)
{
    ended_ = true;
    // Nulling the device makes any later use fail loudly rather than touching a device whose frame
    // is over.
    device_ = nullptr;
    // The handler is taken out before it is called, so it runs only once even if End is reached
    // again.
    std::function<void(bool)> handler = std::exchange(onEnd_, nullptr);
    if (handler) handler(ok);
}

}  // namespace lq

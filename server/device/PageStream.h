#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "server/device/SaneDevice.h"
#include "server/imagefiles/ComingRows.h"
#include "server/imagefiles/DeviceStatus.h"
#include "server/imagefiles/TraceWriter.h"

struct Pix;

namespace lq {

// The lines of a one-frame page of known height whose layout is that of the
// image's rows, read from the device straight into the image as they are
// asked for, so that the page can be used (written into a file) while the
// device is still sending it. The page ends as reading it whole at once
// would end it: a frame that ends early keeps the lines it sent (the image
// gets that height), a failure before the last line leaves no page, and a
// device that fails or goes on sending after the last line still gives its
// page (the scan is then cancelled). The device is touched only until the
// page has ended.
//
// A page read a few lines at a time has its lines land, as the device sends
// them, in a ring of a few lines instead: each line stays until its reader
// releases it, and lines are read no further ahead than the ring holds.
class PageStream : public ComingRows {
public:
    // pix: the page image at the frame's full height, kept alive by the
    // caller as long as this object; depth 1, 8 or 24; lineBytes the frame's
    // bytes per line (the image's stride); dpi for the trace.
    PageStream(SaneDevice& device, TraceWriter& trace, Pix* pix, int depth, int lineBytes, int dpi);
    // The frame's lines as the device sends them, into a ring of ringLines
    // lines of lineBytes at ring, kept alive by the caller; width, lines
    // and the page's depth for the trace.
    PageStream(SaneDevice& device, TraceWriter& trace, std::uint8_t* ring, int ringLines, int width, int lines,
               int depth, int lineBytes, int dpi);
    // A page that has not ended by now is given up (the scan is cancelled);
    // its owner reads it to the end first.
    ~PageStream() override;
    PageStream(const PageStream&) = delete;
    PageStream& operator=(const PageStream&) = delete;

    // Called once, when the page ends, with whether it gave a page.
    void OnEnd(std::function<void(bool)> handler);

    // Reads until rows [0, rows) are there or the page has ended; true when
    // they are there. In a ring, rows beyond the released ones and the
    // ring's size are not read.
    bool ReadRows(int rows) override;
    // Reads the page to its end; lines in a ring that were not released
    // are dropped.
    void ReadAll() override;
    // In a ring: line y as it came, while it is held (not released and
    // read), else null.
    const std::uint8_t* Line(int y) const;
    // In a ring: lines [0, rows) are no longer needed.
    void Release(int rows);

    bool Ended() const override { return ended_; }
    // The rows read whole so far; after the end, the page's height.
    int Rows() const;
    // After the end: reading failed and there is no page, for this reason.
    bool Failed() const override { return status_ != DeviceStatus::Good; }
    DeviceStatus Status() const override { return status_; }
    const std::string& Failure() const override { return failure_; }

private:
    void ReadChunk();
    void Drain();
    void Finish();
    void Fail(DeviceStatus status, const std::string& text);
    void End(bool ok);

    SaneDevice* device_;
    TraceWriter& trace_;
    Pix* pix_;
    int depth_;
    int width_;
    int lines_;
    int dpi_;
    std::size_t lineBytes_;
    std::uint8_t* data_;
    std::size_t total_;
    // The ring's lines (all of them for a whole page) and how many the
    // reader has released.
    int ringLines_;
    int released_ = 0;
    std::size_t got_ = 0;
    int stored_ = 0;  // rows turned into stored order
    bool ended_ = false;
    DeviceStatus status_ = DeviceStatus::Good;
    std::string failure_;
    std::function<void(bool)> onEnd_;
};

}  // namespace lq

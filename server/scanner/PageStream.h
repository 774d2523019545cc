#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "DeviceStatus.h"
#include "SaneDevice.h"
#include "TraceWriter.h"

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
class PageStream {
public:
    // pix: the page image at the frame's full height, kept alive by the
    // caller as long as this object; depth 1, 8 or 24; lineBytes the frame's
    // bytes per line (the image's stride); dpi for the trace.
    PageStream(SaneDevice& device, TraceWriter& trace, Pix* pix, int depth, int lineBytes, int dpi);
    // A page that has not ended by now is given up (the scan is cancelled);
    // its owner reads it to the end first.
    ~PageStream();
    PageStream(const PageStream&) = delete;
    PageStream& operator=(const PageStream&) = delete;

    // Called once, when the page ends, with whether it gave a page.
    void OnEnd(std::function<void(bool)> handler);

    // Reads until rows [0, rows) are there or the page has ended; true when
    // they are there.
    bool ReadRows(int rows);
    // Reads the page to its end.
    void ReadAll();

    bool Ended() const { return ended_; }
    // The rows read whole so far; after the end, the page's height.
    int Rows() const;
    // After the end: reading failed and there is no page, for this reason.
    bool Failed() const { return status_ != DeviceStatus::Good; }
    DeviceStatus Status() const { return status_; }
    const std::string& Failure() const { return failure_; }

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
    std::size_t got_ = 0;
    int stored_ = 0;  // rows turned into stored order
    bool ended_ = false;
    DeviceStatus status_ = DeviceStatus::Good;
    std::string failure_;
    std::function<void(bool)> onEnd_;
};

}  // namespace lq

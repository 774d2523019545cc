#pragma once

#include "server/device/FrameReader.h"
#include "server/device/SaneDevice.h"
#include "server/imagefiles/DeviceStatus.h"
#include "server/imagefiles/TraceWriter.h"

namespace lq {

// How pages are to be taken from the device.
struct TransferRules {
    bool feeder = false;         // the source is a document feeder
    bool multiTransfer = false;  // more than one page per run
    int transferCount = -1;      // pages per run; -1 all the feeder holds
};

// Hands out the pages of one open device and knows the scan cycle: whether
// the device was enabled, and whether a further feeder page is pending. A
// pending page is learned by starting it; the answer "no documents" (or any
// other failure) of that start is kept and given to the next request, so no
// page is lost and an empty feeder gives no image.
//
// A page may come while its lines are still being read (its PageStream
// belongs to the image). What follows its end (the next page of the run, or
// the end of the scan cycle) waits until it has ended, and every request
// that touches the device reads such a page to its end first.
class PageSource {
public:
    PageSource(SaneDevice& device, TraceWriter& trace);
    ~PageSource();

    // Scans the next page (using the pending one, if any); a page larger than
    // maxBytes is refused (FrameReader). fewLines: a page that can be read a
    // few lines at a time is.
    PageResult Next(const TransferRules& rules, int dpi, std::uint64_t maxBytes, bool fewLines = false);
    // Where the memory of this device's pages is kept between them.
    const std::shared_ptr<PagePool>& Pool() const { return pool_; }
    // Reads a page whose lines are still coming to its end.
    void Settle();
    // Starts the next page when the rules allow another; true when one is
    // pending afterwards.
    bool LookAhead(const TransferRules& rules);
    bool Pending() const { return pending_; }
    // An acquisition has happened since the device was opened or stopped.
    bool Enabled() const { return enabled_; }
    // A failure learned by looking ahead, waiting for the next request.
    bool EmptyFeeder() const { return deferred_ == DeviceStatus::NoDocuments; }
    // Ends the run: cancels a pending page and the scan cycle.
    void Stop();

private:
    void PageEnded(bool ok, bool more);
    void EndRun();

    SaneDevice& device_;
    TraceWriter& trace_;
    std::shared_ptr<PagePool> pool_;
    FrameReader reader_;
    bool enabled_ = false;
    bool pending_ = false;
    bool cycleOpen_ = false;
    bool lastPageOk_ = false;
    int pagesInRun_ = 0;
    DeviceStatus deferred_ = DeviceStatus::Good;
    PageStream* reading_ = nullptr;
};

}  // namespace lq

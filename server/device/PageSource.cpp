/*
 * Takes a device's pages one scan cycle at a time. Next starts a frame, unless LookAhead already
 * started one, and hands it to the FrameReader; PageEnded then decides whether the cycle stays
 * open for another feeder page. A page whose lines are still streaming is held in reading_, and
 * its end handler runs PageEnded later. Settle reads such a page to its end at the start of every
 * request that touches the device. A start failure found by LookAhead is parked in deferred_ and
 * reported by the next Next.
 */
#include "server/device/PageSource.h"

#include "server/device/DeviceStatusText.h"

namespace lq {

// pool_ is declared before reader_, so the pool exists by the time reader_ is given it.
PageSource::PageSource(SaneDevice& device, TraceWriter& trace)
    : device_(device), trace_(trace), pool_(std::make_shared<PagePool>()), reader_(device, trace, pool_)
{
}

PageSource::~PageSource()
{
    Stop();
}

void PageSource::Settle()
{
    // The OnEnd handler clears reading_ once ReadAll reaches the end, so afterwards no page is
    // still mid-read.
    if (reading_ != nullptr) reading_->ReadAll();
}

PageResult PageSource::Next(const TransferRules& rules, int dpi, std::uint64_t maxBytes, bool fewLines)
{
    Settle();
    enabled_ = true;
    if (deferred_ != DeviceStatus::Good) {
        PageResult result;
        result.status = deferred_;
        result.failure = "No page: " + DeviceStatusText(deferred_);
        trace_.Line(result.failure);
        // Cleared so only one request sees the parked failure; LookAhead already cancelled the
        // cycle.
        deferred_ = DeviceStatus::Good;
        EndRun();
        return result;
    }
    if (!pending_) {
        const DeviceStatus started = device_.Start();
        if (started != DeviceStatus::Good) {
            PageResult result;
            result.status = started;
            result.failure = "Starting the scan failed: " + DeviceStatusText(started);
            trace_.Line(result.failure);
            device_.Cancel();
            EndRun();
            return result;
        }
    }
    pending_ = false;
    cycleOpen_ = true;
    // With transferCount 3 and pagesInRun_ 1, 2 < 3 keeps the cycle open; with pagesInRun_ 2, 3 <
    // 3 is false, so this page ends it. -1 means no limit.
    const bool more =
        rules.feeder && rules.multiTransfer && (rules.transferCount < 0 || pagesInRun_ + 1 < rules.transferCount);
    PageResult result = reader_.ReadPage(dpi, maxBytes, fewLines);
    // The unread lines belong either to a separate rest stream or to the window's own stream, and
    // either may already have ended.
    PageStream* rest = result.rest ? result.rest.get() : result.window ? &result.window->Stream() : nullptr;
    if (rest != nullptr && !rest->Ended()) {
        reading_ = rest;
        // more is captured by value because PageEnded runs only when the stream ends, after Next
        // has returned.
        rest->OnEnd([this, more](bool ok) {
            reading_ = nullptr;
            PageEnded(ok, more);
        });
    } else {
        // A page that is already complete counts as good when it has an image or a window that did
        // not fail.
        PageEnded(result.pix != nullptr || (result.window && !result.window->Failed()), more);
    }
    return result;
}

void PageSource::PageEnded(bool ok, bool more)
{
    if (!ok) {
        device_.Cancel();
        EndRun();
        return;
    }
    ++pagesInRun_;
    lastPageOk_ = true;
    if (!more) {
        // A flatbed page, or the last page the caller wants, ends the cycle.
        device_.Cancel();
        EndRun();
    }
}

bool PageSource::LookAhead(const TransferRules& rules)
{
    Settle();
    if (pending_) return true;
    if (!rules.feeder || !rules.multiTransfer || !lastPageOk_ || !cycleOpen_ || deferred_ != DeviceStatus::Good)
        return false;
    if (rules.transferCount >= 0 && pagesInRun_ >= rules.transferCount) return false;
    const DeviceStatus started = device_.Start();
    if (started == DeviceStatus::Good) {
        pending_ = true;
        trace_.Line("A further page is pending");
        return true;
    }
    trace_.Line("No further page: " + DeviceStatusText(started));
    device_.Cancel();
    // Clearing the run means the next Next reports deferred_ and a later one calls Start afresh.
    cycleOpen_ = false;
    lastPageOk_ = false;
    pagesInRun_ = 0;
    deferred_ = started;
    return false;
}

void PageSource::EndRun()
{
    pending_ = false;
    cycleOpen_ = false;
    lastPageOk_ = false;
    pagesInRun_ = 0;
}

void PageSource::Stop()
{
    Settle();
    // Cancel only when the device was started: a pending page was started but not read, and an
    // open cycle is still running.
    if (pending_ || cycleOpen_) device_.Cancel();
    if (pending_) trace_.Line("The pending page was dropped");
    EndRun();
    deferred_ = DeviceStatus::Good;
    enabled_ = false;
}

}  // namespace lq

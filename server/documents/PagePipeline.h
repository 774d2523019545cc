#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/documents/DocumentSteps.h"
#include "server/documents/ProcessedPage.h"
#include "server/scanner/ScannerLibrary.h"

namespace lq {

class PageStep;

// Runs a job's document steps (straightening, then text recognition) on
// worker threads while the job goes on scanning: pages go in in scan order
// and come out in that order, each delivered on the caller's thread through
// the callback, so that the job writes and sends them where it always does.
//
// The caller scans a page, hands it to Add, scans the next... Add returns as
// soon as the page is queued, so the next scan overlaps the work on this
// one; it waits only when `capacity` pages are already held (queued, in
// work or finished but not yet delivered), and then for the oldest. Memory
// thus stays bounded: the held pages, one more on its way out through the
// callback, the page being scanned. After the last page the caller releases
// the scanner and calls Finish, which delivers the rest.
//
// Each worker makes its own steps (PageStep::For), prepared on the worker as
// it starts (a Tesseract engine loads overlapping the first scan), and runs
// on one thread.
class PagePipeline {
public:
    struct Limits {
        int workers = 1;
        int capacity = 1;  // raised to at least workers
    };
    // Takes a finished page; it may keep what it likes of it. It may throw:
    // the exception reaches the caller of Add, DeliverReady or Finish, and
    // the pipeline stays usable (or can be destroyed).
    using Deliver = std::function<void(ProcessedPage& page)>;

    // Whether a job with these steps can run: false, with the reason, when a
    // language is not installed (the reason names those that are). Call it
    // before the scanner is started.
    static bool Check(const DocumentSteps& steps, std::string& failure);

    // Starts the workers; with no steps there are none, and pages pass
    // straight through (unread: a page still coming stays so).
    PagePipeline(const DocumentSteps& steps, Limits limits, Deliver deliver);
    // Gives up at once: recognition in progress is cancelled and pages not
    // yet delivered are dropped (a cancelled job).
    ~PagePipeline();
    PagePipeline(const PagePipeline&) = delete;
    PagePipeline& operator=(const PagePipeline&) = delete;

    // The next page in scan order. It is read whole here, on the caller's
    // thread, so that no worker touches the scanner; a page that failed on
    // its way is delivered in its place with its reason. Delivers finished
    // pages before returning.
    void Add(ImageHandle page);
    // Delivers the pages that are finished, in order, without waiting.
    void DeliverReady();
    // Waits for the oldest page held and delivers it alone; false when no
    // page is held.
    bool DeliverOldest();
    // Waits for every page added and delivers them, in order.
    void Finish();

private:
    struct Item;
    using StepList = std::vector<std::unique_ptr<PageStep>>;

    void Work(std::size_t index);
    static void Process(Item& item, const StepList& steps);
    std::unique_ptr<Item> TakeFinished(bool wait);

    const DocumentSteps steps_;
    const Deliver deliver_;
    std::size_t capacity_ = 1;
    int added_ = 0;

    std::mutex mutex_;
    std::condition_variable workWaiting_;
    std::condition_variable pageDone_;
    std::deque<std::unique_ptr<Item>> held_;    // in scan order
    std::deque<Item*> queue_;                   // of held_, not yet taken by a worker
    std::vector<const StepList*> workerSteps_;  // by worker, while it runs
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace lq

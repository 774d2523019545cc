/*
 * Each page Add takes becomes an Item owned by held_ in scan order and, when it needs work, is
 * also pointed to from queue_. Workers pop queue_, run their own steps outside the lock and mark
 * the item done under the mutex. Delivery only ever takes the front of held_, so pages leave in
 * order even when workers finish out of order. workWaiting_ wakes workers; pageDone_ wakes Add and
 * the delivering calls; workerSteps_ lets the destructor reach each worker's steps.
 */
#include "server/documents/PagePipeline.h"

#include <algorithm>
#include <exception>

#include <leptonica/allheaders.h>

#include "server/documents/OcrLanguages.h"
#include "server/documents/PageStep.h"
#include "server/imagefiles/PixDeleter.h"
#include "server/imagefiles/ScannerImage.h"

namespace lq {

struct PagePipeline::Item {
    ImageHandle page;
    ProcessedPage result;
    bool done = false;  // under the pipeline's mutex
};

bool PagePipeline::Check(const DocumentSteps& steps, std::string& failure)
{
    // Straightening alone needs no check and always passes.
    return !steps.Recognizes() || OcrLanguages::Check(steps.languages, failure);
}

PagePipeline::PagePipeline(const DocumentSteps& steps, Limits limits, Deliver deliver)
    : steps_(steps), deliver_(std::move(deliver))
{
    // With no steps no worker starts; Add marks every item done, so it never waits on capacity_.
    if (!steps_.Any()) return;
    // Limits{4, 2} gives four workers and a capacity of 4, so every worker can hold a page.
    const int workers = std::clamp(limits.workers, 1, 64);
    capacity_ = static_cast<std::size_t>(std::max(limits.capacity, workers));
    workerSteps_.assign(static_cast<std::size_t>(workers), nullptr);
    for (int i = 0; i < workers; ++i) workers_.emplace_back(&PagePipeline::Work, this, static_cast<std::size_t>(i));
}

PagePipeline::~PagePipeline()
{
    {
        std::lock_guard lock(mutex_);
        // Cancelling under the mutex means a worker cannot clear its slot and destroy its steps
        // meanwhile.
        stopping_ = true;
        for (const StepList* steps : workerSteps_)
            if (steps != nullptr)
                for (const auto& step : *steps) step->Cancel();
    }
    // Workers see stopping_ and leave even with pages still queued; those pages are dropped with
    // held_.
    workWaiting_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void PagePipeline::Work(std::size_t index)
{
    // The worker's own steps, reachable for a cancel while they prepare.
    StepList steps = PageStep::For(steps_);
    {
        std::lock_guard lock(mutex_);
        // Published before Prepare, so a cancel also reaches a step that is still preparing.
        workerSteps_[index] = &steps;
    }
    for (const auto& step : steps) step->Prepare();
    for (;;) {
        Item* item = nullptr;
        {
            std::unique_lock lock(mutex_);
            workWaiting_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) break;
            item = queue_.front();
            queue_.pop_front();
        }
        // Runs outside the lock so other workers and Add go on meanwhile.
        Process(*item, steps);
        {
            std::lock_guard lock(mutex_);
            item->done = true;
        }
        pageDone_.notify_all();
    }
    std::lock_guard lock(mutex_);
    workerSteps_[index] = nullptr;
}

void PagePipeline::Process(Item& item, const StepList& steps)
{
    ProcessedPage& result = item.result;
    result.image = std::move(item.page);
    // Nothing may leave a worker thread as an exception; a step that fails
    // leaves the page as it was.
    try {
        for (const auto& step : steps) step->Run(result);
    } catch (const std::exception& error) {
        result.recognised = false;
        result.text = PageText();
        result.failure = std::string("The document steps failed on the page: ") + error.what();
    }
}

void PagePipeline::Add(ImageHandle page)
{
    auto item = std::make_unique<Item>();
    // Numbers pages from 1, in the order they are added.
    item->result.number = ++added_;
    if (!steps_.Any() || !page) {
        item->result.image = std::move(page);
        item->done = true;
    } else if (!page->Complete()) {
        item->result.failure = page->Failure();
        item->result.image = std::move(page);
        item->done = true;
    } else {
        // A page read from the scanner keeps the reader that belongs to the
        // device; the worker gets the pixels alone.
        item->page.reset(new ScannerImage(PixPtr(pixClone(page->pix()))));
        page.reset();
    }
    std::unique_ptr<Item> out;
    {
        std::unique_lock lock(mutex_);
        if (!item->done) {
            // With capacity 2 and pages 1 and 2 held, page 3 waits here until page 1 is done.
            pageDone_.wait(lock, [&] { return held_.size() < capacity_ || held_.front()->done; });
            // The oldest page leaves before the new one is queued, so the
            // workers go on while it is delivered.
            if (held_.size() >= capacity_) {
                out = std::move(held_.front());
                held_.pop_front();
            }
            queue_.push_back(item.get());
        }
        // Items already done are held too, so a failed or unworked page keeps its place in the
        // order.
        held_.push_back(std::move(item));
    }
    workWaiting_.notify_one();
    // deliver_ runs outside the lock, so workers can finish pages while it does.
    if (out) deliver_(out->result);
    DeliverReady();
}

std::unique_ptr<PagePipeline::Item> PagePipeline::TakeFinished(bool wait)
{
    std::unique_lock lock(mutex_);
    if (wait) pageDone_.wait(lock, [&] { return held_.empty() || held_.front()->done; });
    // Only the front item may leave: a finished later page waits behind an unfinished earlier one.
    if (held_.empty() || !held_.front()->done) return nullptr;
    std::unique_ptr<Item> item = std::move(held_.front());
    held_.pop_front();
    return item;
}

void PagePipeline::DeliverReady()
{
    while (std::unique_ptr<Item> item = TakeFinished(false)) deliver_(item->result);
}

bool PagePipeline::DeliverOldest()
{
    std::unique_ptr<Item> item = TakeFinished(true);
    if (!item) return false;
    deliver_(item->result);
    return true;
}

void PagePipeline::Finish()
{
    while (std::unique_ptr<Item> item = TakeFinished(true)) deliver_(item->result);
}

}  // namespace lq

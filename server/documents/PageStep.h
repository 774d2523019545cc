#pragma once

#include <memory>
#include <vector>

#include "server/documents/DocumentSteps.h"

namespace lq {

struct ProcessedPage;

// One thing done to every page of a job, on a worker of the page pipeline.
// Each worker makes its own steps (an engine is not shared between
// threads), prepares them before its first page and runs them on each page
// in the order the list gives.
class PageStep {
public:
    virtual ~PageStep() = default;

    // Before the first page, on the worker (an engine loads here, overlapping
    // the first scan). A step that could not prepare fails every page.
    virtual void Prepare() {}
    // Works on page.image (which it may replace); a step that fails leaves
    // the page as it was and says why in page.failure, unless an earlier
    // step already did.
    virtual void Run(ProcessedPage& page) = 0;
    // From another thread: work under way gives up soon, and so does every
    // later Run (a cancelled job).
    virtual void Cancel() {}

    // The steps the job's settings ask for, in the order they run.
    static std::vector<std::unique_ptr<PageStep>> For(const DocumentSteps& steps);
};

}  // namespace lq

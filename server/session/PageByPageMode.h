#pragma once

#include "server/session/ModeJob.h"

namespace lq {

// Mode 1: one multipage file (or text), each page asked for by the person at
// the scanner answering the page prompt; the file is sent at the end.
class PageByPageMode : public ModeJob {
public:
    using ModeJob::ModeJob;

protected:
    void Pages() override;
    void Deliver(ProcessedPage& page) override;

private:
    // Whether the last page delivered went into the file.
    bool lastAdded_ = false;
};

}  // namespace lq

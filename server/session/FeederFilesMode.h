#pragma once

#include "server/session/ModeJob.h"

namespace lq {

// Mode 2: every sheet the feeder holds, each page into a file of its own
// that is announced and sent before the next is written.
class FeederFilesMode : public ModeJob {
public:
    using ModeJob::ModeJob;

protected:
    void Pages() override;
    void Deliver(ProcessedPage& page) override;
    bool SendsAtEnd() const override { return false; }
};

}  // namespace lq

#pragma once

#include "server/session/ModeJob.h"

namespace lq {

// Mode 0: one image into one file, sent at the end.
class OneImageMode : public ModeJob {
public:
    using ModeJob::ModeJob;

protected:
    void Pages() override;
    void Deliver(ProcessedPage& page) override;
};

}  // namespace lq

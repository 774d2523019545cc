#pragma once

#include "server/session/ModeJob.h"

namespace lq {

// Mode 3: every sheet the feeder holds into one multipage file (or text),
// blank pages left out when asked; each page is announced as it is taken,
// and the file is sent at the end.
class FeederMultipageMode : public ModeJob {
public:
    using ModeJob::ModeJob;

protected:
    void Pages() override;
    void Deliver(ProcessedPage& page) override;
};

}  // namespace lq

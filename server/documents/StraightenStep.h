#pragma once

#include "server/documents/PageStep.h"

namespace lq {

// Turns a page that was scanned askew so that its lines run level.
class StraightenStep : public PageStep {
public:
    void Run(ProcessedPage& page) override;
};

}  // namespace lq

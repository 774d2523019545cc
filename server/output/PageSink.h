#pragma once

#include <string>

#include "server/imagefiles/DeviceStatus.h"

namespace lq {

struct ProcessedPage;

// Where a job's finished pages go, one after another in scan order: a file
// per page, one multipage document, one text document, or a stream to the
// peer. Each door picks the sink its request names; the pages reach every
// sink the same way.
class PageSink {
public:
    virtual ~PageSink() = default;

    // Takes the page and lets its image go; false when it could not, with the
    // reason in failure (for a text sink, a page without text gives its own
    // failure, or "no text was recognised"; a stream the peer stopped, none).
    // The caller stops the job's pages then.
    virtual bool Add(ProcessedPage& page, std::string& failure) = 0;
    // Completes what the pages went into; false, with the reason, when that
    // failed. A sink with nothing to complete returns true.
    virtual bool End(std::string& failure) = 0;
    // What the device said of the page Add failed on (a jam in the middle of
    // a page); Good when Add did not fail or the device had no part in it.
    DeviceStatus FailedPageStatus() const { return failedPageStatus_; }

protected:
    DeviceStatus failedPageStatus_ = DeviceStatus::Good;
};

}  // namespace lq

#pragma once

#include <string>

#include "server/imagefiles/DeviceStatus.h"

namespace lq {

// The rows of a page still coming from its device, read into the page's
// image as they are asked for. The device side gives one with such a page;
// the page asks through this, so that the image files need no device code.
class ComingRows {
public:
    virtual ~ComingRows() = default;

    // Reads until rows [0, rows) are there or the page has ended; true when
    // they are there.
    virtual bool ReadRows(int rows) = 0;
    // Reads the page to its end.
    virtual void ReadAll() = 0;
    virtual bool Ended() const = 0;
    // After the end: reading failed and there is no page, for this reason.
    virtual bool Failed() const = 0;
    virtual DeviceStatus Status() const = 0;
    virtual const std::string& Failure() const = 0;
};

}  // namespace lq

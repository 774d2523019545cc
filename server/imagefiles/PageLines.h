#pragma once

#include <cstdint>
#include <string>

#include "server/imagefiles/DeviceStatus.h"

namespace lq {

// The rows of a page given front to back and held only a few at a time, for
// a page that is written once, as it comes, and never held whole. Rows are in
// the image's stored order (ScannerImage::StoredRow).
class PageLines {
public:
    virtual ~PageLines() = default;

    // The height announced, until the page has ended; then the rows that
    // came (0 when it failed).
    virtual int Height() const = 0;
    // Row y, reading up to it; null when the page ended before it or failed,
    // or when y lies before the rows held.
    virtual const std::uint8_t* Row(int y) = 0;
    // The first row is still held: nothing has gone past it.
    virtual bool AtStart() const = 0;
    // Reads the rest of the page, dropping it.
    virtual void ReadAll() = 0;
    virtual bool Ended() const = 0;
    // The page failed on the way and holds nothing, for this reason.
    virtual bool Failed() const = 0;
    virtual DeviceStatus Status() const = 0;
    virtual std::string Failure() const = 0;
};

}  // namespace lq

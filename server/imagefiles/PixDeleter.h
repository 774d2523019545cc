#pragma once

#include <memory>

struct Pix;

namespace lq {

// Ownership of a Leptonica image.
struct PixDeleter {
    void operator()(Pix* pix) const noexcept;
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

}  // namespace lq

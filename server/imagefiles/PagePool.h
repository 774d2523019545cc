#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "server/imagefiles/PixDeleter.h"

namespace lq {

// The memory of a job's pages, kept from one page to the next: the pages of
// a job are alike, so the next one takes the last one's image (a whole page)
// or buffers (a page read a few lines at a time) instead of asking the
// system for fresh memory and touching it page by page again. Owned with the
// open device and dropped with it, when the job ends. Pages may give their
// memory back from any thread.
class PagePool {
public:
    PagePool() = default;
    PagePool(const PagePool&) = delete;
    PagePool& operator=(const PagePool&) = delete;

    // A new image, not cleared; null when memory ran out.
    static PixPtr NewImage(int width, int height, int depth);
    // An image of this size, not cleared: a kept one of the same size, or a
    // new one; null when memory ran out.
    PixPtr TakeImage(int width, int height, int depth);
    // Keeps an image for the next page unless another owner shares it.
    void GiveImage(PixPtr pix);
    // A buffer of at least this many bytes, its contents unset.
    std::vector<std::uint8_t> TakeBytes(std::size_t size);
    void GiveBytes(std::vector<std::uint8_t> bytes);

private:
    // Enough for a whole page, or the band and the converted band of a page
    // read a few lines at a time.
    static constexpr std::size_t kImages = 2;

    std::mutex mutex_;
    std::vector<PixPtr> images_;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace lq

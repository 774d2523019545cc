/*
 * Hands out and takes back a job's page memory under one mutex. It keeps up to kImages images,
 * newest first, matched by exact width, height and depth. It also keeps a single byte buffer, the
 * largest one given back.
 */
#include "server/imagefiles/PagePool.h"

#include <algorithm>

#include <leptonica/allheaders.h>

namespace lq {

PixPtr PagePool::NewImage(int width, int height, int depth)
{
    // Not cleared: every row is written whole before the image is used.
    return PixPtr(pixCreateNoInit(width, height, depth));
}

PixPtr PagePool::TakeImage(int width, int height, int depth)
{
    PixPtr pix;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A kept image is reused only when width, height and depth all match; otherwise a new one
        // is made after the lock is released.
        const auto fits = std::find_if(images_.begin(), images_.end(), [&](const PixPtr& kept) {
            return pixGetWidth(kept.get()) == width && pixGetHeight(kept.get()) == height &&
                   pixGetDepth(kept.get()) == depth;
        });
        if (fits != images_.end()) {
            pix = std::move(*fits);
            images_.erase(fits);
        }
    }
    if (!pix) return NewImage(width, height, depth);
    // Clears the resolution so none of the previous page's value carries over.
    pixSetResolution(pix.get(), 0, 0);
    return pix;
}

void PagePool::GiveImage(PixPtr pix)
{
    // A clone shares the pixels: they are not this pool's to write again.
    if (!pix || pixGetRefcount(pix.get()) != 1 || pixGetColormap(pix.get()) != nullptr) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Newest first; once there are more than kImages, the oldest is dropped.
    images_.insert(images_.begin(), std::move(pix));
    if (images_.size() > kImages) images_.pop_back();
}

std::vector<std::uint8_t> PagePool::TakeBytes(std::size_t size)
{
    std::vector<std::uint8_t> bytes;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taking the kept buffer leaves the pool without one, so two pages at once never share a
        // buffer; the second gets a fresh one.
        bytes.swap(bytes_);
    }
    bytes.resize(size);
    return bytes;
}

void PagePool::GiveBytes(std::vector<std::uint8_t> bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Only a larger buffer replaces the kept one; the smaller of the two is freed when bytes goes
    // out of scope.
    if (bytes.capacity() > bytes_.capacity()) bytes_.swap(bytes);
}

}  // namespace lq

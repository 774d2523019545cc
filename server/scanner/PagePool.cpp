#include "PagePool.h"

#include <algorithm>

#include <sys/mman.h>
#include <unistd.h>

#include <leptonica/allheaders.h>

namespace lq {

namespace {

constexpr std::size_t kHugePageWorth = std::size_t{4} << 20;

}  // namespace

PixPtr PagePool::NewImage(int width, int height, int depth)
{
    // Not cleared: every row is written whole before the image is used.
    PixPtr pix(pixCreateNoInit(width, height, depth));
    if (!pix) return pix;
    // A page is written once from front to back; large memory pages save
    // most of the faults that touching a fresh page image costs.
    const std::size_t bytes = 4 * static_cast<std::size_t>(pixGetWpl(pix.get())) * static_cast<std::size_t>(height);
    if (bytes >= kHugePageWorth) {
        const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        const auto begin = reinterpret_cast<std::uintptr_t>(pixGetData(pix.get()));
        const std::uintptr_t first = (begin + pageSize - 1) / pageSize * pageSize;
        const std::uintptr_t last = (begin + bytes) / pageSize * pageSize;
        if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
    return pix;
}

PixPtr PagePool::TakeImage(int width, int height, int depth)
{
    PixPtr pix;
    {
        std::lock_guard<std::mutex> lock(mutex_);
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
    pixSetResolution(pix.get(), 0, 0);
    return pix;
}

void PagePool::GiveImage(PixPtr pix)
{
    // A clone shares the pixels: they are not this pool's to write again.
    if (!pix || pixGetRefcount(pix.get()) != 1 || pixGetColormap(pix.get()) != nullptr) return;
    std::lock_guard<std::mutex> lock(mutex_);
    images_.insert(images_.begin(), std::move(pix));
    if (images_.size() > kImages) images_.pop_back();
}

std::vector<std::uint8_t> PagePool::TakeBytes(std::size_t size)
{
    std::vector<std::uint8_t> bytes;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        bytes.swap(bytes_);
    }
    bytes.resize(size);
    return bytes;
}

void PagePool::GiveBytes(std::vector<std::uint8_t> bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (bytes.capacity() > bytes_.capacity()) bytes_.swap(bytes);
}

}  // namespace lq

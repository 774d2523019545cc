/*
 * Holds a page's rows while a scan is read. With a known height, it is one Leptonica image and Row
 * hands out its rows directly. With an unknown height (negative), rows go into zeroed blocks of
 * kBlockRows made as they are reached, and Finish copies them into an image of the final height.
 * Finish hands the image over, so the buffer is empty afterwards.
 */
#include "PageBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

#include <leptonica/allheaders.h>

namespace lq {

namespace {

constexpr std::size_t kHugePageWorth = std::size_t{4} << 20;
// The largest image Leptonica makes; rows beyond it could never be joined.
constexpr std::size_t kMaxImageBytes = (std::size_t{1} << 31) - 1;

PixPtr CreatePix(int width, int height, int depth, bool cleared)
{
    // Unless asked, not cleared: every row is written whole before the
    // image is used.
    PixPtr pix(cleared ? pixCreate(width, height, depth) : pixCreateNoInit(width, height, depth));
    if (!pix) return pix;
    if (depth == 24) pixSetSpp(pix.get(), 3);
    // A page is written once from front to back; large memory pages save
    // most of the faults that touching a fresh page image costs.
    const std::size_t bytes = 4 * static_cast<std::size_t>(pixGetWpl(pix.get())) * static_cast<std::size_t>(height);
    // Only images of 4 MiB or more get the hint. The range is trimmed inward to whole system
    // pages, because madvise needs an aligned start.
    if (bytes >= kHugePageWorth) {
        const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        const auto begin = reinterpret_cast<std::uintptr_t>(pixGetData(pix.get()));
        const std::uintptr_t first = (begin + pageSize - 1) / pageSize * pageSize;
        const std::uintptr_t last = (begin + bytes) / pageSize * pageSize;
        // The result of the hint is ignored; without huge pages the image works the same.
        if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
    return pix;
}

}  // namespace

PageBuffer::PageBuffer(int width, int depth, int height, bool cleared)
    : width_(width), depth_(depth), height_(height), stride_(4 * ((static_cast<std::size_t>(width) * depth + 31) / 32))
{
    if (height_ > 0) whole_ = CreatePix(width_, height_, depth_, cleared);
}

PageBuffer::~PageBuffer() = default;

bool PageBuffer::Valid() const
{
    // An unknown height is valid before any memory is taken; a known height needs its image to
    // have been made.
    return width_ > 0 && (height_ < 0 || whole_ != nullptr);
}

std::uint8_t* PageBuffer::Contiguous()
{
    return whole_ ? reinterpret_cast<std::uint8_t*>(pixGetData(whole_.get())) : nullptr;
}

std::uint8_t* PageBuffer::Row(int y)
{
    if (y < 0) return nullptr;
    if (height_ >= 0) {
        if (y >= height_ || !whole_) return nullptr;
        return Contiguous() + static_cast<std::size_t>(y) * stride_;
    }
    // The check comes before a block is allocated for a row that could never be joined.
    if ((static_cast<std::size_t>(y) + 1) * stride_ > kMaxImageBytes) return nullptr;
    const std::size_t block = static_cast<std::size_t>(y) / kBlockRows;
    // Blocks are added in order until the row's block exists. An allocation failure gives null and
    // keeps the blocks made so far.
    while (blocks_.size() <= block) {
        std::unique_ptr<std::uint8_t[]> rows(new (std::nothrow) std::uint8_t[kBlockRows * stride_]());
        if (!rows) return nullptr;
        blocks_.push_back(std::move(rows));
    }
    return blocks_[block].get() + static_cast<std::size_t>(y % kBlockRows) * stride_;
}

PixPtr PageBuffer::Finish(int height)
{
    if (height <= 0) return nullptr;
    if (height_ >= 0) {
        if (!whole_) return nullptr;
        // A frame that ended early keeps the rows it delivered.
        if (height < pixGetHeight(whole_.get())) pixSetHeight(whole_.get(), height);
        // The image moves out, so a second Finish returns null.
        return std::move(whole_);
    }
    PixPtr pix = CreatePix(width_, height, depth_, false);
    if (!pix) return nullptr;
    auto* target = reinterpret_cast<std::uint8_t*>(pixGetData(pix.get()));
    for (std::size_t block = 0; block < blocks_.size(); ++block) {
        const int first = static_cast<int>(block) * kBlockRows;
        // The last block may be only partly used, and blocks wholly past height copy nothing.
        const int rows = std::min(kBlockRows, height - first);
        if (rows > 0)
            std::memcpy(target + static_cast<std::size_t>(first) * stride_, blocks_[block].get(), rows * stride_);
        // Each block is freed as soon as it is copied.
        blocks_[block].reset();
    }
    blocks_.clear();
    return pix;
}

}  // namespace lq

/*
 * Holds the rows of a page as they are read and turns them into one Leptonica image. With a known
 * height the image is made up front and rows are written straight into it. With an unknown height,
 * rows go into zero-filled blocks of kBlockRows rows made as they are needed, and Finish copies
 * them into an image of the final height.
 */
#include "server/device/PageBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <leptonica/allheaders.h>

namespace lq {

namespace {

// The largest image Leptonica makes; rows beyond it could never be joined.
constexpr std::size_t kMaxImageBytes = (std::size_t{1} << 31) - 1;

PixPtr CreatePix(int width, int height, int depth, bool cleared, PagePool* pool)
{
    PixPtr pix = pool != nullptr ? pool->TakeImage(width, height, depth) : PagePool::NewImage(width, height, depth);
    if (!pix) return pix;
    // Unless asked, not cleared: every row is written whole before the
    // image is used.
    if (cleared) pixClearAll(pix.get());
    if (depth == 24) pixSetSpp(pix.get(), 3);
    return pix;
}

}  // namespace

PageBuffer::PageBuffer(int width, int depth, int height, bool cleared, PagePool* pool)
    : width_(width),
      depth_(depth),
      height_(height),
      stride_(4 * ((static_cast<std::size_t>(width) * depth + 31) / 32)),
      pool_(pool)
{
    // A height of 0 makes no image, so Valid is false; a negative height leaves the image to
    // Finish.
    if (height_ > 0) whole_ = CreatePix(width_, height_, depth_, cleared, pool_);
}

PageBuffer::~PageBuffer() = default;

bool PageBuffer::Valid() const
{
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
    // A row whose end would pass the largest image is refused, so it reads as a failure to grow.
    if ((static_cast<std::size_t>(y) + 1) * stride_ > kMaxImageBytes) return nullptr;
    const std::size_t block = static_cast<std::size_t>(y) / kBlockRows;
    while (blocks_.size() <= block) {
        // Blocks are made without throwing, so running out of memory gives a null row instead of
        // an exception.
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
        // The image moves out to the caller, and later Row calls return null.
        return std::move(whole_);
    }
    PixPtr pix = CreatePix(width_, height, depth_, false, pool_);
    if (!pix) return nullptr;
    auto* target = reinterpret_cast<std::uint8_t*>(pixGetData(pix.get()));
    for (std::size_t block = 0; block < blocks_.size(); ++block) {
        const int first = static_cast<int>(block) * kBlockRows;
        const int rows = std::min(kBlockRows, height - first);
        if (rows > 0)
            std::memcpy(target + static_cast<std::size_t>(first) * stride_, blocks_[block].get(), rows * stride_);
        // Each block is freed right after its rows are copied, and blocks past the final height
        // are freed without copying.
        blocks_[block].reset();
    }
    blocks_.clear();
    return pix;
}

}  // namespace lq

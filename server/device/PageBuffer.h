#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "server/imagefiles/PagePool.h"
#include "server/imagefiles/PixDeleter.h"

namespace lq {

// The rows of a page while it is read. With a known height they are the rows
// of the final image from the start, one block in memory; with an unknown
// height (hand scanners) they are kept in blocks of rows and joined when the
// page has ended, each block freed as soon as it is copied.
class PageBuffer {
public:
    // depth: 1, 8 or 24; height -1 when the device does not know it.
    // cleared: the rows start as zeros (pages whose frames each fill only a
    // part of every row). The page's image comes from pool when there is one.
    PageBuffer(int width, int depth, int height, bool cleared = false, PagePool* pool = nullptr);
    ~PageBuffer();
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    // False when the memory for the page could not be had.
    bool Valid() const;
    // Bytes from one stored row to the next.
    std::size_t Stride() const { return stride_; }
    // Row y, created when the height is not known; null beyond a known height,
    // beyond the largest image that can be made, or when memory runs out.
    std::uint8_t* Row(int y);
    // All rows as one block (known heights only), else null.
    std::uint8_t* Contiguous();
    // The image of the first `height` rows; null when there are none.
    PixPtr Finish(int height);

private:
    static constexpr int kBlockRows = 128;

    int width_;
    int depth_;
    int height_;
    std::size_t stride_;
    PagePool* pool_;
    PixPtr whole_;
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
};

}  // namespace lq

/*
 * Holds one scanned page in one of three forms. It can be a complete Leptonica image, an image
 * whose remaining rows a ComingRows reader fills in on demand, or a PageLines source, where pix_
 * is only a one-row header carrying width, depth and resolution. Most queries check lines_ first,
 * then rest_, then the plain pix. Calls that need rows (HasRows, StoredRow, Complete, pix) read
 * more from the device as a side effect, so even const calls can wait on it. The destructor drains
 * the page and returns a pixel buffer to a pool that still exists.
 */
#include "server/imagefiles/ScannerImage.h"

#include <cstring>

#include <leptonica/allheaders.h>

#include "server/imagefiles/ComingRows.h"
#include "server/imagefiles/PageLines.h"
#include "server/imagefiles/PagePool.h"
#include "server/imagefiles/WordOrder.h"

namespace lq {

ScannerImage::ScannerImage(PixPtr pix) : pix_(std::move(pix)) {}

ScannerImage::ScannerImage(PixPtr pix, std::unique_ptr<ComingRows> rest) : pix_(std::move(pix)), rest_(std::move(rest))
{
}

// pixCreateHeader gives a header without pixel data; the height of 1 is never used, since both
// heights come from lines_.
ScannerImage::ScannerImage(std::unique_ptr<PageLines> lines, int width, int depth, int dpi)
    : pix_(pixCreateHeader(width, 1, depth)), lines_(std::move(lines))
{
    if (pix_) pixSetResolution(pix_.get(), dpi, dpi);
}

ScannerImage::~ScannerImage()
{
    // The device goes on with the scan cycle as if the page had been read
    // whole; cutting a page short could stall the backend.
    try {
        Complete();
    } catch (...) {
    }
    rest_.reset();
    lines_.reset();
    // A header-only pix from PageLines has no data, so it is never given to the pool.
    if (const auto pool = pool_.lock(); pool && pix_ && pixGetData(pix_.get()) != nullptr)
        pool->GiveImage(std::move(pix_));
}

int ScannerImage::Width() const
{
    return pixGetWidth(pix_.get());
}

int ScannerImage::Height() const
{
    // Waits for the whole page and gives 0 when it failed; ExpectedHeight below answers without
    // waiting.
    if (!Complete()) return 0;
    return lines_ ? lines_->Height() : pixGetHeight(pix_.get());
}

int ScannerImage::ExpectedHeight() const
{
    if (lines_) return lines_->Height();
    return Failed() ? 0 : pixGetHeight(pix_.get());
}

int ScannerImage::Depth() const
{
    return pixGetDepth(pix_.get());
}

int ScannerImage::XResolution() const
{
    return pixGetXRes(pix_.get());
}

int ScannerImage::YResolution() const
{
    return pixGetYRes(pix_.get());
}

void ScannerImage::SetResolution(int x, int y)
{
    pixSetResolution(pix_.get(), x, y);
}

bool ScannerImage::HasRows(int rows) const
{
    // rows is a count, so HasRows(y + 1) asks for row y; a count of 0 or less is true.
    if (lines_) return rows <= 0 || lines_->Row(rows - 1) != nullptr;
    if (rest_) return rest_->ReadRows(rows);
    return rows <= pixGetHeight(pix_.get());
}

bool ScannerImage::Complete() const
{
    if (lines_) {
        lines_->ReadAll();
        return !lines_->Failed();
    }
    if (!rest_) return true;
    rest_->ReadAll();
    return !rest_->Failed();
}

bool ScannerImage::Coming() const
{
    if (lines_) return !lines_->Ended();
    return rest_ && !rest_->Ended();
}

bool ScannerImage::Failed() const
{
    if (lines_) return lines_->Failed();
    return rest_ && rest_->Failed();
}

std::string ScannerImage::Failure() const
{
    if (lines_) return lines_->Failure();
    return rest_ ? rest_->Failure() : std::string();
}

DeviceStatus ScannerImage::FailureStatus() const
{
    if (!Failed()) return DeviceStatus::Good;
    return lines_ ? lines_->Status() : rest_->Status();
}

bool ScannerImage::AtStart() const
{
    return !lines_ || lines_->AtStart();
}

int ScannerImage::PlainRowBytes() const
{
    const int width = Width();
    switch (Depth()) {
        // Example: a width of 2550 at 1 bit gives (2550 + 7) / 8 = 319 bytes.
        case 1: return (width + 7) / 8;
        case 8: return width;
        default: return 3 * width;
    }
}

const std::uint8_t* ScannerImage::StoredRow(int y) const
{
    if (lines_) return lines_->Row(y);
    // Reads on until row y is stored before its address in the pix buffer is taken.
    if (rest_) rest_->ReadRows(y + 1);
    const l_uint32* data = pixGetData(pix_.get());
    return reinterpret_cast<const std::uint8_t*>(data + static_cast<std::size_t>(y) * pixGetWpl(pix_.get()));
}

int ScannerImage::Stride() const
{
    return 4 * pixGetWpl(pix_.get());
}

void ScannerImage::CopyPlainRow(int y, std::uint8_t* out) const
{
    const std::uint8_t* row = StoredRow(y);
    const int bytes = PlainRowBytes();
    // A row no longer held reads as zeros; writers ask HasRows first.
    if (row == nullptr) {
        std::memset(out, 0, static_cast<std::size_t>(bytes));
        return;
    }
    if (Depth() == 24) {
        std::memcpy(out, row, bytes);
        return;
    }
    WordOrder::CopyToPlain(row, out, bytes);
}

Pix* ScannerImage::pix() const
{
    // Line pages give null because pix_ holds no pixels; other pages are read whole first.
    if (lines_) return nullptr;
    Complete();
    return pix_.get();
}

}  // namespace lq

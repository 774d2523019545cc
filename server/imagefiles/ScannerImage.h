#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "server/imagefiles/DeviceStatus.h"
#include "server/imagefiles/PixDeleter.h"

namespace lq {

class PageLines;
class PagePool;
class ComingRows;

// A scanned page held in memory: 1-bit (1 = black), 8-bit gray, or 24-bit RGB.
// 1- and 8-bit pages are ordinary Leptonica images; RGB pages keep the
// scanner's packed R, G, B bytes in each row of a 24-bit Leptonica image, so a
// page is read and written without converting every pixel.
//
// A page may still be coming from the device: its rows are then read as they
// are asked for (row accessors read up to the row asked for; pix() and
// Height() read the whole page), so that writing it overlaps the scan. Such a
// page may yet end early (its height shrinks to the rows that came) or fail
// (it then holds no page: Failed()). Destroying it reads it to its end.
//
// A page read a few rows at a time (PageLines) is never held whole: its rows
// can be read once, front to back, so it can be written once, as it comes,
// into a format written front to back (JPEG, PNG); pix() gives nothing, and
// a row behind the ones held is gone.
class ScannerImage {
public:
    explicit ScannerImage(PixPtr pix);
    // A page whose rows come through `rest`; pix has the announced height.
    ScannerImage(PixPtr pix, std::unique_ptr<ComingRows> rest);
    // A page of this width and depth (1, 8, 24) read a few rows at a time.
    ScannerImage(std::unique_ptr<PageLines> lines, int width, int depth, int dpi);
    ~ScannerImage();
    ScannerImage(const ScannerImage&) = delete;
    ScannerImage& operator=(const ScannerImage&) = delete;

    int Width() const;
    // The page's height, once it has ended; 0 for a page that failed.
    int Height() const;
    // The height as far as known now: while the page is coming, the height
    // the device announced (it may still end before).
    int ExpectedHeight() const;
    // 1, 8 or 24.
    int Depth() const;
    int XResolution() const;
    int YResolution() const;
    void SetResolution(int x, int y);

    // Whether rows [0, rows) are there, reading them when the page is still
    // coming; false when the page ended before them or failed.
    bool HasRows(int rows) const;
    // Reads a page that is still coming to its end; false when it failed.
    bool Complete() const;
    // The device is still sending the page.
    bool Coming() const;
    // Reading the page failed after it was acquired, and why: it holds no
    // page, and everything made from it fails.
    bool Failed() const;
    std::string Failure() const;
    // What the device said when it failed (a jam, an empty feeder...).
    DeviceStatus FailureStatus() const;

    // Bytes of one row as plain data: packed bits (most significant first),
    // gray bytes, or R, G, B triples.
    int PlainRowBytes() const;
    // Copies row y as plain data into out (PlainRowBytes() bytes).
    void CopyPlainRow(int y, std::uint8_t* out) const;
    // Row y as stored; for 24-bit pages this is already plain data.
    const std::uint8_t* StoredRow(int y) const;
    // Bytes from one stored row to the next.
    int Stride() const;

    // The whole page as a Leptonica image (read to its end first); null for
    // a page that is not held whole.
    Pix* pix() const;
    // The page is held whole; false for one read a few rows at a time.
    bool Whole() const { return !lines_; }
    // Every row can still be read from the first: a whole page, or one read
    // a few rows at a time that nothing has gone past yet.
    bool AtStart() const;
    // The page's memory goes to pool when it is freed, if the pool is still
    // there then.
    void ReturnTo(std::weak_ptr<PagePool> pool) { pool_ = std::move(pool); }

private:
    PixPtr pix_;
    std::unique_ptr<ComingRows> rest_;
    std::unique_ptr<PageLines> lines_;
    std::weak_ptr<PagePool> pool_;
};

}  // namespace lq

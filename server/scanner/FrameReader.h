#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DeviceStatus.h"
#include "PixDeleter.h"
#include "SaneDevice.h"
#include "TraceWriter.h"

namespace lq {

class PageBuffer;

// What reading a page gave: an image, or the status that ended it.
struct PageResult {
    PixPtr pix;
    DeviceStatus status = DeviceStatus::Good;
    std::string failure;
};

// Reads the frames of one page from a started device straight into the rows
// of an image: gray frames at 1, 8 or 16 bits, RGB frames at 1, 8 or 16 bits,
// separate red, green and blue frames, and frames whose height is known only
// at their end. 16-bit samples keep their high byte. When the device's lines
// have the image's row layout they are read into the image in place.
class FrameReader {
public:
    FrameReader(SaneDevice& device, TraceWriter& trace);

    // The first frame must have been started; the device is left as the last
    // frame ended (or failed). dpi becomes the image's resolution.
    PageResult ReadPage(int dpi);

private:
    struct Frame {
        FrameParameters parameters;
        int pageDepth = 0;
        int channel = -1;  // 0, 1, 2 for separate colour frames
    };

    DeviceStatus ReadFrame(const Frame& frame, PageBuffer& page, int& rows);
    DeviceStatus ReadInPlace(const Frame& frame, PageBuffer& page, int& rows);
    DeviceStatus Drain();
    // Some bytes of the frame (length > 0), its end, or a failure.
    DeviceStatus ReadChunk(std::uint8_t* data, int room, int& length);
    // Turns a row holding plain 1- or 8-bit data into Leptonica's order.
    static void ToStoredOrder(const Frame& frame, std::uint8_t* row, std::size_t stride);
    // Zeroes the bytes of a stored row that follow its last pixel.
    static void ClearPadding(const Frame& frame, std::uint8_t* row, std::size_t stride);
    static void ConvertLine(const Frame& frame, const std::uint8_t* line, std::uint8_t* row, std::size_t stride);

    SaneDevice& device_;
    TraceWriter& trace_;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace lq

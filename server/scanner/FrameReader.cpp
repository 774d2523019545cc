/*
 * Reads one scanned page from a SANE device frame by frame and makes a Leptonica image of it.
 * ReadPage checks each frame's parameters and sizes the page from the first frame against the byte
 * limit. A single frame whose lines match the image's row layout goes to Stream, which returns the
 * image together with a PageStream for the rows still to come. Otherwise each frame is drained
 * through ReadFrame, which gathers device bytes in buffer_ and hands whole lines to ConvertLine to
 * be turned into 1-, 8- or 24-bit rows.
 */
#include "FrameReader.h"

#include <algorithm>
#include <cstring>

#include <leptonica/allheaders.h>

#include "PageBuffer.h"
#include "WordOrder.h"

namespace lq {

namespace {

// The staging buffer is at least 256 KiB (or two lines, if larger), so one device read can carry
// many lines.
constexpr std::size_t kStagingBytes = 1 << 18;

using Format = FrameParameters::Format;

const char* FormatName(Format format)
{
    switch (format) {
        case Format::Gray: return "gray";
        case Format::Rgb: return "RGB";
        case Format::Red: return "red";
        case Format::Green: return "green";
        case Format::Blue: return "blue";
        default: return "unknown";
    }
}

// The bytes one line of this frame needs at least.
std::size_t NeededBytes(const FrameParameters& p)
{
    // For example, 100 RGB pixels at 1 bit need (300 + 7) / 8 = 38 bytes; at 16 bits they need
    // 600.
    const std::size_t samples = static_cast<std::size_t>(p.pixelsPerLine) * (p.format == Format::Rgb ? 3 : 1);
    return p.depth == 1 ? (samples + 7) / 8 : samples * (p.depth / 8);
}

std::uint8_t HighByte(const std::uint8_t* sample)
{
    std::uint16_t value;
    // memcpy avoids an unaligned read; the sample is taken in host byte order and only its top 8
    // bits are kept.
    std::memcpy(&value, sample, 2);
    return static_cast<std::uint8_t>(value >> 8);
}

bool Bit(const std::uint8_t* bits, std::size_t index)
{
    // Bits count from the most significant bit of each byte, so index 9 is bit 6 of byte 1.
    return (bits[index / 8] >> (7 - index % 8)) & 1u;
}

}  // namespace

FrameReader::FrameReader(SaneDevice& device, TraceWriter& trace) : device_(device), trace_(trace) {}

PageResult FrameReader::ReadPage(int dpi, std::uint64_t maxBytes)
{
    PageResult result;
    std::unique_ptr<PageBuffer> page;
    int pageRows = 0;
    int width = 0;
    // Every failure goes through here: it records the status and text, traces the text and moves
    // the result out.
    const auto fail = [&](DeviceStatus status, const std::string& text) {
        result.status = status;
        result.failure = text;
        trace_.Line(text);
        return std::move(result);
    };
    // Rounds up to whole megabytes: 1 byte gives 1, and 2 MiB + 1 byte gives 3.
    const auto megabytes = [](std::uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20); };
    // -1 means no row limit; it is set only when the first frame's height is unknown.
    int maxRows = -1;

    for (int index = 0;; ++index) {
        if (index > 0) {
            const DeviceStatus started = device_.Start();
            if (started != DeviceStatus::Good)
                return fail(started,
                            "Starting frame " + std::to_string(index + 1) + " failed: " + DeviceStatusText(started));
        }
        Frame frame;
        const DeviceStatus status = device_.Parameters(frame.parameters);
        if (status != DeviceStatus::Good)
            return fail(status, "Reading the frame parameters failed: " + DeviceStatusText(status));
        const FrameParameters& p = frame.parameters;
        trace_.Line("Frame " + std::to_string(index + 1) + ": " + FormatName(p.format) + ", " +
                    std::to_string(p.depth) + " bits, " + std::to_string(p.pixelsPerLine) + " x " +
                    std::to_string(p.lines) + " pixels, " + std::to_string(p.bytesPerLine) + " bytes per line" +
                    (p.lastFrame ? ", last" : ""));
        const bool depthKnown = p.depth == 1 || p.depth == 8 || p.depth == 16;
        // A negative line count means the height is unknown and is accepted. Zero lines are
        // refused, and so is a line shorter than its pixels need, since ConvertLine reads
        // NeededBytes from each line.
        if (!depthKnown || p.format == Format::Other || p.pixelsPerLine <= 0 || p.lines == 0 || p.bytesPerLine <= 0 ||
            static_cast<std::size_t>(p.bytesPerLine) < NeededBytes(p))
            return fail(DeviceStatus::Unsupported, "The device sent a frame the library cannot read");

        // Gray stays at 1 bit or becomes 8; every colour layout becomes 24-bit. Separate colour
        // frames also record which byte of each pixel they fill.
        switch (p.format) {
            case Format::Gray: frame.pageDepth = p.depth == 1 ? 1 : 8; break;
            case Format::Red:
                frame.channel = 0;
                frame.pageDepth = 24;
                break;
            case Format::Green:
                frame.channel = 1;
                frame.pageDepth = 24;
                break;
            case Format::Blue:
                frame.channel = 2;
                frame.pageDepth = 24;
                break;
            default: frame.pageDepth = 24; break;
        }
        if (index == 0) {
            // The page as the device announces it: every frame of it, a
            // separate colour frame being one of three.
            const std::uint64_t lineBytes = static_cast<std::uint64_t>(p.bytesPerLine) * (frame.channel >= 0 ? 3 : 1);
            // A separate colour frame counts three times: 1000 bytes per line over 2000 lines is
            // checked as 6,000,000 bytes.
            if (p.lines > 0 && lineBytes * static_cast<std::uint64_t>(p.lines) > maxBytes) {
                result.overLimit = true;
                return fail(DeviceStatus::NoMemory, "The page of " + std::to_string(p.pixelsPerLine) + " x " +
                                                        std::to_string(p.lines) + " pixels would take " +
                                                        megabytes(lineBytes * static_cast<std::uint64_t>(p.lines)) +
                                                        " MB, more than the limit of " + megabytes(maxBytes) + " MB");
            }
            // For an unknown height, rows are capped at what maxBytes allows: 104857600 bytes over
            // 3000-byte lines allows 34952 rows. lineBytes is positive here because bytesPerLine
            // was checked.
            if (p.lines < 0) maxRows = static_cast<int>(std::min<std::uint64_t>(maxBytes / lineBytes, INT32_MAX));
            width = p.pixelsPerLine;
            // The page is cleared for separate colour frames, since each frame writes only one
            // byte of every pixel.
            page = std::make_unique<PageBuffer>(width, frame.pageDepth, p.lines, frame.channel >= 0);
            if (!page->Valid())
                return fail(DeviceStatus::NoMemory, "Not enough memory for a page of " + std::to_string(width) + " x " +
                                                        std::to_string(p.lines) + " pixels");
            // Only a first frame can be read in place; the page then returns at once, with its
            // rest still unread.
            if (InPlace(frame, *page)) return Stream(frame, *page, dpi);
        } else if (p.pixelsPerLine != width || frame.channel < 0) {
            return fail(DeviceStatus::Unsupported, "A further frame does not fit the page");
        }

        int rows = 0;
        const DeviceStatus read = ReadFrame(frame, *page, maxRows, rows);
        // ReadFrame stops with NoMemory when it reaches maxRows; with rows at the cap, this is
        // reported as the size limit rather than as a read error.
        if (read != DeviceStatus::Good && maxRows >= 0 && rows >= maxRows) {
            result.overLimit = true;
            return fail(read, "The page grew past " + std::to_string(rows) + " lines, more than the limit of " +
                                  megabytes(maxBytes) + " MB");
        }
        if (read != DeviceStatus::Good) return fail(read, "Reading the image failed: " + DeviceStatusText(read));
        // The page keeps the rows that every frame delivered.
        if (index == 0 || rows < pageRows) pageRows = rows;
        // A frame that ends early is only traced; Finish later trims the page to pageRows.
        if (p.lines > 0 && rows < p.lines)
            trace_.Line("The frame ended after " + std::to_string(rows) + " of " + std::to_string(p.lines) + " lines");
        // A page has at most three frames, whatever a backend says.
        if (p.lastFrame || frame.channel < 0 || index == 2) break;
    }

    // Finish gives null for zero rows, so an empty page reports IoError and any other null reports
    // NoMemory.
    result.pix = page->Finish(pageRows);
    if (!result.pix)
        return fail(pageRows == 0 ? DeviceStatus::IoError : DeviceStatus::NoMemory,
                    pageRows == 0 ? "The device sent no image data" : "Not enough memory to finish the page");
    pixSetResolution(result.pix.get(), dpi, dpi);
    trace_.Line("Page read: " + std::to_string(pixGetWidth(result.pix.get())) + " x " +
                std::to_string(pixGetHeight(result.pix.get())) + " pixels, " +
                std::to_string(pixGetDepth(result.pix.get())) + " bits per pixel, " + std::to_string(dpi) + " dpi");
    return result;
}

bool FrameReader::InPlace(const Frame& frame, const PageBuffer& page)
{
    const FrameParameters& p = frame.parameters;
    // Only these formats store device lines byte for byte as image rows. 16-bit samples and
    // separate colour frames need converting.
    const bool sameLayout = (p.format == Format::Gray && p.depth != 16) || (p.format == Format::Rgb && p.depth == 8);
    // The stride must equal the device's line length, so that lines can be placed in the image
    // unchanged.
    return sameLayout && p.lines > 0 && page.Stride() == static_cast<std::size_t>(p.bytesPerLine);
}

PageResult FrameReader::Stream(const Frame& frame, PageBuffer& page, int dpi)
{
    PageResult result;
    // The image is made at its announced height before its rows are read, and rest is given its
    // raw pixels.
    PixPtr pix = page.Finish(frame.parameters.lines);
    if (!pix) {
        result.status = DeviceStatus::NoMemory;
        result.failure = "Not enough memory to finish the page";
        trace_.Line(result.failure);
        return result;
    }
    pixSetResolution(pix.get(), dpi, dpi);
    auto rest =
        std::make_unique<PageStream>(device_, trace_, pix.get(), frame.pageDepth, frame.parameters.bytesPerLine, dpi);
    // A page that fails at once, or ends at once, is given as it stands.
    rest->ReadRows(1);
    if (rest->Failed()) {
        result.status = rest->Status();
        result.failure = rest->Failure();
        return result;
    }
    result.pix = std::move(pix);
    // A page that has already ended carries no stream.
    if (!rest->Ended()) result.rest = std::move(rest);
    return result;
}

DeviceStatus FrameReader::ReadFrame(const Frame& frame, PageBuffer& page, int maxRows, int& rows)
{
    const FrameParameters& p = frame.parameters;
    const std::size_t lineBytes = static_cast<std::size_t>(p.bytesPerLine);
    // The buffer holds at least two lines, so a leftover partial line always leaves room for more
    // than one line in the next read.
    buffer_.resize(std::max(kStagingBytes, 2 * lineBytes));
    std::size_t held = 0;
    rows = 0;
    for (;;) {
        int length = 0;
        const int room = static_cast<int>(std::min<std::size_t>(buffer_.size() - held, INT32_MAX));
        const DeviceStatus status = device_.ReadSome(buffer_.data() + held, room, length);
        // End of frame counts as success; a trailing partial line is dropped.
        if (status == DeviceStatus::EndOfFrame) return DeviceStatus::Good;
        if (status != DeviceStatus::Good) return status;
        held += static_cast<std::size_t>(length);
        std::size_t used = 0;
        while (held - used >= lineBytes) {
            if (maxRows >= 0 && rows >= maxRows) return DeviceStatus::NoMemory;
            if (std::uint8_t* row = page.Row(rows)) {
                ConvertLine(frame, buffer_.data() + used, row, page.Stride());
                ++rows;
            } else if (p.lines < 0) {
                return DeviceStatus::NoMemory;
            }
            used += lineBytes;
        }
        // The leftover partial line moves to the front, to be completed by the next read.
        std::memmove(buffer_.data(), buffer_.data() + used, held - used);
        held -= used;
    }
}

void FrameReader::ClearPadding(const Frame& frame, std::uint8_t* row, std::size_t stride)
{
    const std::size_t width = static_cast<std::size_t>(frame.parameters.pixelsPerLine);
    // These are the bytes that hold pixels: 10 pixels at 1 bit use 2 bytes, and the rest up to the
    // stride is zeroed.
    const std::size_t used = frame.pageDepth == 1 ? (width + 7) / 8 : width * (frame.pageDepth / 8);
    std::memset(row + used, 0, stride - used);
}

void FrameReader::ConvertLine(const Frame& frame, const std::uint8_t* line, std::uint8_t* row, std::size_t stride)
{
    const FrameParameters& p = frame.parameters;
    const std::size_t width = static_cast<std::size_t>(p.pixelsPerLine);
    ClearPadding(frame, row, stride);
    if (frame.pageDepth != 24) {
        if (p.depth == 1) {
            std::memcpy(row, line, (width + 7) / 8);
        } else if (p.depth == 8) {
            std::memcpy(row, line, width);
        } else {
            for (std::size_t x = 0; x < width; ++x) row[x] = HighByte(line + 2 * x);
        }
        // Only 1- and 8-bit rows pass through WordOrder::StoreRow; 24-bit rows are stored as they
        // are.
        WordOrder::StoreRow(row, stride, frame.parameters.pixelsPerLine, frame.pageDepth);
        return;
    }
    // A separate colour frame writes every third byte, starting at its channel; 1-bit samples
    // become 0 or 255.
    if (frame.channel >= 0) {
        std::uint8_t* target = row + frame.channel;
        for (std::size_t x = 0; x < width; ++x, target += 3) {
            if (p.depth == 8)
                *target = line[x];
            else if (p.depth == 16)
                *target = HighByte(line + 2 * x);
            else
                *target = Bit(line, x) ? 255 : 0;
        }
        return;
    }
    // Interleaved RGB has 3 * width samples per line; each 1-bit sample expands to a byte of 0 or
    // 255.
    const std::size_t samples = 3 * width;
    if (p.depth == 8) {
        std::memcpy(row, line, samples);
    } else if (p.depth == 16) {
        for (std::size_t i = 0; i < samples; ++i) row[i] = HighByte(line + 2 * i);
    } else {
        for (std::size_t i = 0; i < samples; ++i) row[i] = Bit(line, i) ? 255 : 0;
    }
}

}  // namespace lq

/*
 * Reads one page from a started SANE device frame by frame and decides how it reaches the caller.
 * ReadPage checks each frame with FrameLine and refuses a page announced above the size limit. A
 * single known-height frame then goes to a LineWindow when few lines are asked for, or is read in
 * place through a PageStream when the device's lines match the image's rows. Anything else is
 * copied through the staging buffer into a PageBuffer and finished into one image. buffer_ is kept
 * between pages and reused by ReadFrame.
 */
#include "server/device/FrameReader.h"

#include <algorithm>
#include <cstring>

#include <leptonica/allheaders.h>

#include "server/device/DeviceStatusText.h"
#include "server/device/LineWindow.h"
#include "server/device/PageBuffer.h"
#include "server/imagefiles/WordOrder.h"

namespace lq {

namespace {

// Each device read fills up to 256 KiB, or two lines when a line is longer.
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

}  // namespace

FrameReader::FrameReader(SaneDevice& device, TraceWriter& trace, std::shared_ptr<PagePool> pool)
    : device_(device), trace_(trace), pool_(std::move(pool))
{
}

PageResult FrameReader::ReadPage(int dpi, std::uint64_t maxBytes, bool fewLines)
{
    PageResult result;
    std::unique_ptr<PageBuffer> page;
    int pageRows = 0;
    int width = 0;
    // Records the status and text on result, traces the text and hands result back, so every
    // failure path traces and returns in one step.
    const auto fail = [&](DeviceStatus status, const std::string& text) {
        result.status = status;
        result.failure = text;
        trace_.Line(text);
        return std::move(result);
    };
    // Rounds up to whole megabytes, so 1.5 MB shows as 2.
    const auto megabytes = [](std::uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20); };
    // Stays -1 for a page of known height, where PageBuffer bounds the rows.
    int maxRows = -1;

    for (int index = 0;; ++index) {
        if (index > 0) {
            // The caller started the first frame; each further frame of a separate-colour page is
            // started here.
            const DeviceStatus started = device_.Start();
            if (started != DeviceStatus::Good)
                return fail(started,
                            "Starting frame " + std::to_string(index + 1) + " failed: " + DeviceStatusText(started));
        }
        FrameParameters p;
        const DeviceStatus status = device_.Parameters(p);
        if (status != DeviceStatus::Good)
            return fail(status, "Reading the frame parameters failed: " + DeviceStatusText(status));
        trace_.Line("Frame " + std::to_string(index + 1) + ": " + FormatName(p.format) + ", " +
                    std::to_string(p.depth) + " bits, " + std::to_string(p.pixelsPerLine) + " x " +
                    std::to_string(p.lines) + " pixels, " + std::to_string(p.bytesPerLine) + " bytes per line" +
                    (p.lastFrame ? ", last" : ""));
        FrameLine frame;
        if (!frame.Read(p)) return fail(DeviceStatus::Unsupported, "The device sent a frame the library cannot read");
        if (index == 0) {
            // The page as the device announces it: every frame of it, a
            // separate colour frame being one of three.
            const std::uint64_t lineBytes = static_cast<std::uint64_t>(p.bytesPerLine) * (frame.channel >= 0 ? 3 : 1);
            // For example three colour frames of 1000 bytes per line and 2000 lines count as
            // 6,000,000 bytes against maxBytes.
            if (p.lines > 0 && lineBytes * static_cast<std::uint64_t>(p.lines) > maxBytes) {
                result.overLimit = true;
                return fail(DeviceStatus::NoMemory, "The page of " + std::to_string(p.pixelsPerLine) + " x " +
                                                        std::to_string(p.lines) + " pixels would take " +
                                                        megabytes(lineBytes * static_cast<std::uint64_t>(p.lines)) +
                                                        " MB, more than the limit of " + megabytes(maxBytes) + " MB");
            }
            // For example a limit of 104,857,600 bytes at 10,000 bytes per line allows 10,485
            // rows. lineBytes is never zero, because Read refused a bytesPerLine of zero.
            if (p.lines < 0) maxRows = static_cast<int>(std::min<std::uint64_t>(maxBytes / lineBytes, INT32_MAX));
            width = p.pixelsPerLine;
            // A page of one frame whose height is known can be read a few
            // lines at a time.
            if (fewLines && frame.channel < 0 && p.lines > 0) return Window(frame, dpi);
            // A separate-colour page is cleared first because each frame writes only its own
            // channel of a row.
            page = std::make_unique<PageBuffer>(width, frame.pageDepth, p.lines, frame.channel >= 0, pool_.get());
            if (!page->Valid())
                return fail(DeviceStatus::NoMemory, "Not enough memory for a page of " + std::to_string(width) + " x " +
                                                        std::to_string(p.lines) + " pixels");
            if (InPlace(frame, *page)) return Stream(frame, *page, dpi);
        } else if (p.pixelsPerLine != width || frame.channel < 0) {
            return fail(DeviceStatus::Unsupported, "A further frame does not fit the page");
        }

        int rows = 0;
        const DeviceStatus read = ReadFrame(frame, *page, maxRows, rows);
        // ReadFrame gives NoMemory on reaching maxRows; the row count tells this apart from a real
        // memory failure and marks the page as over the limit.
        if (read != DeviceStatus::Good && maxRows >= 0 && rows >= maxRows) {
            result.overLimit = true;
            return fail(read, "The page grew past " + std::to_string(rows) + " lines, more than the limit of " +
                                  megabytes(maxBytes) + " MB");
        }
        if (read != DeviceStatus::Good) return fail(read, "Reading the image failed: " + DeviceStatusText(read));
        // The page keeps the rows that every frame delivered.
        if (index == 0 || rows < pageRows) pageRows = rows;
        if (p.lines > 0 && rows < p.lines)
            trace_.Line("The frame ended after " + std::to_string(rows) + " of " + std::to_string(p.lines) + " lines");
        // A page has at most three frames, whatever a backend says.
        if (p.lastFrame || frame.channel < 0 || index == 2) break;
    }

    result.pix = page->Finish(pageRows);
    // No rows at all means the device delivered nothing; otherwise a missing image is a memory
    // failure.
    if (!result.pix)
        return fail(pageRows == 0 ? DeviceStatus::IoError : DeviceStatus::NoMemory,
                    pageRows == 0 ? "The device sent no image data" : "Not enough memory to finish the page");
    pixSetResolution(result.pix.get(), dpi, dpi);
    trace_.Line("Page read: " + std::to_string(pixGetWidth(result.pix.get())) + " x " +
                std::to_string(pixGetHeight(result.pix.get())) + " pixels, " +
                std::to_string(pixGetDepth(result.pix.get())) + " bits per pixel, " + std::to_string(dpi) + " dpi");
    return result;
}

bool FrameReader::InPlace(const FrameLine& frame, const PageBuffer& page)
{
    const FrameParameters& p = frame.parameters;
    // 16-bit gray and 1- or 16-bit RGB need converting, so they are never read in place.
    const bool sameLayout = (p.format == Format::Gray && p.depth != 16) || (p.format == Format::Rgb && p.depth == 8);
    // For example 8-bit gray of 1000 pixels has a stride of 1000 and fits, while 1001 pixels pad
    // to 1004 bytes and do not.
    return sameLayout && p.lines > 0 && page.Stride() == static_cast<std::size_t>(p.bytesPerLine);
}

PageResult FrameReader::Window(const FrameLine& frame, int dpi)
{
    PageResult result;
    auto window = std::make_unique<LineWindow>(device_, trace_, frame, dpi, pool_);
    if (!window->Valid()) {
        result.status = DeviceStatus::NoMemory;
        result.failure =
            "Not enough memory for the rows of a page of " + std::to_string(frame.parameters.pixelsPerLine) + " pixels";
        trace_.Line(result.failure);
        return result;
    }
    // A page that fails at once is given as it stands.
    window->Row(0);
    if (window->Failed()) {
        result.status = window->Status();
        result.failure = window->Failure();
        return result;
    }
    result.window = std::move(window);
    return result;
}

PageResult FrameReader::Stream(const FrameLine& frame, PageBuffer& page, int dpi)
{
    PageResult result;
    // The image is finished at its full announced height before any row arrives; PageStream then
    // fills its rows from the device as they are asked for.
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
    if (!rest->Ended()) result.rest = std::move(rest);
    return result;
}

DeviceStatus FrameReader::ReadFrame(const FrameLine& frame, PageBuffer& page, int maxRows, int& rows)
{
    const FrameParameters& p = frame.parameters;
    const std::size_t lineBytes = static_cast<std::size_t>(p.bytesPerLine);
    // With room for at least two lines, the partial line left from one read still leaves room for
    // a whole line in the next.
    buffer_.resize(std::max(kStagingBytes, 2 * lineBytes));
    std::size_t held = 0;
    rows = 0;
    for (;;) {
        int length = 0;
        const int room = static_cast<int>(std::min<std::size_t>(buffer_.size() - held, INT32_MAX));
        const DeviceStatus status = device_.ReadSome(buffer_.data() + held, room, length);
        // The end of the frame is the normal way out, and rows then holds the count of lines
        // converted.
        if (status == DeviceStatus::EndOfFrame) return DeviceStatus::Good;
        if (status != DeviceStatus::Good) return status;
        held += static_cast<std::size_t>(length);
        std::size_t used = 0;
        // Only whole lines are converted; a partial line stays in the buffer until the next read
        // completes it.
        while (held - used >= lineBytes) {
            if (maxRows >= 0 && rows >= maxRows) return DeviceStatus::NoMemory;
            if (std::uint8_t* row = page.Row(rows)) {
                frame.Convert(buffer_.data() + used, row, page.Stride());
                ++rows;
            } else if (p.lines < 0) {
                return DeviceStatus::NoMemory;
            }
            used += lineBytes;
        }
        // Moves the partial line to the front so that the next read appends to it.
        std::memmove(buffer_.data(), buffer_.data() + used, held - used);
        held -= used;
    }
}

}  // namespace lq

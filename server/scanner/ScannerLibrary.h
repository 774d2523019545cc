#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/device/SaneRuntime.h"
#include "server/imagefiles/DeviceStatus.h"
#include "server/scanner/ScannerFacts.h"

namespace lq {

// An image held by the scanner library (a scanned page). Opaque outside the
// library; freed when its handle goes away.
class ScannerImage;
// The recognised words of a page, which PDF output lays over it as
// invisible text.
struct PageText;
struct ScannerImageDeleter {
    void operator()(ScannerImage* image) const noexcept;
};
using ImageHandle = std::unique_ptr<ScannerImage, ScannerImageDeleter>;

// Every operation the server needs from scanners and image files, on SANE
// (devices, options, frames) and Leptonica (images and files). Lengths are in
// inches, texts are in the locale's character set. One object serves the whole
// process; it is used from one thread at a time. No call throws: failures are
// reported through results and the trace, as each operation says.
class ScannerLibrary {
public:
    // The capabilities GetCapability answers, by their TWAIN codes.
    enum Capability : int {
        ICAP_PHYSICALWIDTH = 0x1111,
        ICAP_PHYSICALHEIGHT = 0x1112,
    };

    // States reported by GetLibraryState (the TWAIN session state numbers).
    enum LibraryState : int {
        kStateNoDevice = 3,     // no device open
        kStateDeviceOpen = 4,   // a device open, no page started
        kStateReady = 5,        // a device open and ready to scan
        kStatePagePending = 6,  // a further page is waiting (the feeder holds one)
    };

    ScannerLibrary();
    ~ScannerLibrary();
    ScannerLibrary(const ScannerLibrary&) = delete;
    ScannerLibrary& operator=(const ScannerLibrary&) = delete;

    // --- Trace -------------------------------------------------------------
    // Later trace lines go to this file (appended).
    void SetTraceFile(const std::string& path);
    // Switches tracing on or off.
    void SetTracing(bool on);
    // Each trace file keeps below this many bytes, with one older generation
    // (".1"); 0 lets it grow without end.
    void SetTraceSizeLimit(std::uint64_t bytes);
    // Writes one time-stamped line into the trace.
    void TraceText(const std::string& text);
    void SetApplicationName(const std::string& name);
    void SetSessionOptions(int first, int second, int third);

    // --- Devices -----------------------------------------------------------
    // Starts listing the devices; false when listing is impossible.
    bool BeginScannerEnumeration();
    // The next listed name ("vendor model", with " (device)" added when two
    // devices share it); false when there is no further name.
    bool NextScannerName(std::string& name);
    // Whether the last operation that can fail failed, and why. Every such
    // operation clears the error when it begins.
    bool HasLibraryError() const;
    std::string LibraryErrorText() const;
    // Devices for which hidden says true are never listed nor opened by name,
    // from the next listing on.
    void SetDeviceFilter(std::function<bool(const SaneDeviceInfo&)> hidden);
    // What the open device offers; false when no device is open.
    bool GetScannerFacts(ScannerFacts& facts);
    // Decides by a scanner's listed name and device name whether it may be
    // opened. The listed name is empty for a device SANE does not list.
    using ScannerFilter = std::function<bool(const std::string& listedName, const std::string& deviceName)>;
    // Scanners the filter refuses are never opened: OpenScanner fails for
    // them by any name, OpenDefaultScanner passes over them. An empty filter
    // (the default) refuses none.
    void SetScannerFilter(ScannerFilter accepts);
    // Gets the reading of a feeder's paper sensor (true: paper) whenever a
    // device that has one is closed, as every job ends, with the device's
    // listed name; called on the closing thread, inside the library's call.
    using FeederObserver = std::function<void(const std::string& listedName, bool loaded)>;
    void SetFeederObserver(FeederObserver observer);
    // Opens $SANE_DEFAULT_DEVICE or else the first listed device that the
    // filter accepts; true when open.
    bool OpenDefaultScanner();
    // Opens by listed name or SANE device name; true when open.
    bool OpenScanner(const std::string& name);
    // Stops a scan in progress (the device stays open).
    void DisableScanner();
    // Closes the open device; true when one was closed. The memory the
    // device's pages used is given back to the system.
    bool CloseScanner();
    // Disables and closes whatever is open and drops a pending page; safe in
    // any state and repeatable.
    void ReleaseScanner();
    // kStateNoDevice, kStateDeviceOpen, kStatePagePending when a further
    // feeder page is pending, kStateReady otherwise.
    LibraryState GetLibraryState();

    // --- Settings ----------------------------------------------------------
    int GetUnits() const;  // TWAIN unit code; 0 = inches
    void SetUnits(int units);
    void SetFeeder(bool on);
    void SetMultiTransfer(bool on);
    void SetDuplex(bool on);
    void SetPixelType(int pixelType);  // 0 black and white, 1 gray, 2 colour
    void SetTransferCount(int count);
    void SetAutoScan(bool on);
    // 0: the full area, and true. 1: A4. Other TWAIN paper codes that fit the
    // area. A size that does not fit gives false.
    bool SetPaperSize(int code);
    // The nearest resolution the device allows.
    void SetResolution(double dpi);
    double GetResolution();
    void SetContrast(double value);
    void SetBrightness(double value);
    void SetRegion(double left, double top, double right, double bottom);
    // The smallest region on the device's steps that holds the one asked
    // (within the device's area): an image cut to the asked size then has
    // every pixel of it.
    void SetCoveringRegion(double left, double top, double right, double bottom);
    void GetLayout(double& left, double& top, double& right, double& bottom);
    void GetDefaultLayout(double& left, double& top, double& right, double& bottom);
    void ResetLayout();
    void ResetRegion();
    // ICAP_PHYSICALWIDTH / ICAP_PHYSICALHEIGHT in inches; 0 for others.
    double GetCapability(Capability code);
    // Whether the feeder holds paper (devices without a sensor: loaded).
    bool IsFeederLoaded();
    // Feeder on, multi-transfer on, all pages, automatic scanning, duplex.
    void PrepareFeeder(bool duplex);
    void SetJpegQuality(int quality);
    void SetTiffCompression(int pixelType, int compression);
    // Multipage files never grow past this many bytes: a page that would
    // make them larger fails to append and leaves the file as it was.
    void SetFileSizeLimit(std::uint64_t bytes);
    // No page larger than this many bytes (as the device announces it) is
    // taken: AcquireImage gives none, before its memory is taken, and a GIF
    // whose quantising would need more beside the page is not written.
    void SetImageSizeLimit(std::uint64_t bytes);
    // Whether the last operation failed because of that limit.
    bool ImageOverLimit() const;
    // Relative file names (of SaveImage, WriteImage, AcquireToFile and the
    // multipage file) are taken in this folder: the descriptor of an open
    // directory, which the caller keeps open; -1 is the current directory.
    // Files are opened relative to the descriptor, never through a symbolic
    // link in their last part, and created afresh.
    void SetFileFolder(int folder);

    // --- Images ------------------------------------------------------------
    // Scans one page; empty when the feeder is empty or the scan failed.
    //
    // A page of one frame whose lines need no conversion is handed out once
    // its first row has come, and the rest is read as the image is used:
    // saving it overlaps the scan. Every operation that reaches the device
    // (settings, state, the next page, disabling, closing, listing, opening)
    // and freeing the image read such a page to its end first. Should the
    // device fail before the page's last line, the image holds no page:
    // saving, appending, cropping and the blank check then fail with the
    // device's reason, and no file is left behind; a page that ends early
    // keeps the rows that came (its files are written again at that height).
    ImageHandle AcquireImage();
    // How much of a page AcquireImage keeps.
    enum class PageKeeping {
        Whole,  // every row: the page can be used for anything, any number of times
        // A band of rows at a time, as they are used: the page can be
        // written once, front to back, as one JPEG or PNG (SaveImage,
        // StreamImage), and then it is gone; everything else fails on it. Its
        // memory stays at a few hundred kilobytes whatever its size. A page
        // that cannot be read so (a device that sends it in three frames, or
        // does not know its height) comes whole.
        FewRows,
    };
    ImageHandle AcquireImage(PageKeeping keeping);
    // The device's answer that ended the last AcquireImage without a page
    // (Good after a page): an empty or jammed feeder, an open cover, ...
    DeviceStatus LastDeviceStatus() const;
    // Takes the bytes of a streamed image; false stops the stream.
    using ByteSink = std::function<bool(const void* data, std::size_t size)>;
    // Writes the image as one file of the format the extension names (jpg,
    // png, pdf, gif) into sink while it is encoded, so that a page
    // still coming from the device goes out while it comes. False when the
    // page failed or ended early on the way or the sink stopped: the bytes
    // given so far are then no usable file. text: the page's words, laid
    // over a PDF page as invisible text (other formats ignore it).
    bool StreamImage(const ScannerImage& image, const std::string& extension, const ByteSink& sink,
                     const PageText* text = nullptr);
    // What AcquireToFile did.
    enum class AcquireOutcome {
        Written,     // the page came and its file was written
        NoPage,      // no page came (an empty feeder, a failed scan)
        NotWritten,  // the file could not be written; nothing is scanned for a
                     // path without a known image extension
    };
    // Scans one page into a file.
    AcquireOutcome AcquireToFile(const std::string& path);
    // Writes the image in the format of the path's extension; true when written.
    // text: as for StreamImage.
    bool SaveImage(const ScannerImage& image, const std::string& path, const PageText* text = nullptr);
    bool WriteImage(const ScannerImage& image, const std::string& path);
    void FreeImage(ImageHandle& image);
    void SetImageResolution(ScannerImage& image, double x, double y);
    // A new image of the given size from (left, top); a size beyond the image
    // is clipped to it. Empty on failure.
    ImageHandle CropImage(const ScannerImage& image, int left, int top, int width, int height);
    // Multipage TIFF or PDF, one page at a time: true when begun.
    bool BeginMultipageFile(const std::string& path);
    // text: as for StreamImage (TIFF pages ignore it).
    bool AppendPage(const ScannerImage& image, const PageText* text = nullptr);
    bool EndMultipageFile();
    // Whether the fraction of dark pixels is at most the threshold.
    bool IsBlankPage(const ScannerImage& image, double threshold);

    // Image facts, for callers and tests.
    static int ImageWidth(const ScannerImage& image);
    static int ImageHeight(const ScannerImage& image);
    static int ImageDepth(const ScannerImage& image);  // 1, 8 or 24 bits per pixel
    static int ImageXResolution(const ScannerImage& image);
    static int ImageYResolution(const ScannerImage& image);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lq

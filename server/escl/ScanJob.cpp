/*
 * Runs one eSCL scan job on a leased scanner. The constructor turns the client's request into
 * JobSettings, after which pages go out either one at a time through NextPage followed by SendPage
 * or DropPage, or all together into one multipage file through SavePages. busy_, guarded by
 * mutex_, lets only one of these requests touch the scanner at a time. Finish ends the job once,
 * frees the image, releases the scanner, drops the lease and logs totals. Cancel, ExpireIfIdle and
 * the destructor can also end the job, but while a request is busy, ending is left to that
 * request.
 */
#include "ScanJob.h"

#include <algorithm>

#include "PeerText.h"
#include "ScannerImage.h"
#include "ScannerUse.h"
#include "ScannerUuid.h"
#include "Unitverosinfo.h"

namespace lq {

namespace {

constexpr int kJpegQuality = 85;
// The longest a page may take to go out. A client that takes its bytes ever
// so slowly would otherwise hold the scanners for as long as it likes.
constexpr std::chrono::minutes kLongestPage{10};

const char* ModeText(EsclScanRequest::ColorMode mode)
{
    switch (mode) {
        case EsclScanRequest::ColorMode::BlackAndWhite: return "black and white";
        case EsclScanRequest::ColorMode::Grayscale: return "gray";
        default: return "colour";
    }
}

// Any mode other than the two listed maps to 2, matching ModeText's colour default.
int PixelType(EsclScanRequest::ColorMode mode)
{
    switch (mode) {
        case EsclScanRequest::ColorMode::BlackAndWhite: return 0;
        case EsclScanRequest::ColorMode::Grayscale: return 1;
        default: return 2;
    }
}

}  // namespace

ScanJob::ScanJob(ScannerLease::Hold hold, EsclScanner scanner, EsclScanRequest request, std::string client,
                 std::string kind)
    : hold_(std::move(hold)),
      scanner_(std::move(scanner)),
      request_(std::move(request)),
      client_(std::move(client)),
      kind_(std::move(kind)),
      uuid_(ScannerUuid::Random()),
      created_(std::chrono::steady_clock::now()),
      lastUse_(created_),
      job_(DeviceSettings(scanner_, request_))
{
    const bool feeder = request_.source == EsclScanRequest::Source::Feeder;
    // Names of network scanners come from the network.
    Log("from " + client_ + ": " + PeerText(scanner_.name) + ", " + (feeder ? "feeder" : "platen") +
        (request_.duplex ? " both sides" : "") + ", " + ModeText(request_.colorMode) + ", " +
        std::to_string(request_.resolution) + " dpi, " + request_.format);
}

// Clearing busy_ lets Finish run even if a request was left midway. A job already finished is not
// logged again.
ScanJob::~ScanJob()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        busy_ = false;
    }
    Finish(State::Aborted, "ended by the server");
}

std::string ScanJob::Extension() const
{
    if (request_.format == "image/png") return "png";
    if (request_.format == "application/pdf") return "pdf";
    // Any other format is streamed as JPEG.
    return "jpg";
}

void ScanJob::Log(const std::string& text) const
{
    LogWriter(kServerLog, kind_ + " job " + uuid_.substr(0, 8) + " " + text);
}

JobSettings ScanJob::DeviceSettings(const EsclScanner& scanner, const EsclScanRequest& request)
{
    JobSettings device;
    device.scanner = scanner.name;
    if (request.source == EsclScanRequest::Source::Feeder)
        device.source = request.duplex ? JobSettings::Source::FeederDuplex : JobSettings::Source::Feeder;
    else
        device.source = JobSettings::Source::Platen;
    device.pixelType = PixelType(request.colorMode);
    device.resolution = request.resolution;
    if (request.region) {
        // Region values are in 1/300 inch, and ScanRegion takes left, top, right and bottom edges.
        // For example, x=300 and width=2550 give 1.0 to 9.5 inches.
        const auto inches = [](long long threeHundredths) { return static_cast<double>(threeHundredths) / 300.0; };
        const EsclScanRequest::Region& r = *request.region;
        device.region = ScanRegion{inches(r.x), inches(r.y), inches(r.x + r.width), inches(r.y + r.height)};
    }
    device.jpegQuality = kJpegQuality;
    // JPEG and PNG pages go out as they come, each on its own.
    if (request.format != "application/pdf") device.pageUse = JobSettings::PageUse::OneImageFile;
    return device;
}

// On Page, busy_ stays set so that the following SendPage or DropPage owns the job until it clears
// it. Busy is returned to a second concurrent caller.
ScanJob::Next ScanJob::NextPage()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (finished_) return Next::NoMorePages;
        if (busy_) return Next::Busy;
        busy_ = true;
        lastUse_ = std::chrono::steady_clock::now();
    }
    Next result = Next::Page;
    std::string failure;
    DeviceStatus device = DeviceStatus::Good;
    {
        ScannerUse use = hold_.Use();
        ScannerLibrary& library = use.Library();
        // Start runs only on the first call. Once it has succeeded, later calls go straight to the
        // next page.
        if (!prepared_) {
            prepared_ = job_.Start(use);
            if (!prepared_) {
                failure = library.LibraryErrorText();
                result = Next::Failed;
            }
        }
        if (prepared_ && !cancelRequested_) {
            image_ = job_.NextPage(use);
            if (!image_) {
                device = library.LastDeviceStatus();
                failure = library.LibraryErrorText();
                // An empty feeder ends a feeder job; anything else before
                // the first page is a failure.
                const bool empty = device == DeviceStatus::NoDocuments;
                // Example: an empty feeder after 2 pages gives NoMorePages and the job completes.
                // If the feeder is empty before any page, the client also gets NoMorePages, but
                // the job ends aborted as "no page came".
                result = pages_ > 0 || empty ? Next::NoMorePages : Next::Failed;
            }
        }
    }
    bool cancelled = cancelRequested_;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        device_ = device;
        if (result == Next::Page && !cancelled) {
            state_ = State::Processing;
            return result;
        }
        busy_ = false;
    }
    // A cancel that arrived during scanning discards any page taken and ends the job as canceled.
    if (cancelled) {
        DropPage();
        return Next::NoMorePages;
    }
    if (result == Next::NoMorePages && pages_ > 0)
        Finish(State::Completed, "");
    else
        Finish(State::Aborted, failure.empty() ? "no page came" : failure);
    return result;
}

bool ScanJob::SendPage(const ScannerLibrary::ByteSink& sink)
{
    std::uint64_t pageBytes = 0;
    bool ok = false;
    bool more = false;
    std::string failure;
    DeviceStatus device = DeviceStatus::Good;
    {
        ScannerUse use = hold_.Use();
        ScannerLibrary& library = use.Library();
        if (image_) {
            const auto deadline = std::chrono::steady_clock::now() + kLongestPage;
            // Returning false stops StreamImage, either on cancel or once kLongestPage has passed.
            // Bytes are counted before the sink sees them.
            const auto counted = [&](const void* data, std::size_t size) {
                if (cancelRequested_ || std::chrono::steady_clock::now() > deadline) return false;
                pageBytes += size;
                return sink(data, size);
            };
            ok = library.StreamImage(*image_, Extension(), counted);
            if (!ok) {
                failure = library.LibraryErrorText();
                // A jam in the middle of the page shows in the feeder's state.
                device = library.LastDeviceStatus();
            }
            // The image is freed whether or not it was fully sent, so a page is never sent twice.
            image_.reset();
        }
        // The scanner is asked for more pages only after a page went out whole.
        if (ok && !cancelRequested_) more = job_.MorePages(use);
    }
    int page = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // busy_ must be cleared before Finish, which does nothing while a request is busy.
        busy_ = false;
        lastUse_ = std::chrono::steady_clock::now();
        bytes_ += pageBytes;
        // Only pages streamed in full are counted.
        if (ok) page = ++pages_;
        if (!ok) device_ = device;
    }
    if (ok) Log("page " + std::to_string(page) + " sent, " + std::to_string(pageBytes) + " bytes");
    if (cancelRequested_)
        Finish(State::Canceled, "canceled by the client");
    else if (!ok)
        Finish(State::Aborted, "sending a page failed: " + (failure.empty() ? std::string("no page") : failure));
    else if (!more)
        Finish(State::Completed, "");
    return ok;
}

void ScanJob::DropPage()
{
    {
        ScannerUse use = hold_.Use();
        image_.reset();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        busy_ = false;
    }
    Finish(cancelRequested_ ? State::Canceled : State::Aborted,
           cancelRequested_ ? "canceled by the client" : "the page was not taken");
}

// Scans every page into one file named name in folder. It returns the number of pages stored, or 0
// on cancel, failure, or when the job is already finished or busy.
int ScanJob::SavePages(const FileFolder& folder, const std::string& name, std::string& failure)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (finished_ || busy_) return 0;
        busy_ = true;
        state_ = State::Processing;
    }
    int pages = 0;
    DeviceStatus device = DeviceStatus::Good;
    {
        ScannerUse use = hold_.Use();
        ScannerLibrary& library = use.Library();
        if (!prepared_) prepared_ = job_.Start(use);
        if (!prepared_) {
            failure = library.LibraryErrorText();
        } else if (library.SetFileFolder(folder.Descriptor()), library.BeginMultipageFile(name) != 0) {
            failure = library.LibraryErrorText();
        } else {
            if (!cancelRequested_) {
                // The callback returns false to stop. A null image means no further page, and it
                // counts as a failure only if no page was stored.
                job_.EachPage(use, [&](ImageHandle& image) {
                    if (!image) {
                        device = library.LastDeviceStatus();
                        if (pages == 0) failure = library.LibraryErrorText();
                        return false;
                    }
                    const bool added = library.AppendPage(*image);
                    // A jam in the middle of the page shows in the feeder's state.
                    if (!added) device = image->FailureStatus();
                    library.FreeImage(image);
                    if (!added) {
                        failure = library.LibraryErrorText();
                        return false;
                    }
                    Log("page " + std::to_string(++pages) + " stored");
                    return !cancelRequested_;
                });
            }
            // A file without pages is removed by the library.
            if (!library.EndMultipageFile() && pages > 0) {
                failure = library.LibraryErrorText();
                pages = 0;
            }
        }
    }
    const long long size = pages > 0 ? folder.Size(name) : 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        busy_ = false;
        pages_ = pages;
        bytes_ = size > 0 ? static_cast<std::uint64_t>(size) : 0;
        device_ = device;
    }
    if (cancelRequested_)
        Finish(State::Canceled, "canceled");
    else if (pages > 0)
        Finish(State::Completed, "");
    else
        Finish(State::Aborted, failure.empty() ? "no page came" : failure);
    // After a cancel, 0 is returned even if pages were stored.
    return cancelRequested_ ? 0 : pages;
}

void ScanJob::Cancel()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (finished_) return;
        cancelRequested_ = true;
        // The request under way ends the job itself.
        if (busy_) return;
    }
    Finish(State::Canceled, "canceled by the client");
}

bool ScanJob::ExpireIfIdle(std::chrono::seconds idle)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A job in the middle of a request never expires, and lastUse_ is refreshed at each
        // NextPage and SendPage.
        if (finished_ || busy_ || std::chrono::steady_clock::now() - lastUse_ < idle) return false;
    }
    Finish(State::Aborted, "dropped after " + std::to_string(idle.count()) + " s without a request");
    return true;
}

void ScanJob::Finish(State state, const std::string& why)
{
    int pages = 0;
    std::uint64_t bytes = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only the first call takes effect, and a call during a busy request is skipped so that
        // the request can finish the job afterwards.
        if (finished_ || busy_) return;
        finished_ = true;
        state_ = state;
        finishedAt_ = std::chrono::steady_clock::now();
        pages = pages_;
        bytes = bytes_;
    }
    {
        // The image is freed and the scanner released while the scanner is still in use through
        // the hold, before the hold is released.
        ScannerUse use = hold_.Use();
        image_.reset();
        use.Library().ReleaseScanner();
    }
    hold_.release();
    const std::string totals =
        std::to_string(pages) + (pages == 1 ? " page, " : " pages, ") + std::to_string(bytes) + " bytes";
    switch (state) {
        case State::Completed: Log("completed: " + totals); break;
        case State::Canceled: Log("canceled: " + why + "; " + totals); break;
        default: Log("failed: " + why + "; " + totals); break;
    }
}

ScanJob::Status ScanJob::GetStatus() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    Status status;
    status.state = state_;
    status.pages = pages_;
    // age counts from creation, not from the last request.
    status.age = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - created_);
    status.device = device_;
    return status;
}

bool ScanJob::Finished() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

std::chrono::steady_clock::time_point ScanJob::FinishedAt() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return finishedAt_;
}

}  // namespace lq

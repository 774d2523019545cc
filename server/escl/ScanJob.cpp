#include "ScanJob.h"

#include <algorithm>

#include "PeerText.h"
#include "ScanParameters.h"
#include "ScannerImage.h"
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

int PixelType(EsclScanRequest::ColorMode mode)
{
    switch (mode) {
        case EsclScanRequest::ColorMode::BlackAndWhite: return 0;
        case EsclScanRequest::ColorMode::Grayscale: return 1;
        default: return 2;
    }
}

}  // namespace

ScanJob::ScanJob(ScannerLibrary& library, std::mutex& libraryLock, ScannerLease::Hold hold, EsclScanner scanner,
                 EsclScanRequest request, std::string client, std::string kind)
    : library_(library),
      libraryLock_(libraryLock),
      hold_(std::move(hold)),
      scanner_(std::move(scanner)),
      request_(std::move(request)),
      client_(std::move(client)),
      kind_(std::move(kind)),
      uuid_(ScannerUuid::Random()),
      created_(std::chrono::steady_clock::now()),
      lastUse_(created_)
{
    const bool feeder = request_.source == EsclScanRequest::Source::Feeder;
    // Names of network scanners come from the network.
    Log("from " + client_ + ": " + PeerText(scanner_.name) + ", " + (feeder ? "feeder" : "platen") +
        (request_.duplex ? " both sides" : "") + ", " + ModeText(request_.colorMode) + ", " +
        std::to_string(request_.resolution) + " dpi, " + request_.format);
}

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
    return "jpg";
}

void ScanJob::Log(const std::string& text) const
{
    LogWriter(kServerLog, kind_ + " job " + uuid_.substr(0, 8) + " " + text);
}

bool ScanJob::Prepare()
{
    library_.SetJpegQuality(kJpegQuality);
    if (!library_.OpenScanner(ToAnsiText(scanner_.name))) return false;
    library_.ResetLayout();
    library_.ResetRegion();
    if (request_.source == EsclScanRequest::Source::Feeder)
        library_.PrepareFeeder(request_.duplex ? 1 : 0);
    else
        library_.SetFeeder(0);
    library_.SetPixelType(PixelType(request_.colorMode));
    library_.SetResolution(request_.resolution);
    if (!request_.region) {
        ScanParameters::SetFullScanRegion(library_);
        return true;
    }
    // What lies beyond the scanner's area is cut off. Devices count whole
    // pixels from the corners they are given, and a length in 1/300 inch
    // seldom is one: the far corner gets a little less than half a pixel more,
    // so that the page has the pixels the client reckons with.
    const EsclScanRequest::Region& r = *request_.region;
    const double width = scanner_.facts.widthInches;
    const double height = scanner_.facts.heightInches;
    const double slack = 0.4 / std::max(request_.resolution, 1);
    const auto inches = [](long long threeHundredths) { return static_cast<double>(threeHundredths) / 300.0; };
    library_.SetRegion(std::min(inches(r.x), width), std::min(inches(r.y), height),
                       std::min(inches(r.x + r.width) + slack, width),
                       std::min(inches(r.y + r.height) + slack, height));
    return true;
}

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
        std::lock_guard<std::mutex> libraryLock(libraryLock_);
        if (!prepared_) {
            prepared_ = Prepare();
            if (!prepared_) {
                failure = library_.LibraryErrorText();
                result = Next::Failed;
            }
        }
        if (prepared_ && !cancelRequested_) {
            image_ = library_.AcquireImage();
            if (!image_) {
                device = library_.LastDeviceStatus();
                failure = library_.LibraryErrorText();
                // An empty feeder ends a feeder job; anything else before
                // the first page is a failure.
                const bool empty = device == DeviceStatus::NoDocuments;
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
        std::lock_guard<std::mutex> libraryLock(libraryLock_);
        if (image_) {
            const auto deadline = std::chrono::steady_clock::now() + kLongestPage;
            const auto counted = [&](const void* data, std::size_t size) {
                if (cancelRequested_ || std::chrono::steady_clock::now() > deadline) return false;
                pageBytes += size;
                return sink(data, size);
            };
            ok = library_.StreamImage(*image_, Extension(), counted);
            if (!ok) {
                failure = library_.LibraryErrorText();
                // A jam in the middle of the page shows in the feeder's state.
                device = library_.LastDeviceStatus();
            }
            image_.reset();
        }
        if (ok && request_.source == EsclScanRequest::Source::Feeder && !cancelRequested_)
            more = library_.GetLibraryState() == ScannerLibrary::kStatePagePending;
    }
    int page = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        busy_ = false;
        lastUse_ = std::chrono::steady_clock::now();
        bytes_ += pageBytes;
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
        std::lock_guard<std::mutex> libraryLock(libraryLock_);
        image_.reset();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        busy_ = false;
    }
    Finish(cancelRequested_ ? State::Canceled : State::Aborted,
           cancelRequested_ ? "canceled by the client" : "the page was not taken");
}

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
        std::lock_guard<std::mutex> libraryLock(libraryLock_);
        if (!prepared_) prepared_ = Prepare();
        if (!prepared_) {
            failure = library_.LibraryErrorText();
        } else if (library_.SetFileFolder(folder.Descriptor()), library_.BeginMultipageFile(name) != 0) {
            failure = library_.LibraryErrorText();
        } else {
            while (!cancelRequested_) {
                ImageHandle image = library_.AcquireImage();
                if (!image) {
                    device = library_.LastDeviceStatus();
                    if (pages == 0) failure = library_.LibraryErrorText();
                    break;
                }
                const bool added = library_.AppendPage(*image);
                // A jam in the middle of the page shows in the feeder's state.
                if (!added) device = image->FailureStatus();
                library_.FreeImage(image);
                if (!added) {
                    failure = library_.LibraryErrorText();
                    break;
                }
                Log("page " + std::to_string(++pages) + " stored");
                if (request_.source != EsclScanRequest::Source::Feeder ||
                    library_.GetLibraryState() != ScannerLibrary::kStatePagePending)
                    break;
            }
            // A file without pages is removed by the library.
            if (!library_.EndMultipageFile() && pages > 0) {
                failure = library_.LibraryErrorText();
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
        if (finished_ || busy_) return;
        finished_ = true;
        state_ = state;
        finishedAt_ = std::chrono::steady_clock::now();
        pages = pages_;
        bytes = bytes_;
    }
    {
        std::lock_guard<std::mutex> libraryLock(libraryLock_);
        image_.reset();
        library_.ReleaseScanner();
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

/*
 * Runs one eSCL scan job on a held scanner. The client pulls pages one at a time through NextPage
 * and SendPage, or the job stores them all in a file through SavePages. Pages come either straight
 * from the device or through document steps, whose finished pages land in done_ through the job's
 * callback, or go to store_ while SavePages runs. A mutex guards the status fields and busy_,
 * which lets only one request drive the device at a time. Finish runs once, when no request is
 * busy: it drops the pages, releases the scanner and logs the totals.
 */
#include "server/escl/EsclJob.h"

#include <algorithm>
#include <cstdio>

#include "common/PeerText.h"
#include "common/Unitverosinfo.h"
#include "server/escl/ScannerUuid.h"
#include "server/imagefiles/ScannerImage.h"
#include "server/jobs/ScannerUse.h"
#include "server/output/DocumentSink.h"
#include "server/output/PageStreamSink.h"
#include "server/output/StepsChoice.h"

namespace lq {

namespace {

constexpr int kJpegQuality = 85;
// The longest a page may take to go out. A client that takes its bytes ever
// so slowly would otherwise hold the scanners for as long as it likes.
constexpr std::chrono::minutes kLongestPage{10};

const char* ModeText(EsclScanRequest::ColorMode mode)
{
    // Any mode other than black and white or grayscale counts as colour, here and in PixelType.
    switch (mode) {
        case EsclScanRequest::ColorMode::BlackAndWhite: return "black and white";
        case EsclScanRequest::ColorMode::Grayscale: return "gray";
        default: return "colour";
    }
}

protocol::PixelType PixelType(EsclScanRequest::ColorMode mode)
{
    switch (mode) {
        case EsclScanRequest::ColorMode::BlackAndWhite: return protocol::kPixelBlackWhite;
        case EsclScanRequest::ColorMode::Grayscale: return protocol::kPixelGray;
        default: return protocol::kPixelColor;
    }
}

}  // namespace

EsclJob::EsclJob(ScannerLease::Hold hold, EsclScanner scanner, EsclScanRequest request, std::string client,
                 std::string kind, DocumentSteps steps)
    : hold_(std::move(hold)),
      scanner_(std::move(scanner)),
      request_(std::move(request)),
      client_(std::move(client)),
      kind_(std::move(kind)),
      uuid_(ScannerUuid::Random()),
      created_(std::chrono::steady_clock::now()),
      lastUse_(created_),
      job_(DeviceSettings(scanner_, request_, std::move(steps)), [this](ProcessedPage& page) {
          // Finished pages from the steps go to store_ while SavePages has set it; otherwise they
          // queue in done_, and SendPage takes them in order.
          if (store_)
              store_(page);
          else
              done_.push_back(std::move(page));
      })
{
    const bool feeder = request_.source == EsclScanRequest::Source::Feeder;
    std::string stepsText;
    if (Steps().straighten) stepsText += ", straightened";
    if (Steps().text == DocumentSteps::Text::TextLayer) stepsText += ", text layer in " + Steps().languages;
    if (Steps().text == DocumentSteps::Text::PlainText) stepsText += ", text in " + Steps().languages;
    // Names of network scanners come from the network.
    Log("from " + client_ + ": " + PeerText(scanner_.name) + ", " + (feeder ? "feeder" : "platen") +
        (request_.duplex ? " both sides" : "") + ", " + ModeText(request_.colorMode) + ", " +
        std::to_string(request_.resolution) + " dpi, " + request_.format + stepsText);
}

EsclJob::~EsclJob()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // busy_ is cleared first because Finish does nothing while a request is marked busy; the
        // job is then aborted unless it has already finished.
        busy_ = false;
    }
    Finish(State::Aborted, "ended by the server");
}

std::string EsclJob::Extension() const
{
    if (request_.format == "image/png") return "png";
    if (request_.format == "application/pdf") return "pdf";
    if (request_.format == "text/plain") return "txt";
    // Any other format falls back to jpg.
    return "jpg";
}

void EsclJob::Log(const std::string& text) const
{
    LogWriter(kServerLog, kind_ + " job " + uuid_.substr(0, 8) + " " + text);
}

JobSettings EsclJob::DeviceSettings(const EsclScanner& scanner, const EsclScanRequest& request, DocumentSteps steps)
{
    JobSettings device;
    device.steps = std::move(steps);
    device.scanner = scanner.name;
    if (request.source == EsclScanRequest::Source::Feeder)
        device.source = request.duplex ? JobSettings::Source::FeederDuplex : JobSettings::Source::Feeder;
    else
        device.source = JobSettings::Source::Platen;
    device.pixelType = PixelType(request.colorMode);
    device.resolution = request.resolution;
    if (request.region) {
        const auto inches = [](long long threeHundredths) { return static_cast<double>(threeHundredths) / 300.0; };
        const EsclScanRequest::Region& r = *request.region;
        // The region in 1/300 inch becomes inches as left, top, right and bottom: x = 300 with
        // width = 2550 gives 1.0 to 9.5 inches.
        device.region = ScanRegion{inches(r.x), inches(r.y), inches(r.x + r.width), inches(r.y + r.height)};
    }
    device.jpegQuality = kJpegQuality;
    // JPEG and PNG pages go out as they come, each on its own.
    if (request.format != "application/pdf") device.pageUse = JobSettings::PageUse::OneImageFile;
    return device;
}

EsclJob::Next EsclJob::NextPage()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Busy is returned while another request drives the job; the lock is held only for this
        // bookkeeping, never while the device scans.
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
        if (!prepared_) {
            // Start is tried when the job is not yet prepared; a failed Start gives Failed, and
            // the job is aborted below.
            prepared_ = job_.Start(use);
            if (!prepared_) {
                failure = library.LibraryErrorText();
                result = Next::Failed;
            }
        }
        // A cancel that came before the device was touched skips scanning; the result stays Page
        // and becomes NoMorePages further down.
        if (prepared_ && !cancelRequested_ && job_.HasSteps()) {
            result = StepsPage(use, failure, device);
        } else if (prepared_ && !cancelRequested_) {
            image_ = job_.NextPage(use);
            if (!image_) {
                device = library.LastDeviceStatus();
                failure = library.LibraryErrorText();
                // An empty feeder ends a feeder job; anything else before
                // the first page is a failure.
                const bool empty = device == DeviceStatus::NoDocuments;
                result = pages_ > 0 || empty ? Next::NoMorePages : Next::Failed;
            }
        }
    }
    // cancelRequested_ is read once, so the checks below agree with each other even if Cancel
    // arrives in between.
    bool cancelled = cancelRequested_;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        device_ = device;
        // With a page in hand, busy_ stays set and the state stays Processing until SendPage or
        // DropPage takes the page.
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
    // Running out after at least one page completes the job; running out with no page, or any
    // failure, aborts it.
    if (result == Next::NoMorePages && pages_ > 0)
        Finish(State::Completed, "");
    else
        Finish(State::Aborted, failure.empty() ? "no page came" : failure);
    return result;
}

// Keeps the steps one sheet ahead. A page is fed to the steps unless a sheet was already read
// ahead; the next sheet is then scanned while the steps work, and the oldest page is delivered
// only when done_ has none waiting. aheadStatus_ keeps the device status that ended the feeder's
// run, for SendPage to report with the last page.
EsclJob::Next EsclJob::StepsPage(ScannerUse& use, std::string& failure, DeviceStatus& device)
{
    ScannerLibrary& library = use.Library();
    if (!ahead_) {
        ImageHandle page = job_.NextPage(use);
        if (!page) {
            device = library.LastDeviceStatus();
            failure = library.LibraryErrorText();
            // An empty feeder ends a feeder job; anything else before the
            // first page is a failure.
            return pages_ > 0 || device == DeviceStatus::NoDocuments ? Next::NoMorePages : Next::Failed;
        }
        job_.AddPage(std::move(page));
    }
    // The feeder's next sheet is scanned while this page is worked on.
    ahead_ = false;
    if (job_.MorePages(use)) {
        if (ImageHandle next = job_.NextPage(use)) {
            job_.AddPage(std::move(next));
            ahead_ = true;
        } else {
            aheadStatus_ = library.LastDeviceStatus();
        }
    }
    // With no sheet read ahead, the job is told that the last page has been read before anything
    // is delivered.
    if (!ahead_) job_.LastPageRead(use);
    if (done_.empty()) job_.DeliverOldest();
    // Failed here means the steps gave nothing back for a page that was read.
    return done_.empty() ? Next::Failed : Next::Page;
}

void EsclJob::LogSteps(const ProcessedPage& page) const
{
    for (const std::string& line : StepsChoice::PageLines(page, "page")) Log(line);
}

bool EsclJob::SendPage(const ScannerLibrary::ByteSink& sink)
{
    std::uint64_t pageBytes = 0;
    bool ok = false;
    bool more = false;
    std::string failure;
    DeviceStatus device = DeviceStatus::Good;
    {
        ScannerUse use = hold_.Use();
        ScannerLibrary& library = use.Library();
        const auto deadline = std::chrono::steady_clock::now() + kLongestPage;
        // The counting wrapper stops the stream once the client has cancelled or the page has
        // taken longer than kLongestPage; otherwise it adds the bytes to pageBytes and passes them
        // on.
        const auto counted = [&](const void* data, std::size_t size) {
            if (cancelRequested_ || std::chrono::steady_clock::now() > deadline) return false;
            pageBytes += size;
            return sink(data, size);
        };
        PageStreamSink out(library, Extension(), counted);
        ProcessedPage page;
        // A page straight from the device, or one its steps are done with.
        const bool streamed = static_cast<bool>(image_);
        // Pages are taken from done_ only when no device page is pending.
        const bool stepped = !streamed && !done_.empty();
        if (streamed) {
            page.image = std::move(image_);
        } else if (stepped) {
            page = std::move(done_.front());
            done_.pop_front();
            LogSteps(page);
        }
        if (streamed || stepped) {
            ok = out.Add(page, failure);
            if (!ok) device = out.FailedPageStatus();
        }
        if (streamed) {
            // The device is asked for more pages only after a page went out whole and no cancel
            // came.
            if (ok && !cancelRequested_) more = job_.MorePages(use);
        } else if (stepped) {
            // With steps, more remains when a sheet was read ahead or pages are still queued.
            more = ahead_ || !done_.empty();
            // What ended the feeder's run, when the sheet read ahead did not come.
            if (ok && !more) device = aheadStatus_;
        }
    }
    int page = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        busy_ = false;
        lastUse_ = std::chrono::steady_clock::now();
        bytes_ += pageBytes;
        if (ok) page = ++pages_;
        // device_ is updated only when the send failed or the job ends here, so a good page in
        // mid-run leaves the stored status as it was.
        if (!ok || !more) device_ = device;
    }
    if (ok) Log("page " + std::to_string(page) + " sent, " + std::to_string(pageBytes) + " bytes");
    // A cancel ends the job as Canceled, even after a page went out; otherwise a failed send
    // aborts the job, and the last page completes it.
    if (cancelRequested_)
        Finish(State::Canceled, "canceled by the client");
    else if (!ok)
        Finish(State::Aborted, "sending a page failed: " + (failure.empty() ? std::string("no page") : failure));
    else if (!more)
        Finish(State::Completed, "");
    return ok;
}

void EsclJob::DropPage()
{
    {
        ScannerUse use = hold_.Use();
        // The pending page is discarded under the scanner use, and then busy_ is cleared so that
        // Finish can run; the job ends Canceled when the client cancelled, and Aborted otherwise.
        image_.reset();
        if (!done_.empty()) done_.pop_front();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        busy_ = false;
    }
    Finish(cancelRequested_ ? State::Canceled : State::Aborted,
           cancelRequested_ ? "canceled by the client" : "the page was not taken");
}

int EsclJob::SavePages(const FileFolder& folder, const std::string& name, std::string& failure)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Nothing is saved, and 0 is returned, when the job has finished or a request is under
        // way.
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
        } else if (const std::unique_ptr<PageSink> document =
                       DocumentSink::Open(library, folder, name, Steps(), failure)) {
            if (!cancelRequested_) {
                int taken = 0;
                bool stopped = false;
                // Pages come here in order, at once without steps.
                store_ = [&](ProcessedPage& page) {
                    // After a failed Add, later pages are ignored, and EachPage is told to stop at
                    // the next sheet.
                    if (stopped) return;
                    LogSteps(page);
                    if (!document->Add(page, failure)) {
                        device = document->FailedPageStatus();
                        stopped = true;
                        return;
                    }
                    Log("page " + std::to_string(++pages) + " stored");
                };
                job_.EachPage(use, [&](ImageHandle& image) {
                    if (!image) {
                        device = library.LastDeviceStatus();
                        // A null image ends the run; the library error becomes the failure only
                        // when no sheet was taken at all.
                        if (taken == 0) failure = library.LibraryErrorText();
                        return false;
                    }
                    ++taken;
                    job_.AddPage(std::move(image));
                    return !stopped && !cancelRequested_;
                });
                job_.FinishPages();
                // store_ is cleared here because its callback captures this call's locals by
                // reference.
                store_ = nullptr;
            }
            // A file that took no page is removed.
            if (std::string why; !document->End(why) && pages > 0) {
                // An End failure counts only when pages were stored; the page count then drops to
                // zero.
                failure = why;
                pages = 0;
            }
        }
    }
    // The byte count is the file's size, read only when pages were stored.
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
    // A cancelled save reports no pages, even if some were written.
    return cancelRequested_ ? 0 : pages;
}

void EsclJob::Cancel()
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

bool EsclJob::ExpireIfIdle(std::chrono::seconds idle)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A job is idle when no request has touched it for at least idle; a busy or finished job
        // never expires.
        if (finished_ || busy_ || std::chrono::steady_clock::now() - lastUse_ < idle) return false;
    }
    Finish(State::Aborted, "dropped after " + std::to_string(idle.count()) + " s without a request");
    return true;
}

void EsclJob::Finish(State state, const std::string& why)
{
    int pages = 0;
    std::uint64_t bytes = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Finish acts only once. A finished job, or one with a request under way, is left alone,
        // and that request ends the job itself.
        if (finished_ || busy_) return;
        finished_ = true;
        state_ = state;
        finishedAt_ = std::chrono::steady_clock::now();
        pages = pages_;
        bytes = bytes_;
    }
    {
        // Pages are dropped and the scanner released under the scanner use while mutex_ is not
        // held.
        ScannerUse use = hold_.Use();
        image_.reset();
        // Steps still under way stop first.
        done_.clear();
        job_.DropPages();
        use.Library().ReleaseScanner();
    }
    // hold_ is released last, after the library has let the scanner go.
    hold_.release();
    const std::string totals =
        std::to_string(pages) + (pages == 1 ? " page, " : " pages, ") + std::to_string(bytes) + " bytes";
    switch (state) {
        case State::Completed: Log("completed: " + totals); break;
        case State::Canceled: Log("canceled: " + why + "; " + totals); break;
        default: Log("failed: " + why + "; " + totals); break;
    }
}

EsclJob::Status EsclJob::GetStatus() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    Status status;
    status.state = state_;
    status.pages = pages_;
    // age counts from the job's creation, not from its last request.
    status.age = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - created_);
    status.device = device_;
    return status;
}

bool EsclJob::Finished() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

std::chrono::steady_clock::time_point EsclJob::FinishedAt() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return finishedAt_;
}

}  // namespace lq

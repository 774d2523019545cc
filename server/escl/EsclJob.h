#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "server/escl/EsclScanner.h"
#include "server/escl/ScanSettingsReader.h"
#include "server/imagefiles/DeviceStatus.h"
#include "server/imagefiles/FileFolder.h"
#include "server/jobs/PageJob.h"
#include "server/jobs/ScannerLease.h"
#include "server/scanner/ScannerLibrary.h"

namespace lq {

// One eSCL scan job (or one scan from the web page). It holds the scanner
// lease from its creation to its end; the device is opened and set up when
// the first page is asked for, and every page is scanned when it is asked
// for and streamed while it comes. A platen job ends after its page, a
// feeder job when the feeder has no further page; either way the device and
// the lease are released at once, not when the client next asks.
//
// With document steps (straightening, a text layer, plain text) a page is
// sent once they are done; meanwhile a feeder's next sheet is scanned, and
// the device is released as soon as the last one is read.
class EsclJob {
public:
    enum class State { Pending, Processing, Completed, Canceled, Aborted };
    // What asking for the next page gave.
    enum class Next { Page, NoMorePages, Failed, Busy };

    // The job keeps hold until it ends and reaches the scanner through it.
    EsclJob(ScannerLease::Hold hold, EsclScanner scanner, EsclScanRequest request, std::string client, std::string kind,
            DocumentSteps steps = {});
    // A job that still runs ends as aborted.
    ~EsclJob();
    EsclJob(const EsclJob&) = delete;
    EsclJob& operator=(const EsclJob&) = delete;

    const std::string& Uuid() const { return uuid_; }
    const EsclScanner& Scanner() const { return scanner_; }
    const EsclScanRequest& Request() const { return request_; }
    // The file name extension of the pages (jpg, png, pdf; txt for the web
    // page's text).
    std::string Extension() const;
    const DocumentSteps& Steps() const { return job_.Settings().steps; }

    // Scans the next page (opening and setting up the device the first
    // time). Page: SendPage or DropPage must follow. Busy: another request
    // of this job is under way.
    Next NextPage();
    // Streams the page NextPage gave; false when it failed or the sink
    // stopped, which ends the job.
    bool SendPage(const ScannerLibrary::ByteSink& sink);
    // The page NextPage gave will not be sent; ends the job.
    void DropPage();
    // Scans every page (one from the platen, all the feeder holds) into one
    // multipage file (PDF or TIFF) of that name in folder and ends the job;
    // the number of pages in the file (0: no file, and failure says why).
    int SavePages(const FileFolder& folder, const std::string& name, std::string& failure);

    // Ends the job at the client's wish; a page under way stops at its next
    // bytes.
    void Cancel();
    // Ends a job that no request has touched for `idle`; true when it did.
    bool ExpireIfIdle(std::chrono::seconds idle);

    struct Status {
        State state = State::Pending;
        int pages = 0;
        std::chrono::seconds age{0};
        DeviceStatus device = DeviceStatus::Good;  // what ended the last page request
    };
    Status GetStatus() const;
    bool Finished() const;
    // When it ended (for finished jobs).
    std::chrono::steady_clock::time_point FinishedAt() const;

private:
    // The request in the job layer's terms.
    static JobSettings DeviceSettings(const EsclScanner& scanner, const EsclScanRequest& request, DocumentSteps steps);
    void Finish(State state, const std::string& why);
    // With steps: the page NextPage took goes to them, the feeder's next
    // sheet is read meanwhile, and the page comes back done.
    Next StepsPage(ScannerUse& use, std::string& failure, DeviceStatus& device);
    // What the steps did to a page, for the log.
    void LogSteps(const ProcessedPage& page) const;
    void Log(const std::string& text) const;

    ScannerLease::Hold hold_;
    const EsclScanner scanner_;
    const EsclScanRequest request_;
    const std::string client_;
    const std::string kind_;
    const std::string uuid_;
    const std::chrono::steady_clock::time_point created_;

    mutable std::mutex mutex_;
    State state_ = State::Pending;
    bool finished_ = false;
    bool busy_ = false;
    int pages_ = 0;
    std::uint64_t bytes_ = 0;
    DeviceStatus device_ = DeviceStatus::Good;
    std::chrono::steady_clock::time_point lastUse_;
    std::chrono::steady_clock::time_point finishedAt_;
    std::atomic<bool> cancelRequested_{false};

    // Touched only by the request that holds busy_.
    PageJob job_;
    bool prepared_ = false;
    ImageHandle image_;
    // With steps: pages done and not yet sent, and whether a sheet read
    // ahead is with the steps.
    std::deque<ProcessedPage> done_;
    bool ahead_ = false;
    DeviceStatus aheadStatus_ = DeviceStatus::Good;
    // SavePages with steps: the document the pages go into.
    std::function<void(ProcessedPage& page)> store_;
};

}  // namespace lq

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/JobRequest.h"
#include "server/jobs/PageJob.h"
#include "server/settings/DocumentSettings.h"

namespace lq {

class ByteStream;
class PageSink;
class ScanSession;
class ScannerLibrary;
struct ProcessedPage;

// What a standard job takes from the server's settings at its start.
struct JobSetup {
    bool forceA4 = false;  // [Server] ForceA4: the whole area cut to A4
    std::int32_t blankMeter = 0;
    DocumentSettings documents;
};

// One standard-mode job once its settings block has arrived: the scanner is
// opened and set up, then the mode takes its pages, and each page, once its
// document steps are done, goes where the mode writes it. A mode is a small
// class of its own (OneImageMode, PageByPageMode, FeederFilesMode,
// FeederMultipageMode); a mode of no known number scans nothing and sends
// its empty file, as it always did.
//
// Without document steps a page comes back at once, before the next is asked
// for, so the job's bytes and log lines are those of a job that writes each
// page as it takes it.
class ModeJob {
public:
    // The job of the mode the settings name.
    static std::unique_ptr<ModeJob> For(ScanSession& session, JobRequest settings, const JobSetup& setup);

    ModeJob(ScanSession& session, JobRequest settings, const JobSetup& setup);
    // Steps still under way stop before the files they would write go.
    virtual ~ModeJob();
    ModeJob(const ModeJob&) = delete;
    ModeJob& operator=(const ModeJob&) = delete;

    // Refuses steps that cannot run, opens and sets up the scanner, runs the
    // mode and sends what it leaves to send.
    void Run();

protected:
    // The mode's pages, after the scanner is open and set up.
    virtual void Pages() {}
    // A page whose steps are done; not called once the job has stopped.
    virtual void Deliver(ProcessedPage&) {}
    // Whether the job file goes out after the pages (the feeder's files go
    // out one by one).
    virtual bool SendsAtEnd() const { return true; }

    void log(std::string_view text) const;
    // Logs how asking for a page went; true when one came.
    bool arrived(const ImageHandle& image) const;
    bool textOutput() const { return pages_.Settings().steps.text == DocumentSteps::Text::PlainText; }
    // The one document of modes 1 and 3 (a multipage file, or the text);
    // false when it could not be begun.
    bool beginDocument();
    void endDocument();
    // The page into the document; false when it could not be added.
    bool addToDocument(ProcessedPage& page);
    // The page as the job file; false when it could not be stored (a scan
    // that failed while the page was still arriving, a full disk); a job
    // without a valid file name stores nothing and announces -1 later,
    // though its log reads as usual.
    bool savePage(ProcessedPage& page);
    // Integer length (-1 when there is no file), the bytes straight from
    // disk, then the file is deleted.
    void sendJobFile();
    // The next page number the client is told of.
    void announcePage();

    ScanSession& session_;
    ScannerLibrary& lib_;
    ByteStream& stream_;
    const JobRequest settings_;
    const JobSetup setup_;
    const std::string jobFile_;
    std::string refusal_;  // steps that cannot run, and why
    PageJob pages_;
    // A page could not be written or the client left: no further page is
    // written, nor taken from the device.
    bool stopped_ = false;

private:
    // What the device's settings are in the job layer's terms; logs what the
    // job extension asked for.
    JobSettings deviceSettings();

    std::int32_t page_ = 1;
    std::unique_ptr<PageSink> document_;
};

}  // namespace lq

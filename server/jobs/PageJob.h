#pragma once

#include <functional>
#include <memory>
#include <string>

#include "server/documents/PagePipeline.h"
#include "server/jobs/JobSettings.h"
#include "server/scanner/ScannerLibrary.h"

namespace lq {

class ScannerUse;

// The device side of one job, the same for the session protocol, command
// mode's preview, eSCL and the web page: the scanner opened and set up from
// the job's settings, then its pages, each through the job's document steps.
// Every step that reaches the device takes a ScannerUse, so none runs
// without the scanner lease and the library's lock; the job itself holds
// neither, and an eSCL job may take its steps on different threads.
//
// The document steps (straightening, text recognition) run on workers while
// the next page is scanned: a page taken with NextPage goes to AddPage, and
// comes out, processed and in scan order, through the Deliver callback on
// the thread that calls AddPage, DeliverOldest or FinishPages. Without
// steps a page comes out at once, still being read from the device, so
// that writing it overlaps the scan as before.
class PageJob {
public:
    using Deliver = PagePipeline::Deliver;

    // Pages of the job come out through deliver.
    PageJob(JobSettings settings, Deliver deliver = {});
    ~PageJob();
    PageJob(const PageJob&) = delete;
    PageJob& operator=(const PageJob&) = delete;

    const JobSettings& Settings() const { return settings_; }

    // Called right before each page is asked of the device.
    void OnAcquiring(std::function<void()> acquiring) { acquiring_ = std::move(acquiring); }

    // The job's encoding settings, then the scanner; false when it did not
    // open (the library's error text says why).
    bool Open(ScannerUse& use);
    // Layout and region back to the scanner's defaults, then the source, the
    // pixel type, the resolution and last the region, whose lengths may
    // depend on the source and the resolution.
    void Configure(ScannerUse& use);
    // Open, then Configure when it opened.
    bool Start(ScannerUse& use);

    bool HasSteps() const { return settings_.steps.Any(); }

    // The next page as the device gives it; empty when none came (the
    // library's LastDeviceStatus and error text say why). A job whose pages
    // are each written once into a JPEG or PNG of their own, without
    // document steps, gets pages read a few rows at a time.
    ImageHandle NextPage(ScannerUse& use);
    // Hands a page to the document steps (the first call starts them), and
    // delivers the pages that are finished. With steps the page is read
    // whole here; it may wait for a worker when the pages held fill them.
    void AddPage(ImageHandle page);
    // Waits for the oldest page not yet delivered and delivers it alone;
    // false when none is held.
    bool DeliverOldest();
    // Waits for every page added and delivers them, in order.
    void FinishPages();
    // The last page of a job with steps has been read: the device is
    // released at once, and is free while the pages are finished.
    void LastPageRead(ScannerUse& use);
    // Stops the steps: recognition under way is cancelled, pages not yet
    // delivered are dropped.
    void DropPages();
    // Whether the device holds a further page: never after a platen page; a
    // feeder is asked (which may start its next sheet).
    bool MorePages(ScannerUse& use);
    // Every page of the job: the platen's one, or all the feeder holds. each
    // sees every page and, when the device gave none, an empty handle; it
    // returns false to stop. With steps the device is released after the
    // last page (LastPageRead); the caller then finishes the pages.
    void EachPage(ScannerUse& use, const std::function<bool(ImageHandle& page)>& each);
    // One page straight into a file named as the library takes it, without
    // page steps (a preview): AcquireToFile's result.
    ScannerLibrary::AcquireOutcome PageToFile(ScannerUse& use, const std::string& name);

    // x cut down to whole hundredths.
    static double Floor2(double x);

private:
    // The whole area as the region: paper size 0, or else the physical size
    // cut down to hundredths; traces when the scanner keeps another layout.
    static void SetFullScanRegion(ScannerLibrary& library);
    void SetRegion(ScannerLibrary& library) const;

    const JobSettings settings_;
    const Deliver deliver_;
    std::function<void()> acquiring_;
    // Previews and command mode's C_Acquire take no steps and never start it.
    std::unique_ptr<PagePipeline> pipeline_;
};

}  // namespace lq

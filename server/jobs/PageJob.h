#pragma once

#include <functional>
#include <string>

#include "JobSettings.h"
#include "ScannerLibrary.h"

namespace lq {

class ScannerUse;

// The device side of one job, the same for the session protocol, command
// mode's preview, eSCL and the web page: the scanner opened and set up from
// the job's settings, then its pages, each through the job's page steps.
// Every step takes a ScannerUse, so none runs without the scanner lease and
// the library's lock; the job itself holds neither, and an eSCL job may take
// its steps on different threads.
class PageJob {
public:
    explicit PageJob(JobSettings settings);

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

    // The next page, after the page steps; empty when none came (the
    // library's LastDeviceStatus and error text say why). A job whose pages
    // are each written once into a JPEG or PNG of their own, without
    // document steps, gets pages read a few rows at a time.
    ImageHandle NextPage(ScannerUse& use);
    // Whether the device holds a further page: never after a platen page; a
    // feeder is asked (which may start its next sheet).
    bool MorePages(ScannerUse& use);
    // Every page of the job: the platen's one, or all the feeder holds. each
    // sees every page and, when the device gave none, an empty handle; it
    // returns false to stop.
    void EachPage(ScannerUse& use, const std::function<bool(ImageHandle& page)>& each);
    // One page straight into a file named as the library takes it, without
    // page steps (a preview): AcquireToFile's result.
    int PageToFile(ScannerUse& use, const std::string& name);

    // x cut down to whole hundredths.
    static double Floor2(double x);

private:
    // The whole area as the region: paper size 0, or else the physical size
    // cut down to hundredths; traces when the scanner keeps another layout.
    static void SetFullScanRegion(ScannerLibrary& library);
    void SetRegion(ScannerLibrary& library) const;
    // The one place where every page of a job passes through the document
    // steps (straightening, recognition); none are built yet. Previews and
    // command mode's C_Acquire take no steps.
    void PageSteps(ScannerUse& use, ImageHandle& page);

    const JobSettings settings_;
    std::function<void()> acquiring_;
};

}  // namespace lq

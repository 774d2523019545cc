#include "server/jobs/PageJob.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "common/FloatText.h"
#include "common/Unitverosinfo.h"
#include "server/jobs/ScannerUse.h"

namespace lq {

namespace {

// One engine per core the server may run on (each engine runs on one
// thread), at most four: past that the engines' memory grows faster than the
// pages come.
PagePipeline::Limits StepLimits()
{
    int cores = static_cast<int>(std::thread::hardware_concurrency());
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = CPU_COUNT(&allowed);
    const int workers = std::clamp(cores, 1, 4);
    return {workers, workers};
}

}  // namespace

PageJob::PageJob(JobSettings settings, Deliver deliver) : settings_(std::move(settings)), deliver_(std::move(deliver))
{
}

PageJob::~PageJob() = default;

void PageJob::AddPage(ImageHandle page)
{
    if (!pipeline_) pipeline_ = std::make_unique<PagePipeline>(settings_.steps, StepLimits(), deliver_);
    pipeline_->Add(std::move(page));
}

bool PageJob::DeliverOldest()
{
    return pipeline_ && pipeline_->DeliverOldest();
}

void PageJob::FinishPages()
{
    if (pipeline_) pipeline_->Finish();
}

void PageJob::LastPageRead(ScannerUse& use)
{
    if (HasSteps()) use.Library().ReleaseScanner();
}

void PageJob::DropPages()
{
    pipeline_.reset();
}

bool PageJob::Open(ScannerUse& use)
{
    ScannerLibrary& library = use.Library();
    if (settings_.jpegQuality) library.SetJpegQuality(*settings_.jpegQuality);
    if (settings_.tiffCompression) library.SetTiffCompression(settings_.pixelType, *settings_.tiffCompression);
    return library.OpenScanner(ToAnsiText(settings_.scanner));
}

void PageJob::Configure(ScannerUse& use)
{
    ScannerLibrary& library = use.Library();
    library.ResetLayout();
    library.ResetRegion();
    switch (settings_.source) {
        case JobSettings::Source::AsOpened: library.SetMultiTransfer(true); break;
        case JobSettings::Source::Platen: library.SetFeeder(false); break;
        case JobSettings::Source::Feeder: library.PrepareFeeder(false); break;
        case JobSettings::Source::FeederDuplex: library.PrepareFeeder(true); break;
    }
    library.SetPixelType(settings_.pixelType);
    library.SetResolution(settings_.resolution);
    SetRegion(library);
}

bool PageJob::Start(ScannerUse& use)
{
    if (!Open(use)) return false;
    Configure(use);
    return true;
}

void PageJob::SetRegion(ScannerLibrary& library) const
{
    if (!settings_.region) {
        SetFullScanRegion(library);
        if (settings_.paperSize != 0) library.SetPaperSize(settings_.paperSize);
        return;
    }
    // Devices count whole pixels from the corners they are given, and an
    // edge seldom falls on one: the far corner gets a little less than half
    // a pixel more, so that the page has every pixel the region reckons with.
    const ScanRegion& r = *settings_.region;
    const double width = library.GetCapability(ScannerLibrary::ICAP_PHYSICALWIDTH);
    const double height = library.GetCapability(ScannerLibrary::ICAP_PHYSICALHEIGHT);
    const double slack = 0.4 / std::max(settings_.resolution, 1.0);
    library.SetRegion(std::min(r.left, width), std::min(r.top, height), std::min(r.right + slack, width),
                      std::min(r.bottom + slack, height));
}

ImageHandle PageJob::NextPage(ScannerUse& use)
{
    if (acquiring_) acquiring_();
    // A page that is only written into a file of its own, as it comes, is
    // never held whole: the job's memory stays at a few rows.
    const bool fewRows = settings_.pageUse == JobSettings::PageUse::OneImageFile && !settings_.steps.Any();
    ImageHandle page =
        use.Library().AcquireImage(fewRows ? ScannerLibrary::PageKeeping::FewRows : ScannerLibrary::PageKeeping::Whole);
    return page;
}

bool PageJob::MorePages(ScannerUse& use)
{
    return settings_.source != JobSettings::Source::Platen &&
           use.Library().GetLibraryState() == ScannerLibrary::kStatePagePending;
}

void PageJob::EachPage(ScannerUse& use, const std::function<bool(ImageHandle& page)>& each)
{
    for (;;) {
        ImageHandle page = NextPage(use);
        const bool got = static_cast<bool>(page);
        if (!each(page) || !got || !MorePages(use)) break;
    }
    LastPageRead(use);
}

ScannerLibrary::AcquireOutcome PageJob::PageToFile(ScannerUse& use, const std::string& name)
{
    if (acquiring_) acquiring_();
    return use.Library().AcquireToFile(name);
}

double PageJob::Floor2(double x)
{
    return std::floor(x * 100) * 0.01;
}

void PageJob::SetFullScanRegion(ScannerLibrary& library)
{
    if (library.SetPaperSize(0)) return;
    const double w = Floor2(library.GetCapability(ScannerLibrary::ICAP_PHYSICALWIDTH));
    const double h = Floor2(library.GetCapability(ScannerLibrary::ICAP_PHYSICALHEIGHT));
    library.SetRegion(0, 0, w, h);
    double l = 0, t = 0, r = 0, b = 0;
    library.GetLayout(l, t, r, b);
    if (Floor2(l) == 0 && Floor2(t) == 0 && Floor2(r) == Floor2(w) && Floor2(b) == Floor2(h)) return;
    library.TraceText(
        ToAnsiText("Can't set region:\t(0; 0; " + GeneralFloatText(w) + "; " + GeneralFloatText(h) + ")"));
}

}  // namespace lq

#include "server/scanner/ScannerLibrary.h"

#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include <malloc.h>

#include <leptonica/allheaders.h>

#include "common/PeerText.h"
#include "server/scanner/BlankPageMeter.h"
#include "server/scanner/DeviceDirectory.h"
#include "server/scanner/DeviceSettings.h"
#include "server/scanner/EncoderSettings.h"
#include "server/scanner/FileFolder.h"
#include "server/scanner/FileFormat.h"
#include "server/scanner/GifWriter.h"
#include "server/scanner/ImageCropper.h"
#include "server/scanner/ImageFileWriter.h"
#include "server/scanner/LengthUnits.h"
#include "server/scanner/MultipageFile.h"
#include "server/scanner/NumberText.h"
#include "server/scanner/PageSource.h"
#include "server/scanner/PaperSizes.h"
#include "server/scanner/PixelTypeConverter.h"
#include "server/scanner/SaneDevice.h"
#include "server/scanner/ScannerImage.h"
#include "server/scanner/TraceWriter.h"

namespace lq {

void ScannerImageDeleter::operator()(ScannerImage* image) const noexcept
{
    delete image;
}

// The parts of the library and the state between calls. Members are declared
// so that the trace outlives everything that writes to it and the device
// outlives its settings and its page source.
class ScannerLibrary::Impl {
public:
    TraceWriter trace;
    std::string applicationName;
    std::string error;
    DeviceDirectory directory;
    std::size_t cursor = 0;
    std::unique_ptr<SaneDevice> device;
    std::unique_ptr<DeviceSettings> settings;
    std::unique_ptr<PageSource> pages;
    // Each device's area at its first opening. Some backends keep the last
    // area set across openings, which must not become the next session's
    // default layout.
    std::map<std::string, ScanArea> defaultAreas;
    int units = 0;
    // The pixel type asked for; pages the device gives richer are made into
    // it in software. -1: none asked since the opening.
    int pixelType = -1;
    DeviceStatus lastStatus = DeviceStatus::Good;
    bool multiTransfer = false;
    int transferCount = -1;
    EncoderSettings encoder;
    FileFolder folder;
    std::uint64_t imageLimit = std::numeric_limits<std::uint64_t>::max();
    bool overLimit = false;
    ScannerLibrary::ScannerFilter accepts;
    ScannerLibrary::FeederObserver feederObserver;
    ImageFileWriter fileWriter{encoder, folder, trace};
    MultipageFile multipage{encoder, folder, trace};

    void Fail(const std::string& text)
    {
        error = text;
        trace.Line("Error: " + text);
    }

    bool RequireDevice(const char* operation)
    {
        if (device) return true;
        Fail(std::string(operation) + ": no scanner is open");
        return false;
    }

    // A page whose lines are still coming is read to its end before anything
    // else reaches the device: backends answer nothing else in the middle of
    // a frame, and cutting one short can stall them.
    void Settle()
    {
        if (pages) pages->Settle();
    }

    // SANE devices take no settings in the middle of a scan cycle; a pending
    // page is dropped first.
    void BeforeChange()
    {
        Settle();
        if (pages && (pages->Pending() || pages->Enabled())) pages->Stop();
    }

    TransferRules Rules() const
    {
        TransferRules rules;
        rules.feeder = settings && settings->FeederSelected();
        rules.multiTransfer = multiTransfer;
        rules.transferCount = transferCount;
        return rules;
    }

    double Dpi() const { return settings ? settings->Resolution() : 0.0; }

    // Whether the filter lets this device be opened; a refusal is the
    // operation's failure.
    bool Accepted(const std::string& deviceName, const std::string& asked)
    {
        if (!accepts || accepts(directory.ListedNameOf(deviceName), deviceName)) return true;
        Fail("The scanner " + PeerText(asked) + " is disabled");
        return false;
    }

    bool Open(const std::string& deviceName, const std::string& asked)
    {
        if (device) {
            trace.Line("Closing " + device->Name() + " before opening " + deviceName);
            Close();
        }
        DeviceStatus status = DeviceStatus::Good;
        std::unique_ptr<SaneDevice> opened = SaneDevice::Open(deviceName, status);
        if (!opened) {
            Fail("Opening the scanner " + PeerText(asked) + " failed: " + DeviceStatusText(status));
            return false;
        }
        // The device counts as open only with all its parts; should one of
        // them fail, the device is closed again on the way out.
        auto openedSettings = std::make_unique<DeviceSettings>(*opened, trace);
        const auto [known, first] = defaultAreas.try_emplace(deviceName, openedSettings->DefaultArea());
        if (!first) openedSettings->SetDefaultArea(known->second);
        auto openedPages = std::make_unique<PageSource>(*opened, trace);
        device = std::move(opened);
        settings = std::move(openedSettings);
        pages = std::move(openedPages);
        units = 0;
        pixelType = -1;
        multiTransfer = false;
        transferCount = -1;
        trace.Line("Opened scanner " + PeerText(asked) + (asked == deviceName ? "" : " (" + deviceName + ")"));
        return true;
    }

    bool Close()
    {
        if (!device) return false;
        Settle();
        const std::string name = device->Name();
        pages.reset();
        // The feeder's state as a job leaves it, so that nobody need open
        // the device again just to look.
        if (feederObserver) {
            if (const auto loaded = settings->DocumentSensor()) {
                trace.Line(std::string("Feeder sensor: ") + (*loaded ? "paper" : "empty"));
                feederObserver(directory.ListedNameOf(name), *loaded);
            }
        }
        settings.reset();
        device.reset();
        trace.Line("Closed scanner " + name);
        // A job ends here: what its pages used and the allocator kept for
        // later goes back to the system, so that an idle server stays small.
        malloc_trim(0);
        return true;
    }

    bool SetArea(const ScanArea& area, bool covering = false)
    {
        std::string failure;
        BeforeChange();
        if (settings->SetArea(area, failure, covering)) return true;
        Fail(failure);
        return false;
    }

    // The one wrapper of every operation. An operation that can fail first
    // clears the error of the one before; one on the device fails, named,
    // when none is open; whatever the body throws becomes the failure.
    enum class Clears { Error, Nothing };
    template <typename Result, typename Body>
    Result Guard(Clears clears, const char* deviceOperation, Result fallback, Body&& body) noexcept
    {
        try {
            if (clears == Clears::Error) {
                error.clear();
                overLimit = false;
            }
            if (deviceOperation == nullptr || RequireDevice(deviceOperation)) return body();
        } catch (const std::exception& e) {
            Fail(std::string("Internal failure: ") + e.what());
        } catch (...) {
            Fail("Internal failure");
        }
        return fallback;
    }

    template <typename Result, typename Body>
    Result Run(Result fallback, Body&& body) noexcept
    {
        return Guard(Clears::Error, nullptr, std::move(fallback), std::forward<Body>(body));
    }

    template <typename Result, typename Body>
    Result RunOnDevice(const char* operation, Result fallback, Body&& body) noexcept
    {
        return Guard(Clears::Error, operation, std::move(fallback), std::forward<Body>(body));
    }

    // Reads and trace lines leave the last operation's error as it is.
    template <typename Result, typename Body>
    Result Query(Result fallback, Body&& body) noexcept
    {
        return Guard(Clears::Nothing, nullptr, std::move(fallback), std::forward<Body>(body));
    }

    // Makes a page the device gave richer than asked into the pixel type
    // asked, once it has come whole; false (the failure held) when it failed
    // on the way or memory ran out.
    bool Convert(PageResult& page)
    {
        if (page.rest) {
            page.rest->ReadAll();
            if (page.rest->Failed()) {
                lastStatus = page.rest->Status();
                Fail(page.rest->Failure());
                return false;
            }
        }
        std::string how;
        PixPtr converted = PixelTypeConverter::Convert(page.pix.get(), pixelType, how);
        if (!converted) {
            lastStatus = DeviceStatus::NoMemory;
            Fail("Not enough memory to convert the page to pixel type " + std::to_string(pixelType));
            return false;
        }
        trace.Line("Page made in software: " + how);
        page.rest.reset();
        pages->Pool()->GiveImage(std::exchange(page.pix, std::move(converted)));
        return true;
    }

    // SetRegion and SetCoveringRegion.
    void SetRegion(const char* operation, double left, double top, double right, double bottom, bool covering);

    // Runs a setting of the open device that reports through `failure`.
    template <typename Body>
    void Setting(const char* operation, Body&& body) noexcept
    {
        RunOnDevice(operation, 0, [&] {
            std::string failure;
            BeforeChange();
            if (!body(failure)) Fail(failure);
            return 0;
        });
    }
};

ScannerLibrary::ScannerLibrary() : impl_(std::make_unique<Impl>()) {}

ScannerLibrary::~ScannerLibrary() = default;

// --- Trace ----------------------------------------------------------------

void ScannerLibrary::SetTraceFile(const std::string& path)
{
    impl_->Query(0, [&] {
        impl_->trace.SetFile(path);
        return 0;
    });
}

void ScannerLibrary::SetTracing(bool on)
{
    impl_->Query(0, [&] {
        impl_->trace.SetEnabled(on);
        if (on)
            impl_->trace.Line("Tracing on" +
                              (impl_->applicationName.empty() ? std::string() : " for " + impl_->applicationName));
        return 0;
    });
}

void ScannerLibrary::SetTraceSizeLimit(std::uint64_t bytes)
{
    impl_->trace.SetSizeLimit(bytes);
}

void ScannerLibrary::TraceText(const std::string& text)
{
    impl_->Query(0, [&] {
        impl_->trace.Line(text);
        return 0;
    });
}

void ScannerLibrary::SetApplicationName(const std::string& name)
{
    impl_->Query(0, [&] {
        impl_->applicationName = name;
        impl_->trace.Line("Application: " + name);
        return 0;
    });
}

void ScannerLibrary::SetSessionOptions(int first, int second, int third)
{
    impl_->Query(0, [&] {
        impl_->trace.Line("Session options: " + std::to_string(first) + ", " + std::to_string(second) + ", " +
                          std::to_string(third));
        return 0;
    });
}

// --- Devices --------------------------------------------------------------

bool ScannerLibrary::BeginScannerEnumeration()
{
    return impl_->Run(false, [&] {
        impl_->Settle();
        impl_->cursor = 0;
        std::string failure;
        if (!impl_->directory.Refresh(failure)) {
            impl_->Fail(failure);
            return false;
        }
        impl_->trace.Line("Scanners listed: " + std::to_string(impl_->directory.ListedNames().size()));
        return true;
    });
}

bool ScannerLibrary::NextScannerName(std::string& name)
{
    return impl_->Query(false, [&] {
        const auto& names = impl_->directory.ListedNames();
        if (impl_->cursor >= names.size()) return false;
        name = names[impl_->cursor++];
        return true;
    });
}

bool ScannerLibrary::HasLibraryError() const
{
    return !impl_->error.empty();
}

std::string ScannerLibrary::LibraryErrorText() const
{
    return impl_->error;
}

void ScannerLibrary::SetDeviceFilter(std::function<bool(const SaneDeviceInfo&)> hidden)
{
    impl_->Run(0, [&] {
        impl_->directory.SetFilter(std::move(hidden));
        return 0;
    });
}

bool ScannerLibrary::GetScannerFacts(ScannerFacts& facts)
{
    return impl_->RunOnDevice("GetScannerFacts", false, [&] {
        impl_->Settle();
        facts = ScannerFacts{};
        facts.deviceName = impl_->device->Name();
        if (const SaneDeviceInfo* info = impl_->directory.Info(facts.deviceName)) {
            facts.vendor = info->vendor;
            facts.model = info->model;
        }
        impl_->settings->Sources(facts.flatbed, facts.feeder, facts.duplex);
        facts.feederSensor = facts.feeder && impl_->settings->DocumentSensor().has_value();
        ScanArea physical;
        if (impl_->settings->ScanSize(physical)) {
            facts.widthInches = LengthUnits::FromMillimetres(physical.right - physical.left, 0, 0.0);
            facts.heightInches = LengthUnits::FromMillimetres(physical.bottom - physical.top, 0, 0.0);
        }
        facts.resolutions = impl_->settings->Resolutions();
        return true;
    });
}

void ScannerLibrary::SetFeederObserver(FeederObserver observer)
{
    impl_->feederObserver = std::move(observer);
}

void ScannerLibrary::SetScannerFilter(ScannerFilter accepts)
{
    impl_->accepts = std::move(accepts);
}

bool ScannerLibrary::OpenDefaultScanner()
{
    return impl_->Run(false, [&] {
        impl_->Settle();
        const char* configured = std::getenv("SANE_DEFAULT_DEVICE");
        const bool hasConfigured = configured != nullptr && *configured != '\0';
        if (hasConfigured && !impl_->accepts) return impl_->Open(configured, configured);
        // The filter judges a device by its listed name: the listing comes first.
        std::string failure;
        if (!impl_->directory.Listed() && !impl_->directory.Refresh(failure) && !hasConfigured) {
            impl_->Fail(failure);
            return false;
        }
        if (hasConfigured && impl_->Accepted(configured, configured)) return impl_->Open(configured, configured);
        const std::vector<std::string> devices = impl_->directory.DeviceNames();
        if (devices.empty()) {
            impl_->Fail("No scanner was found");
            return false;
        }
        for (const std::string& device : devices) {
            if (impl_->Accepted(device, device)) return impl_->Open(device, device);
        }
        impl_->Fail("Every scanner is disabled");
        return false;
    });
}

bool ScannerLibrary::OpenScanner(const std::string& name)
{
    return impl_->Run(false, [&] {
        impl_->Settle();
        // Only names SANE itself lists are opened: a name from the network
        // never reaches a backend that might read it as a path.
        std::string deviceName = impl_->directory.Find(name);
        if (deviceName.empty() && !name.empty()) {
            std::string failure;
            if (!impl_->directory.Refresh(failure)) {
                impl_->Fail(failure);
                return false;
            }
            deviceName = impl_->directory.Find(name);
        }
        if (deviceName.empty()) {
            impl_->Fail("Unknown scanner: " + PeerText(name));
            return false;
        }
        return impl_->Accepted(deviceName, name) && impl_->Open(deviceName, name);
    });
}

void ScannerLibrary::DisableScanner()
{
    impl_->Run(0, [&] {
        impl_->Settle();
        if (impl_->pages) {
            impl_->pages->Stop();
            impl_->trace.Line("Scanner disabled");
        }
        return 0;
    });
}

bool ScannerLibrary::CloseScanner()
{
    return impl_->Run(false, [&] { return impl_->Close(); });
}

void ScannerLibrary::ReleaseScanner()
{
    DisableScanner();
    CloseScanner();
}

ScannerLibrary::LibraryState ScannerLibrary::GetLibraryState()
{
    return impl_->Query(kStateNoDevice, [&]() -> LibraryState {
        if (!impl_->device) return kStateNoDevice;
        impl_->Settle();
        if (impl_->pages->Pending()) return kStatePagePending;
        if (!impl_->pages->Enabled()) return kStateDeviceOpen;
        return impl_->pages->LookAhead(impl_->Rules()) ? kStatePagePending : kStateReady;
    });
}

// --- Settings -------------------------------------------------------------

int ScannerLibrary::GetUnits() const
{
    return impl_->units;
}

void ScannerLibrary::SetUnits(int units)
{
    impl_->Run(0, [&] {
        if (!LengthUnits::Known(units)) {
            impl_->Fail("Unit code " + std::to_string(units) + " is not supported");
            return 0;
        }
        impl_->units = units;
        impl_->trace.Line("Units: " + std::to_string(units));
        return 0;
    });
}

void ScannerLibrary::SetFeeder(bool on)
{
    impl_->Setting("SetFeeder", [&](std::string& failure) { return impl_->settings->SetFeeder(on, failure); });
}

void ScannerLibrary::SetMultiTransfer(bool on)
{
    impl_->Run(0, [&] {
        impl_->multiTransfer = on;
        impl_->trace.Line(std::string("Multiple transfers ") + (on ? "on" : "off"));
        return 0;
    });
}

void ScannerLibrary::SetDuplex(bool on)
{
    impl_->Setting("SetDuplex", [&](std::string& failure) { return impl_->settings->SetDuplex(on, failure); });
}

void ScannerLibrary::SetPixelType(int pixelType)
{
    impl_->Setting("SetPixelType", [&](std::string& failure) {
        // Whatever mode the device ends in, its pages are given as asked.
        if (pixelType >= 0 && pixelType <= 2) impl_->pixelType = pixelType;
        return impl_->settings->SetPixelType(pixelType, failure);
    });
}

void ScannerLibrary::SetTransferCount(int count)
{
    impl_->Run(0, [&] {
        if (count == 0 || count < -1) {
            impl_->Fail("Transfer count " + std::to_string(count) + " is not valid");
            return 0;
        }
        impl_->transferCount = count;
        impl_->trace.Line("Transfer count: " + std::to_string(count));
        return 0;
    });
}

void ScannerLibrary::SetAutoScan(bool on)
{
    // SANE devices feed the next page when it is started; nothing to set.
    impl_->Run(0, [&] {
        impl_->trace.Line(std::string("Automatic scanning ") + (on ? "on" : "off"));
        return 0;
    });
}

bool ScannerLibrary::SetPaperSize(int code)
{
    return impl_->RunOnDevice("SetPaperSize", false, [&] {
        impl_->Settle();
        ScanArea physical;
        if (!impl_->settings->PhysicalArea(physical)) {
            // A device without a settable area always scans all of it.
            if (code == 0) {
                impl_->trace.Line("Paper size 0: the scanner's area is fixed");
                return true;
            }
            impl_->Fail("The scanner has no scan area to set");
            return false;
        }
        if (code == 0) {
            impl_->trace.Line("Paper size 0: the whole area");
            impl_->SetArea(physical);
            return true;
        }
        double width = 0.0;
        double height = 0.0;
        if (!PaperSizes::Find(code, width, height)) {
            impl_->Fail("Paper size " + std::to_string(code) + " is not supported");
            return false;
        }
        constexpr double kTolerance = 0.01;
        if (width > physical.right - physical.left + kTolerance ||
            height > physical.bottom - physical.top + kTolerance) {
            impl_->Fail("Paper size " + std::to_string(code) + " (" + NumberText::General(width) + " x " +
                        NumberText::General(height) + " mm) does not fit the scanner's area");
            return false;
        }
        impl_->trace.Line("Paper size " + std::to_string(code) + ": " + NumberText::General(width) + " x " +
                          NumberText::General(height) + " mm");
        return impl_->SetArea({physical.left, physical.top, physical.left + width, physical.top + height});
    });
}

void ScannerLibrary::SetResolution(double dpi)
{
    impl_->Setting("SetResolution", [&](std::string& failure) { return impl_->settings->SetResolution(dpi, failure); });
}

double ScannerLibrary::GetResolution()
{
    return impl_->Query(0.0, [&] {
        impl_->Settle();
        return impl_->Dpi();
    });
}

void ScannerLibrary::SetContrast(double value)
{
    impl_->Setting("SetContrast", [&](std::string& failure) { return impl_->settings->SetContrast(value, failure); });
}

void ScannerLibrary::SetBrightness(double value)
{
    impl_->Setting("SetBrightness",
                   [&](std::string& failure) { return impl_->settings->SetBrightness(value, failure); });
}

void ScannerLibrary::SetRegion(double left, double top, double right, double bottom)
{
    impl_->SetRegion("SetRegion", left, top, right, bottom, false);
}

void ScannerLibrary::SetCoveringRegion(double left, double top, double right, double bottom)
{
    impl_->SetRegion("SetCoveringRegion", left, top, right, bottom, true);
}

void ScannerLibrary::Impl::SetRegion(const char* operation, double left, double top, double right, double bottom,
                                     bool covering)
{
    RunOnDevice(operation, 0, [&] {
        Settle();
        // Lengths come from the network as they are; what is no number
        // leaves the device's own area.
        if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom)) {
            Fail("Region (" + NumberText::General(left) + ", " + NumberText::General(top) + ", " +
                 NumberText::General(right) + ", " + NumberText::General(bottom) + ") is not valid");
            return 0;
        }
        const double dpi = Dpi();
        SetArea({LengthUnits::ToMillimetres(left, units, dpi), LengthUnits::ToMillimetres(top, units, dpi),
                 LengthUnits::ToMillimetres(right, units, dpi), LengthUnits::ToMillimetres(bottom, units, dpi)},
                covering);
        return 0;
    });
}

namespace {

void ToUnits(const ScanArea& area, int units, double dpi, double& left, double& top, double& right, double& bottom)
{
    left = LengthUnits::FromMillimetres(area.left, units, dpi);
    top = LengthUnits::FromMillimetres(area.top, units, dpi);
    right = LengthUnits::FromMillimetres(area.right, units, dpi);
    bottom = LengthUnits::FromMillimetres(area.bottom, units, dpi);
}

}  // namespace

void ScannerLibrary::GetLayout(double& left, double& top, double& right, double& bottom)
{
    impl_->Query(0, [&] {
        impl_->Settle();
        const ScanArea area = impl_->settings ? impl_->settings->Area() : ScanArea{};
        ToUnits(area, impl_->units, impl_->Dpi(), left, top, right, bottom);
        return 0;
    });
}

void ScannerLibrary::GetDefaultLayout(double& left, double& top, double& right, double& bottom)
{
    impl_->Query(0, [&] {
        impl_->Settle();
        const ScanArea area = impl_->settings ? impl_->settings->DefaultArea() : ScanArea{};
        ToUnits(area, impl_->units, impl_->Dpi(), left, top, right, bottom);
        return 0;
    });
}

void ScannerLibrary::ResetLayout()
{
    impl_->RunOnDevice("ResetLayout", 0, [&] {
        if (impl_->SetArea(impl_->settings->DefaultArea())) impl_->trace.Line("Layout reset to the scanner's default");
        return 0;
    });
}

void ScannerLibrary::ResetRegion()
{
    impl_->RunOnDevice("ResetRegion", 0, [&] {
        if (impl_->SetArea(impl_->settings->DefaultArea())) impl_->trace.Line("Region reset to the scanner's default");
        return 0;
    });
}

double ScannerLibrary::GetCapability(Capability code)
{
    return impl_->Query(0.0, [&] {
        impl_->Settle();
        ScanArea physical;
        if (!impl_->settings || !impl_->settings->ScanSize(physical)) return 0.0;
        double mm = 0.0;
        if (code == ICAP_PHYSICALWIDTH)
            mm = physical.right - physical.left;
        else if (code == ICAP_PHYSICALHEIGHT)
            mm = physical.bottom - physical.top;
        else
            impl_->trace.Line("Capability " + std::to_string(code) + " is not supported");
        return LengthUnits::FromMillimetres(mm, impl_->units, impl_->Dpi());
    });
}

bool ScannerLibrary::IsFeederLoaded()
{
    return impl_->Query(false, [&] {
        if (!impl_->device) return false;
        impl_->Settle();
        if (const auto sensor = impl_->settings->DocumentSensor()) return *sensor;
        return !impl_->pages->EmptyFeeder();
    });
}

void ScannerLibrary::PrepareFeeder(bool duplex)
{
    // Each step clears the error of the one before; the first failure is
    // the one to report.
    std::string first;
    const auto step = [&](auto&& setting) {
        setting();
        if (first.empty()) first = impl_->error;
    };
    step([&] { SetMultiTransfer(true); });
    step([&] { SetTransferCount(-1); });
    step([&] { SetFeeder(true); });
    step([&] { SetAutoScan(true); });
    step([&] { SetDuplex(duplex); });
    impl_->error = first;
    TraceText("Feeder prepared" + std::string(duplex ? " for both sides" : ""));
}

void ScannerLibrary::SetJpegQuality(int quality)
{
    impl_->Run(0, [&] {
        impl_->encoder.SetJpegQuality(quality);
        impl_->trace.Line("JPEG quality " + std::to_string(quality) + ": using " +
                          std::to_string(impl_->encoder.JpegQuality()));
        return 0;
    });
}

void ScannerLibrary::SetFileSizeLimit(std::uint64_t bytes)
{
    impl_->Run(0, [&] {
        impl_->encoder.SetFileSizeLimit(bytes);
        impl_->trace.Line("Multipage files are kept to " + std::to_string(bytes) + " bytes");
        return 0;
    });
}

void ScannerLibrary::SetImageSizeLimit(std::uint64_t bytes)
{
    impl_->Run(0, [&] {
        impl_->imageLimit = bytes;
        impl_->trace.Line("Pages are kept to " + std::to_string(bytes) + " bytes");
        return 0;
    });
}

bool ScannerLibrary::ImageOverLimit() const
{
    return impl_->overLimit;
}

void ScannerLibrary::SetFileFolder(int folder)
{
    impl_->Run(0, [&] {
        impl_->folder.Use(folder);
        return 0;
    });
}

void ScannerLibrary::SetTiffCompression(int pixelType, int compression)
{
    impl_->Run(0, [&] {
        std::string failure;
        if (!impl_->encoder.SetTiffCompression(pixelType, compression, failure)) {
            impl_->Fail(failure);
            return 0;
        }
        impl_->trace.Line("TIFF compression for pixel type " + std::to_string(pixelType) + ": " +
                          std::to_string(compression));
        return 0;
    });
}

// --- Images ---------------------------------------------------------------

ImageHandle ScannerLibrary::AcquireImage()
{
    return AcquireImage(PageKeeping::Whole);
}

ImageHandle ScannerLibrary::AcquireImage(PageKeeping keeping)
{
    return impl_->RunOnDevice("AcquireImage", ImageHandle(), [&] {
        impl_->Settle();
        const int dpi = static_cast<int>(std::lround(impl_->Dpi()));
        PageResult page = impl_->pages->Next(impl_->Rules(), dpi, impl_->imageLimit, keeping == PageKeeping::FewRows);
        if (page.window) {
            impl_->lastStatus = DeviceStatus::Good;
            // Rows the device gave richer than asked are made into the
            // pixel type asked, a band at a time.
            if (PixelTypeConverter::Needed(page.window->Depth(), impl_->pixelType)) {
                std::string how;
                page.window->ConvertTo(impl_->pixelType, how);
                impl_->trace.Line("Page made in software: " + how);
            }
            const int width = page.window->Width();
            const int depth = page.window->Depth();
            return ImageHandle(new ScannerImage(std::move(page.window), width, depth, dpi));
        }
        if (!page.pix) {
            impl_->lastStatus = page.status == DeviceStatus::Good ? DeviceStatus::Other : page.status;
            impl_->Fail(page.failure.empty() ? "Scanning failed" : page.failure);
            impl_->overLimit = page.overLimit;
            return ImageHandle();
        }
        if (PixelTypeConverter::Needed(pixGetDepth(page.pix.get()), impl_->pixelType) && !impl_->Convert(page))
            return ImageHandle();
        impl_->lastStatus = DeviceStatus::Good;
        // A page still coming is handed out at once; its rows are read as
        // they are used, so that saving it overlaps the scan. Its memory
        // serves the next page of the job.
        ImageHandle image(new ScannerImage(std::move(page.pix), std::move(page.rest)));
        image->ReturnTo(impl_->pages->Pool());
        return image;
    });
}

DeviceStatus ScannerLibrary::LastDeviceStatus() const
{
    return impl_->lastStatus;
}

bool ScannerLibrary::StreamImage(const ScannerImage& image, const std::string& extension, const ByteSink& sink,
                                 const PageText* text)
{
    return impl_->Run(false, [&] {
        std::string failure;
        if (impl_->fileWriter.WriteStream(image, extension, sink, failure, text)) return true;
        // A page that failed while it streamed tells why, as one that failed
        // before it was handed out does.
        if (image.Failed()) impl_->lastStatus = image.FailureStatus();
        impl_->Fail(failure);
        return false;
    });
}

ScannerLibrary::AcquireOutcome ScannerLibrary::AcquireToFile(const std::string& path)
{
    return impl_->Run(AcquireOutcome::NotWritten, [&] {
        if (FileFormat::FromPath(path) == FileFormat::Unknown) {
            impl_->Fail("No image format is known for the file name " + path);
            return AcquireOutcome::NotWritten;
        }
        ImageHandle image = AcquireImage();
        if (!image) return AcquireOutcome::NoPage;
        if (WriteImage(*image, path)) return AcquireOutcome::Written;
        // A page that failed while it came is no page.
        return image->Failed() ? AcquireOutcome::NoPage : AcquireOutcome::NotWritten;
    });
}

bool ScannerLibrary::SaveImage(const ScannerImage& image, const std::string& path, const PageText* text)
{
    return impl_->Run(false, [&] {
        if (FileFormat::FromPath(path) == FileFormat::Gif && GifWriter::WorkingBytes(image) > impl_->imageLimit) {
            const auto megabytes = [](std::uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20); };
            impl_->Fail("A GIF of this page would need " + megabytes(GifWriter::WorkingBytes(image)) +
                        " MB beside it, more than the limit of " + megabytes(impl_->imageLimit) + " MB");
            impl_->overLimit = true;
            return false;
        }
        std::string failure;
        if (impl_->fileWriter.Write(image, path, failure, text)) return true;
        impl_->Fail(failure);
        return false;
    });
}

bool ScannerLibrary::WriteImage(const ScannerImage& image, const std::string& path)
{
    return SaveImage(image, path);
}

void ScannerLibrary::FreeImage(ImageHandle& image)
{
    image.reset();
}

void ScannerLibrary::SetImageResolution(ScannerImage& image, double x, double y)
{
    impl_->Run(0, [&] {
        if (!(x >= 1.0 && y >= 1.0 && x <= 1e6 && y <= 1e6)) {
            impl_->Fail("Image resolution " + NumberText::General(x) + " x " + NumberText::General(y) +
                        " is not valid");
            return 0;
        }
        image.SetResolution(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
        return 0;
    });
}

ImageHandle ScannerLibrary::CropImage(const ScannerImage& image, int left, int top, int width, int height)
{
    return impl_->Run(ImageHandle(), [&] {
        if (!image.Whole()) {
            impl_->Fail(std::string("Cropping failed: ") + ImageFileWriter::kNotWhole);
            return ImageHandle();
        }
        if (!image.Complete()) {
            impl_->Fail("Cropping failed: " + image.Failure());
            return ImageHandle();
        }
        PixPtr pix = ImageCropper::Crop(image, left, top, width, height);
        if (!pix) {
            impl_->Fail("Cropping (" + std::to_string(left) + ", " + std::to_string(top) + ", " +
                        std::to_string(width) + " x " + std::to_string(height) + ") from a page of " +
                        std::to_string(image.Width()) + " x " + std::to_string(image.Height()) + " failed");
            return ImageHandle();
        }
        ImageHandle cropped(new ScannerImage(std::move(pix)));
        impl_->trace.Line("Cropped to " + std::to_string(cropped->Width()) + " x " + std::to_string(cropped->Height()) +
                          " pixels");
        return cropped;
    });
}

bool ScannerLibrary::BeginMultipageFile(const std::string& path)
{
    return impl_->Run(false, [&] {
        std::string failure;
        if (impl_->multipage.Begin(path, failure)) return true;
        impl_->Fail(failure);
        return false;
    });
}

bool ScannerLibrary::AppendPage(const ScannerImage& image, const PageText* text)
{
    return impl_->Run(false, [&] {
        std::string failure;
        if (impl_->multipage.Append(image, failure, text)) return true;
        impl_->Fail(failure);
        return false;
    });
}

bool ScannerLibrary::EndMultipageFile()
{
    return impl_->Run(false, [&] {
        std::string failure;
        if (impl_->multipage.End(failure)) return true;
        impl_->Fail(failure);
        return false;
    });
}

bool ScannerLibrary::IsBlankPage(const ScannerImage& image, double threshold)
{
    return impl_->Run(false, [&] {
        if (!image.Whole()) {
            impl_->Fail(std::string("The blank page check failed: ") + ImageFileWriter::kNotWhole);
            return false;
        }
        if (!image.Complete()) {
            impl_->Fail("The blank page check failed: " + image.Failure());
            return false;
        }
        const double dark = BlankPageMeter::DarkFraction(image);
        const bool blank = dark <= threshold;
        impl_->trace.Line("Blank page check: dark fraction " + NumberText::Fixed(dark, 5) + ", threshold " +
                          NumberText::General(threshold) + (blank ? ": blank" : ": not blank"));
        return blank;
    });
}

int ScannerLibrary::ImageWidth(const ScannerImage& image)
{
    return image.Width();
}

int ScannerLibrary::ImageHeight(const ScannerImage& image)
{
    return image.Height();
}

int ScannerLibrary::ImageDepth(const ScannerImage& image)
{
    return image.Depth();
}

int ScannerLibrary::ImageXResolution(const ScannerImage& image)
{
    return image.XResolution();
}

int ScannerLibrary::ImageYResolution(const ScannerImage& image)
{
    return image.YResolution();
}

}  // namespace lq

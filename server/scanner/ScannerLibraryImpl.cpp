/*
 * Keeps the library's session state between calls: one open device with its settings and page
 * source, the default area each device first reported, and the per-session choices of units, pixel
 * type and transfers. Open builds the settings and page source over the new device before taking
 * ownership of any of them, so the three members change together. Close first finishes any
 * half-read frame and then releases them in reverse order. Failures go through Fail, which holds
 * the text for the caller and also writes it to the trace.
 */
#include "server/scanner/ScannerLibraryImpl.h"

#include <cmath>

#include <malloc.h>

#include "common/PeerText.h"
#include "server/device/DeviceStatusText.h"
#include "server/imagefiles/NumberText.h"
#include "server/imagefiles/PixelTypeConverter.h"
#include "server/scanner/LengthUnits.h"

namespace lq {

void ScannerLibrary::Impl::Fail(const std::string& text)
{
    // The text stays until the next operation that clears errors; a second Fail in the same
    // operation replaces the first.
    error = text;
    trace.Line("Error: " + text);
}

bool ScannerLibrary::Impl::RequireDevice(const char* operation)
{
    if (device) return true;
    Fail(std::string(operation) + ": no scanner is open");
    return false;
}

void ScannerLibrary::Impl::Settle()
{
    if (pages) pages->Settle();
}

void ScannerLibrary::Impl::BeforeChange()
{
    // Settling first reads out a frame in progress, so Stop never cuts one short.
    Settle();
    if (pages && (pages->Pending() || pages->Enabled())) pages->Stop();
}

TransferRules ScannerLibrary::Impl::Rules() const
{
    TransferRules rules;
    rules.feeder = settings && settings->FeederSelected();
    rules.multiTransfer = multiTransfer;
    rules.transferCount = transferCount;
    return rules;
}

bool ScannerLibrary::Impl::Accepted(const std::string& deviceName, const std::string& asked)
{
    // With no filter set, every device is accepted; the filter sees both the directory's listed
    // name and the backend's device name.
    if (!accepts || accepts(directory.ListedNameOf(deviceName), deviceName)) return true;
    Fail("The scanner " + PeerText(asked) + " is disabled");
    return false;
}

bool ScannerLibrary::Impl::Open(const std::string& deviceName, const std::string& asked)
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
    // The first opening records what the device reports as its default area. Later openings put
    // that recorded area back, so an area a backend kept from the last session does not become the
    // default.
    const auto [known, first] = defaultAreas.try_emplace(deviceName, openedSettings->DefaultArea());
    if (!first) openedSettings->SetDefaultArea(known->second);
    auto openedPages = std::make_unique<PageSource>(*opened, trace);
    // The settings and page source refer to the device object, not to the pointer, so moving the
    // unique_ptr leaves those references valid.
    device = std::move(opened);
    settings = std::move(openedSettings);
    pages = std::move(openedPages);
    // Units, pixel type and transfer choices start over with every opening, even when the same
    // device is opened again.
    units = 0;
    pixelType = -1;
    multiTransfer = false;
    transferCount = -1;
    trace.Line("Opened scanner " + PeerText(asked) + (asked == deviceName ? "" : " (" + deviceName + ")"));
    return true;
}

bool ScannerLibrary::Impl::Close()
{
    if (!device) return false;
    Settle();
    const std::string name = device->Name();
    // The page source goes before the settings, and the settings before the device they read from.
    pages.reset();
    // The feeder's state as a job leaves it, so that nobody need open
    // the device again just to look.
    if (feederObserver) {
        // The observer is told only when the device has a document sensor that gives a value.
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

bool ScannerLibrary::Impl::SetArea(const ScanArea& area, bool covering)
{
    std::string failure;
    BeforeChange();
    if (settings->SetArea(area, failure, covering)) return true;
    Fail(failure);
    return false;
}

bool ScannerLibrary::Impl::Convert(PageResult& page)
{
    if (page.rest) {
        // The rest of the frame must be in memory before converting; a read failure keeps the
        // device's status in lastStatus for the caller.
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
    // The unconverted image goes back to the page pool for reuse, and the converted one takes its
    // place in the page.
    pages->Pool()->GiveImage(std::exchange(page.pix, std::move(converted)));
    return true;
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
        // Lengths are converted with the resolution in effect now, so in units that depend on it,
        // a region set before a resolution change covers a different area.
        const double dpi = Dpi();
        SetArea({LengthUnits::ToMillimetres(left, units, dpi), LengthUnits::ToMillimetres(top, units, dpi),
                 LengthUnits::ToMillimetres(right, units, dpi), LengthUnits::ToMillimetres(bottom, units, dpi)},
                covering);
        return 0;
    });
}

}  // namespace lq

/*
 * Carries out the trace and device operations of ScannerLibrary on the state kept in Impl. Each
 * body is a lambda handed to Query, Run or RunOnDevice together with a value of its result type,
 * and most device operations begin with Settle. Listing fills the directory, and NextScannerName
 * walks it with a cursor. Opening turns a name into a device name through the directory, checks it
 * against the filter, and then lets Impl open it. GetLibraryState works out the TWAIN state from
 * the open device and its page source.
 */
#include "server/scanner/ScannerLibrary.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "common/PeerText.h"
#include "server/imagefiles/ScannerImage.h"
#include "server/scanner/LengthUnits.h"
#include "server/scanner/ScannerLibraryImpl.h"

// The library's settings are in ScannerLibrarySettings.cpp, its images and
// files in ScannerLibraryImages.cpp, the state they share in
// ScannerLibraryImpl.

namespace lq {

// Defined here, where ScannerImage is a complete type, so that ImageHandle can be declared over an
// opaque type in the header.
void ScannerImageDeleter::operator()(ScannerImage* image) const noexcept
{
    delete image;
}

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
        // The line names the application only once one has been set, for example "Tracing on for
        // X".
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
        // The three values are only traced; nothing keeps them.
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
        // Resetting the cursor makes NextScannerName start again from the first listed name.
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
        // Past the end, name is left untouched and every further call is false until
        // BeginScannerEnumeration resets the cursor.
        if (impl_->cursor >= names.size()) return false;
        name = names[impl_->cursor++];
        return true;
    });
}

bool ScannerLibrary::HasLibraryError() const
{
    // The error is kept as text, so an empty text counts as no error.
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
        // Starting from a fresh ScannerFacts keeps values from an earlier device out of fields
        // this query leaves unset.
        facts = ScannerFacts{};
        facts.deviceName = impl_->device->Name();
        if (const SaneDeviceInfo* info = impl_->directory.Info(facts.deviceName)) {
            facts.vendor = info->vendor;
            facts.model = info->model;
        }
        impl_->settings->Sources(facts.flatbed, facts.feeder, facts.duplex);
        // A sensor counts only on a device that has a feeder.
        facts.feederSensor = facts.feeder && impl_->settings->DocumentSensor().has_value();
        ScanArea physical;
        if (impl_->settings->ScanSize(physical)) {
            // The width in millimetres becomes inches (215.9 mm gives 8.5). When ScanSize fails,
            // both sizes stay 0.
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
        // An empty variable counts as unset.
        const bool hasConfigured = configured != nullptr && *configured != '\0';
        // Without a filter there is nothing to check, so the configured device is opened without
        // listing first.
        if (hasConfigured && !impl_->accepts) return impl_->Open(configured, configured);
        // The filter judges a device by its listed name: the listing comes first.
        std::string failure;
        // Listing happens only once. A failed listing ends the call only when no device is
        // configured; with one, the filter is still asked about it.
        if (!impl_->directory.Listed() && !impl_->directory.Refresh(failure) && !hasConfigured) {
            impl_->Fail(failure);
            return false;
        }
        // A configured device that the filter refuses falls through to the listed devices.
        if (hasConfigured && impl_->Accepted(configured, configured)) return impl_->Open(configured, configured);
        const std::vector<std::string> devices = impl_->directory.DeviceNames();
        if (devices.empty()) {
            impl_->Fail("No scanner was found");
            return false;
        }
        for (const std::string& device : devices) {
            // The first accepted device in DeviceNames order is opened; if every one is refused,
            // the call fails below.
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
        // On a miss, one fresh listing is tried, so a device that appeared since the last listing
        // is found. An empty name skips this and fails as unknown.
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
        // A refused device fails here without ever being opened.
        return impl_->Accepted(deviceName, name) && impl_->Open(deviceName, name);
    });
}

void ScannerLibrary::DisableScanner()
{
    impl_->Run(0, [&] {
        impl_->Settle();
        // pages is tested because no device may be open; only a real stop is traced.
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
    // Disabling first stops a scan in progress before the device closes.
    DisableScanner();
    CloseScanner();
}

ScannerLibrary::LibraryState ScannerLibrary::GetLibraryState()
{
    return impl_->Query(kStateNoDevice, [&]() -> LibraryState {
        // With no device open there is nothing to settle, so the state is given at once.
        if (!impl_->device) return kStateNoDevice;
        impl_->Settle();
        if (impl_->pages->Pending()) return kStatePagePending;
        if (!impl_->pages->Enabled()) return kStateDeviceOpen;
        // A page already pending gives 6 and a source not enabled gives 4; otherwise LookAhead
        // under the current rules chooses between 6 and 5.
        return impl_->pages->LookAhead(impl_->Rules()) ? kStatePagePending : kStateReady;
    });
}

}  // namespace lq

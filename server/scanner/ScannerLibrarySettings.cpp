/*
 * Implements the library's setting and layout calls over the shared Impl state. Calls that only
 * record a choice (units, transfers, encoder options, limits, folder) run through Run and need no
 * scanner. Calls that reach the device go through Setting or RunOnDevice, which fail by name when
 * none is open; Setting also drops a pending page first. Reads such as GetResolution, GetLayout
 * and GetCapability go through Query, so they keep the last operation's error, and they settle a
 * half-read frame before asking the device. Lengths cross this interface in the caller's units and
 * are held inside in millimetres.
 */
#include <string>

#include "server/imagefiles/NumberText.h"
#include "server/scanner/LengthUnits.h"
#include "server/scanner/PaperSizes.h"
#include "server/scanner/ScannerLibrary.h"
#include "server/scanner/ScannerLibraryImpl.h"

namespace lq {

// --- Settings -------------------------------------------------------------

int ScannerLibrary::GetUnits() const
{
    // Read without the guard; it is 0 until SetUnits picks a known code, and it returns to 0 after
    // each opening.
    return impl_->units;
}

void ScannerLibrary::SetUnits(int units)
{
    impl_->Run(0, [&] {
        // An unknown code leaves the units as they were.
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
        // Only recorded here; Rules hands it to transfers, and Open turns it off again.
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
        // Accepted counts are -1 and any positive number; 0 and anything below -1 fail and leave
        // the count as it was.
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
        // Sizes are in millimetres. The 0.01 mm tolerance lets a paper that matches the area up to
        // rounding still fit, for example a 210 mm paper on an area 209.995 mm wide.
        constexpr double kTolerance = 0.01;
        if (width > physical.right - physical.left + kTolerance ||
            height > physical.bottom - physical.top + kTolerance) {
            impl_->Fail("Paper size " + std::to_string(code) + " (" + NumberText::General(width) + " x " +
                        NumberText::General(height) + " mm) does not fit the scanner's area");
            return false;
        }
        impl_->trace.Line("Paper size " + std::to_string(code) + ": " + NumberText::General(width) + " x " +
                          NumberText::General(height) + " mm");
        // The paper is placed at the area's top left corner: with an area starting at (5, 0) and
        // 210 x 297 mm paper, the region set is (5, 0, 215, 297).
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
        // With no scanner open, Dpi gives 0 and no error is set.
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
        // With no scanner open, the layout is an empty ScanArea converted at a resolution of 0,
        // the same as in GetDefaultLayout.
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
        // DefaultArea is the area that Open set from the one recorded at the device's first
        // opening.
        if (impl_->SetArea(impl_->settings->DefaultArea())) impl_->trace.Line("Layout reset to the scanner's default");
        return 0;
    });
}

void ScannerLibrary::ResetRegion()
{
    impl_->RunOnDevice("ResetRegion", 0, [&] {
        // Same as ResetLayout apart from the trace line.
        if (impl_->SetArea(impl_->settings->DefaultArea())) impl_->trace.Line("Region reset to the scanner's default");
        return 0;
    });
}

double ScannerLibrary::GetCapability(Capability code)
{
    return impl_->Query(0.0, [&] {
        impl_->Settle();
        ScanArea physical;
        // ScanSize gives the area in millimetres; with no scanner or no size, the answer is 0 and
        // no error is set.
        if (!impl_->settings || !impl_->settings->ScanSize(physical)) return 0.0;
        double mm = 0.0;
        // Only the physical width and height are answered; any other code leaves mm at 0 and is
        // traced.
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
        // No scanner open means no paper, with no error set.
        if (!impl_->device) return false;
        impl_->Settle();
        // A document sensor is asked first; without one, the page source's own view of an empty
        // feeder decides.
        if (const auto sensor = impl_->settings->DocumentSensor()) return *sensor;
        return !impl_->pages->EmptyFeeder();
    });
}

void ScannerLibrary::PrepareFeeder(bool duplex)
{
    // Each step clears the error of the one before; the first failure is
    // the one to report.
    std::string first;
    // Each setting runs through its own guard, which clears the error first, so the error is read
    // right after each step.
    const auto step = [&](auto&& setting) {
        setting();
        if (first.empty()) first = impl_->error;
    };
    step([&] { SetMultiTransfer(true); });
    step([&] { SetTransferCount(-1); });
    step([&] { SetFeeder(true); });
    step([&] { SetAutoScan(true); });
    step([&] { SetDuplex(duplex); });
    // The first failure is put back, because a later step may have cleared it.
    impl_->error = first;
    TraceText("Feeder prepared" + std::string(duplex ? " for both sides" : ""));
}

void ScannerLibrary::SetJpegQuality(int quality)
{
    impl_->Run(0, [&] {
        impl_->encoder.SetJpegQuality(quality);
        // The trace shows both the quality asked for and the one the encoder kept, so any
        // adjustment by the encoder is visible.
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
        // The overLimit flag that this limit feeds is cleared by every operation that clears
        // errors.
        impl_->imageLimit = bytes;
        impl_->trace.Line("Pages are kept to " + std::to_string(bytes) + " bytes");
        return 0;
    });
}

bool ScannerLibrary::ImageOverLimit() const
{
    // Read without the guard, so reading it does not clear it.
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
        // The encoder decides which pixel type and compression pairs it takes, and it describes a
        // refusal in failure.
        if (!impl_->encoder.SetTiffCompression(pixelType, compression, failure)) {
            impl_->Fail(failure);
            return 0;
        }
        impl_->trace.Line("TIFF compression for pixel type " + std::to_string(pixelType) + ": " +
                          std::to_string(compression));
        return 0;
    });
}

}  // namespace lq

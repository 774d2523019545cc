/*
 * Reads the client's parameter block into a process-wide area and passes each field to the scanner
 * library, logging every one. Current decodes that same area, so it always reflects the last block
 * read. The library's layouts are then logged. Three integers go back in order: feeder readiness,
 * then the region's width and height in units from RegionUnits. A region whose right or bottom
 * edge lies past the physical size is dropped for the default layout.
 */
#include "server/session/ScanParameters.h"

#include <cmath>
#include <cstring>
#include <string>

#include "common/FloatText.h"
#include "common/Unitverosinfo.h"
#include "common/Wire.h"
#include "server/scanner/ScannerLibrary.h"
#include "server/session/ScanSession.h"

namespace lq {

namespace {

// The one parameter area of the process; only the running session writes it.
unsigned char gParameterArea[ScanParameters::kAreaSize];

// Joins the four edges with " | " in the order left, top, right, bottom, as every layout log line
// shows them.
std::string layoutText(double left, double top, double right, double bottom)
{
    return GeneralFloatText(left) + " | " + GeneralFloatText(top) + " | " + GeneralFloatText(right) + " | " +
           GeneralFloatText(bottom);
}

}  // namespace

ParameterBlock ScanParameters::Current()
{
    return ParameterBlock::decode(gParameterArea);
}

std::int32_t ScanParameters::RegionUnits(long double inches)
{
    // For example, 8.5 inches gives 850,000,000 units, and 25 inches gives 2,500,000,000, which is
    // clamped below.
    const long double units = inches * 100000000.0L;
    // A NaN would make the cast undefined, so it is sent as zero.
    if (std::isnan(units)) return 0;
    if (units >= 2147483647.0L) return 2147483647;
    if (units <= -2147483648.0L) return -2147483647 - 1;
    return static_cast<std::int32_t>(units);
}

void ScanParameters::ApplyScanParameters(ScanSession& session)
{
    ScannerLibrary& lib = session.library();
    // A shorter block leaves zeros, never the bytes of an earlier one.
    wire::readBlock(session.stream(), gParameterArea, kAreaSize);
    const ParameterBlock p = Current();

    // The library's earlier units are logged before being replaced; the log line reports them as
    // set to inches, which the reply sizes assume.
    const int units = lib.GetUnits();
    session.log("Units: \t" + std::to_string(units) + " was set to inches");
    lib.SetUnits(0);

    lib.SetFeeder(p.feeder != 0);
    session.log("Feeder: \t" + std::to_string(p.feeder));
    lib.SetMultiTransfer(p.multiTransfer != 0);
    session.log("MultiTransfer: \t" + std::to_string(p.multiTransfer));
    lib.SetDuplex(p.duplex != 0);
    session.log("Duplex: \t" + std::to_string(p.duplex));
    lib.SetPixelType(p.pixelType);
    session.log("Pixeltype: \t" + std::to_string(p.pixelType));
    lib.SetResolution(static_cast<double>(p.resolution));
    session.log("Resolution: \t" + GeneralFloatText(p.resolution));
    lib.SetContrast(static_cast<double>(p.contrast));
    session.log("Contrast: \t" + GeneralFloatText(p.contrast));
    lib.SetBrightness(static_cast<double>(p.brightness));
    session.log("Brightness: \t" + GeneralFloatText(p.brightness));
    lib.SetTransferCount(p.transferCount);
    session.log("XferCount: \t" + std::to_string(p.transferCount));
    lib.SetAutoScan(p.autoScan != 0);
    session.log("AutoScan: \t" + std::to_string(p.autoScan));
    lib.SetPaperSize(p.paperSize);
    session.log("PaperSize: \t" + std::to_string(p.paperSize));
    // Outward to the scanner's steps, so the cut to the region's size finds
    // every pixel it asks for.
    lib.SetCoveringRegion(p.left, p.top, p.right, p.bottom);
    session.log("ROI: \t" + layoutText(p.left, p.top, p.right, p.bottom));

    // These receive the current layout and then the default one, so after the second call they
    // hold the default layout used by the fallback below.
    double left = 0, top = 0, right = 0, bottom = 0;
    lib.GetLayout(left, top, right, bottom);
    session.log("Image layout: \t" + layoutText(left, top, right, bottom));
    lib.GetDefaultLayout(left, top, right, bottom);
    session.log("Default Image layout: \t" + layoutText(left, top, right, bottom));

    // The first reply integer is 0 only when the feeder was asked for and holds no paper.
    if (p.feeder != 0 && !lib.IsFeederLoaded()) {
        wire::writeInteger(session.stream(), 0);
        session.log("Feeder is not loaded...");
    } else {
        wire::writeInteger(session.stream(), 1);
    }

    const double pw = lib.GetCapability(ScannerLibrary::ICAP_PHYSICALWIDTH);
    const double ph = lib.GetCapability(ScannerLibrary::ICAP_PHYSICALHEIGHT);
    session.log("\tICAP_PHYSICALWIDTH: \t" + GeneralFloatText(pw));
    session.log("\tICAP_PHYSICALHEIGHT: \t" + GeneralFloatText(ph));

    long double width, height;
    // Only the right and bottom edges are compared with the physical size. On fallback the size
    // comes from the default layout read above, which is taken before ResetRegion runs.
    if (p.bottom > ph || p.right > pw) {
        lib.SetPaperSize(0);
        lib.ResetRegion();
        width = right - left;
        height = bottom - top;
        session.log("Received parameters are larger than physical size. Reset layout to default");
    } else {
        // Long double keeps the subtraction exact before conversion; for example, left 0.5 and
        // right 8.5 give a width of 8.0 inches, sent as 800,000,000.
        width = static_cast<long double>(p.right) - static_cast<long double>(p.left);
        height = static_cast<long double>(p.bottom) - static_cast<long double>(p.top);
    }
    // The inch sizes stay on the session for later steps; the client receives them in units.
    session.regionWidth = static_cast<double>(width);
    session.regionHeight = static_cast<double>(height);
    wire::writeInteger(session.stream(), RegionUnits(width));
    wire::writeInteger(session.stream(), RegionUnits(height));
}

}  // namespace lq

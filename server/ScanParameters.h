#pragma once

#include <cstddef>
#include <cstdint>

#include "WireRecords.h"

namespace lq {

class ScanSession;
class ScannerLibrary;

// Scan parameters on the open scanner: C_Params with the process-wide
// parameter area it fills, and the full-area region that previews and
// standard-mode jobs use.
class ScanParameters {
public:
    // Size of the process-wide area the parameter block is copied into.
    static constexpr std::size_t kAreaSize = 1024;

    // Reads the Block of C_Params, applies and logs every field, checks the
    // region against the physical size and sends the three reply Integers.
    static void ApplyScanParameters(ScanSession& session);

    // Makes the whole physical area the scan region; traces when the scanner
    // keeps another layout.
    static void SetFullScanRegion(ScannerLibrary& library);

    // The parameter block last received (zeros before the first).
    static ParameterBlock Current();

    // Inches in units of 1/100,000,000 inch, truncated toward zero; sizes
    // beyond what an Integer holds are sent as its limit, not wrapped.
    static std::int32_t RegionUnits(long double inches);

    // x cut down to whole hundredths.
    static double Floor2(double x);
};

}  // namespace lq

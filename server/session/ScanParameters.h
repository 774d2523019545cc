#pragma once

#include <cstddef>
#include <cstdint>

#include "common/WireRecords.h"

namespace lq {

class ScanSession;

// C_Params: scan parameters on the open scanner, with the process-wide
// parameter area they are kept in.
class ScanParameters {
public:
    // Size of the process-wide area the parameter block is copied into.
    static constexpr std::size_t kAreaSize = 1024;

    // Reads the Block of C_Params, applies and logs every field, checks the
    // region against the physical size and sends the three reply Integers.
    static void ApplyScanParameters(ScanSession& session);

    // The parameter block last received (zeros before the first).
    static ParameterBlock Current();

    // Inches in units of 1/100,000,000 inch, truncated toward zero; sizes
    // beyond what an Integer holds are sent as its limit, not wrapped.
    static std::int32_t RegionUnits(long double inches);
};

}  // namespace lq

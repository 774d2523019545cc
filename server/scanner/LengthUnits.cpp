/*
 * Converts lengths between millimetres and TWAIN unit codes by way of inches, with pixels (code 5)
 * scaled by dpi.
 */
#include "server/scanner/LengthUnits.h"

#include <cmath>

namespace lq {

namespace {

constexpr double kMillimetresPerInch = 25.4;

// How many of the unit make one inch; 0 for units that depend on the dpi.
double PerInch(int unit)
{
    switch (unit) {
        case 0: return 1.0;
        case 1: return 2.54;
        case 2: return 6.0;
        case 3: return 72.0;
        case 4: return 1440.0;
        case 6: return 25.4;
        default: return 0.0;
    }
}

}  // namespace

bool LengthUnits::Known(int unit)
{
    return unit >= 0 && unit <= 6;
}

double LengthUnits::FromMillimetres(double mm, int unit, double dpi)
{
    // Rounding to a millionth of an inch makes 215.9 mm give exactly 8.5 inches.
    const double inches = std::round(mm / kMillimetresPerInch * 1e6) / 1e6;
    if (unit == 5) return inches * dpi;
    const double perInch = PerInch(unit);
    // Unit codes with no factor are treated as inches.
    return perInch > 0.0 ? inches * perInch : inches;
}

double LengthUnits::ToMillimetres(double value, int unit, double dpi)
{
    // A zero dpi gives 0 mm rather than a division by zero.
    if (unit == 5) return dpi > 0.0 ? value / dpi * kMillimetresPerInch : 0.0;
    const double perInch = PerInch(unit);
    return perInch > 0.0 ? value / perInch * kMillimetresPerInch : value * kMillimetresPerInch;
}

}  // namespace lq

#pragma once

namespace lq {

// Lengths in the TWAIN units a caller may choose (0 inches, 1 centimetres,
// 2 picas, 3 points, 4 twips, 5 pixels, 6 millimetres) and millimetres, the
// unit of SANE devices.
class LengthUnits {
public:
    static bool Known(int unit);
    // Millimetres in the unit; pixels are counted at dpi. Values are rounded
    // to a millionth of an inch, so that 215.9 mm reads back as 8.5 inches
    // although SANE keeps only 1/65536 mm.
    static double FromMillimetres(double mm, int unit, double dpi);
    static double ToMillimetres(double value, int unit, double dpi);
};

}  // namespace lq

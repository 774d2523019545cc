#pragma once

#include <string>

namespace lq {

// A number as the server's log writes it: the general format with up to 15
// significant digits, fixed-point while the integer part has at most 15
// digits and the magnitude is at least 0.00001, scientific ("1E20", "1E-6")
// otherwise; trailing zeros dropped; the locale's decimal separator. A 32-bit
// float widened first keeps its binary value, so 8.27f reads 8.27000045776367.
std::string GeneralFloatText(double value);

}  // namespace lq

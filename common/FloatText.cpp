/*
 * Formats a double in a general style with 15 significant digits. The decimal exponent chooses
 * between fixed and scientific notation, and the decimal separator is the user locale's, looked up
 * once and cached.
 */
#include "common/FloatText.h"

#include <langinfo.h>
#include <locale.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lq {

namespace {

// The decimal separator of the user's locale, without switching the process's
// own numeric locale (libraries parse numbers with it).
const std::string& decimalSeparator()
{
    // Computed once, on first use; a failed lookup or an empty radix keeps ".".
    static const std::string separator = [] {
        std::string result = ".";
        if (locale_t loc = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0))) {
            const char* radix = ::nl_langinfo_l(RADIXCHAR, loc);
            if (radix != nullptr && *radix != '\0') result = radix;
            ::freelocale(loc);
        }
        return result;
    }();
    return separator;
}

}  // namespace

std::string GeneralFloatText(double value)
{
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (value == 0) return "0";

    // 15 significant digits, rounded: d.dddddddddddddde[+-]x
    char buffer[64];
    // %.14e gives 15 rounded significant digits; 1234.5 prints as 1.23450000000000e+03, so
    // trimming leaves digits 12345 and exponent 3.
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    std::string digits;
    const char* p = buffer;
    for (; *p != 'e'; ++p) {
        if (*p != '.') digits.push_back(*p);
    }
    const int exponent = std::atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string text = value < 0 ? "-" : "";
    if (exponent >= -5 && exponent < 15) {
        if (exponent >= 0) {
            // With exponent 3, whole is 4 integer digits: 12345 splits into 1234 and 5, giving
            // 1234.5, while 12 is padded to 1200.
            const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= whole) {
                text += digits + std::string(whole - digits.size(), '0');
            } else {
                text += digits.substr(0, whole) + decimalSeparator() + digits.substr(whole);
            }
        } else {
            // A negative exponent needs -exponent-1 zeros after the separator: 12 with exponent -4
            // gives 0.00012.
            text += "0" + decimalSeparator() + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        }
    } else {
        text += digits.substr(0, 1);
        if (digits.size() > 1) text += decimalSeparator() + digits.substr(1);
        text += "E" + std::to_string(exponent);
    }
    return text;
}

}  // namespace lq

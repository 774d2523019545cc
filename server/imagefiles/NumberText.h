#pragma once

#include <string>

namespace lq {

// Numbers written the same way whatever the locale: in the trace and in PDF
// files, where a decimal comma would be wrong.
class NumberText {
public:
    // Shortest form with up to 15 significant digits ("8.5", "300").
    static std::string General(double value);
    // Fixed form with at most `decimals` digits after the point, trailing
    // zeros dropped ("595.2756", "612").
    static std::string Fixed(double value, int decimals);
};

}  // namespace lq

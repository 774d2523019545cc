#pragma once

#include <string>
#include <vector>

#include "server/imagefiles/DeviceStatus.h"

namespace lq {

// One option of an open SANE device, addressed by its number. The descriptor
// is fetched afresh on every call because a backend may change it whenever
// another option is set.
class SaneOption {
public:
    enum class Type { Bool, Int, Fixed, String, Button, Group };
    enum class Unit { None, Pixel, Bit, Millimetre, Dpi, Percent, Microsecond };
    // Which allowed value stands for one between two of them.
    enum class Rounding { Nearest, Down, Up };

    SaneOption(void* handle, int index);

    std::string Name() const;
    Type GetType() const;
    Unit GetUnit() const;
    bool Active() const;
    bool Settable() const;

    // Bool, int and fixed options as numbers (the first element of arrays).
    bool GetNumber(double& value) const;
    // The allowed value nearest to value (ranges are clamped and quantised,
    // word lists give their closest entry); with Down or Up the nearest one
    // at most or at least value, as far as the range reaches.
    double Nearest(double value, Rounding rounding = Rounding::Nearest) const;
    // Smallest and largest allowed values of a range or word list.
    bool Limits(double& minimum, double& maximum) const;
    // The entries of a word list; empty for other constraints.
    std::vector<double> Numbers() const;
    // Sets the nearest allowed value; the device may still adjust it.
    DeviceStatus SetNumber(double value, Rounding rounding = Rounding::Nearest);

    bool GetText(std::string& value) const;
    DeviceStatus SetText(const std::string& value);
    // The entries of a string list.
    std::vector<std::string> Choices() const;

private:
    void* handle_;
    int index_;
};

}  // namespace lq

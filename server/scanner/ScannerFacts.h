#pragma once

#include <string>
#include <vector>

namespace lq {

// What a scanner offers, as a client needs to know it before choosing
// settings: where the paper goes, how large it may be, and the resolutions.
struct ScannerFacts {
    std::string deviceName;  // SANE's name of the device
    std::string vendor;
    std::string model;
    bool flatbed = false;
    bool feeder = false;
    bool duplex = false;  // the feeder scans both sides
    // The feeder has a sensor that tells whether it holds paper.
    bool feederSensor = false;
    // The largest area, in inches.
    double widthInches = 0.0;
    double heightInches = 0.0;
    // Resolutions in dots per inch, ascending: a device's own list, or the
    // common steps within its range.
    std::vector<int> resolutions;

    // Whether the scanner has the source a job asks for: the feeder (on both
    // sides when duplex) or the glass.
    bool HasSource(bool fromFeeder, bool bothSides) const
    {
        return (fromFeeder ? feeder : flatbed) && (!bothSides || duplex);
    }
};

}  // namespace lq

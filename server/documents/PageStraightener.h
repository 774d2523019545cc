#pragma once

#include <string>

#include "server/scanner/ScannerLibrary.h"

namespace lq {

class ScannerImage;

// What straightening found and did.
struct Straightening {
    // The turn that straightens the page, in degrees, clockwise positive.
    double degrees = 0;
    // How sure the finding is (the ratio of the best alignment score to the
    // worst; below 3 it is not trusted).
    double confidence = 0;
    // The page was turned (a skew was found, large enough to matter).
    bool turned = false;
    // The page grew by this many pixels, so that nothing of it was cut off.
    int grownWidth = 0;
    int grownHeight = 0;
};

// Straightens a page fed askew: finds the skew of its lines of text (or other
// long straight rows) with Leptonica and turns the page about its centre.
// The page keeps its size, so a scan of A4 stays A4, unless turning it would
// move some of its content past an edge: it then grows, evenly on both sides,
// just enough to keep all of it. Corners turned in from outside are white.
// Works on 1-bit, gray and colour pages; resolution and depth are kept.
class PageStraightener {
public:
    // Skews below this are left alone (turning costs sharpness).
    static constexpr double kSmallestDegrees = 0.1;
    static constexpr double kLeastConfidence = 3.0;

    // The straightened page, or none when the page stays as it is
    // (`found.turned` false: no skew worth turning, or none found) or could
    // not be turned (`failure` says why). The page must have been read whole.
    static ImageHandle Straighten(const ScannerImage& page, Straightening& found, std::string& failure);
};

}  // namespace lq

#pragma once

namespace lq {

class ScannerImage;

// Measures how much of a page is dark, to tell blank pages from written ones.
class BlankPageMeter {
public:
    // The fraction (0..1) of dark pixels (luminance below half) inside the
    // page, leaving out a margin of 3% on each side where scanners show
    // edges and shadows.
    static double DarkFraction(const ScannerImage& image);
};

}  // namespace lq

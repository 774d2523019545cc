#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lq {

// A scan job as an eSCL client asks for it.
struct EsclScanRequest {
    enum class Source { Platen, Feeder };
    enum class ColorMode { BlackAndWhite, Grayscale, Color };
    // A region in 1/300 inch from the top left corner.
    struct Region {
        long long x = 0;
        long long y = 0;
        long long width = 0;
        long long height = 0;
    };

    Source source = Source::Platen;
    ColorMode colorMode = ColorMode::Color;
    int resolution = 300;  // dots per inch, both directions
    std::optional<Region> region;
    std::string format = "image/jpeg";  // a MIME type
    bool duplex = false;
};

// Reads the ScanSettings document of a ScanJobs request. Elements are known
// by their local names (clients use various prefixes or none); unknown ones
// are passed over. Defaults: platen, RGB24, 300 dpi, the whole area, JPEG.
class ScanSettingsReader {
public:
    // The request, or nothing with the reason in `failure` (a text of our own
    // that quotes no peer bytes).
    static std::optional<EsclScanRequest> Read(std::string_view body, std::string& failure);
};

}  // namespace lq

#pragma once

#include <string>

namespace lq {

struct EsclScanner;

// ScannerCapabilities of one shared scanner: make and model, its UUID, the
// platen and the feeder (with its duplex side) with their sizes in 1/300 inch,
// colour modes, document formats and resolutions, always as a discrete list.
class CapabilitiesWriter {
public:
    // baseUrl ("http://host:port") leads to the web page and the icon.
    static std::string Write(const EsclScanner& scanner, const std::string& baseUrl);

    // The document formats every source offers, in this order.
    static constexpr const char* kFormats[] = {"image/jpeg", "image/png", "application/pdf"};
    // The colour modes every source offers.
    static constexpr const char* kColorModes[] = {"BlackAndWhite1", "Grayscale8", "RGB24"};
    // The smallest region, in 1/300 inch.
    static constexpr int kMinimumSize = 16;
};

}  // namespace lq

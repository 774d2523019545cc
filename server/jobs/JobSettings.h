#pragma once

#include <optional>
#include <string>

#include "common/Protocol.h"
#include "server/documents/DocumentSteps.h"

namespace lq {

// Where on the scanner's area a page is taken from: edges in inches from the
// area's top-left corner, the scanner library's own unit, so that nothing is
// converted between this value and the device. What lies beyond the area is
// cut off.
struct ScanRegion {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

// One job as every front end describes it: which scanner, where the paper
// is, how the pages are to be taken and what then happens to them. A plain
// value, read once by PageJob.
struct JobSettings {
    enum class Source {
        AsOpened,      // the source the scanner opens with; a feeder runs on from page to page
        Platen,        // the flatbed
        Feeder,        // the document feeder, one side
        FeederDuplex,  // the document feeder, both sides
    };

    std::string scanner;  // a listed name or a device name
    Source source = Source::AsOpened;
    // A number without a name goes to the library as it came (it refuses it).
    protocol::PixelType pixelType = protocol::kPixelColor;
    double resolution = 300.0;  // dots per inch
    // None: the scanner's whole area, to which paperSize (a TWAIN paper
    // code, 1 = A4; 0 none) is then applied.
    std::optional<ScanRegion> region;
    int paperSize = 0;
    // How files of the job are encoded; unset leaves the library's own.
    std::optional<int> jpegQuality;
    std::optional<int> tiffCompression;  // for the job's pixel type
    DocumentSteps steps;
    // What becomes of each page.
    enum class PageUse {
        Any,  // anything: multipage files, blank checks, other formats
        // Each page is written once, as it comes, into a JPEG or PNG of its
        // own, and nothing else is done with it: the job then never holds a
        // page whole (unless a document step needs it).
        OneImageFile,
    };
    PageUse pageUse = PageUse::Any;
};

}  // namespace lq

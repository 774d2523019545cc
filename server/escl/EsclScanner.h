#pragma once

#include <string>

#include "server/scanner/ScannerFacts.h"

namespace lq {

// A scanner as the eSCL side shares it.
struct EsclScanner {
    std::string name;  // the listed name, as the session protocol lists it
    std::string path;  // its resources' root below "/": "eSCL" or "eSCL-<id>"
    std::string uuid;
    ScannerFacts facts;
};

}  // namespace lq

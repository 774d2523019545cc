#pragma once

#include <string>

#include "server/documents/PageStraightener.h"
#include "server/imagefiles/PageText.h"
#include "server/scanner/ScannerLibrary.h"

namespace lq {

// A page as the document steps leave it, ready to be written.
struct ProcessedPage {
    int number = 0;  // 1 for a job's first page
    // The page to write: straightened when that was asked and it was askew.
    ImageHandle image;
    // What straightening found, when it was asked.
    Straightening straightening;
    // text holds what recognition found on image (its boxes are image's
    // pixels); false when recognition was not asked or failed.
    bool recognised = false;
    PageText text;
    // Why a step failed; the page is then as it was before that step. A page
    // that failed on its way from the scanner keeps its image and reason here.
    std::string failure;
};

}  // namespace lq

#pragma once

#include <string>

namespace lq {

// ScanImageInfo: what is known of a job's latest page, answered to the job's
// owner after (or while) it takes the page.
class ScanImageInfoWriter {
public:
    struct Info {
        std::string uri;  // "/eSCL/ScanJobs/<uuid>"
        std::string uuid;
        // The page as the job asked for it, in pixels; 0 when unknown.
        long long width = 0;
        long long height = 0;
        long long bytesPerLine = 0;
    };

    static std::string Write(const Info& info);
};

}  // namespace lq

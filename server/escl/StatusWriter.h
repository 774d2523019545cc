#pragma once

#include <string>
#include <vector>

namespace lq {

// ScannerStatus: the scanner's state (Idle, or Processing while anyone uses
// the scanners, through either protocol), the feeder's state and the jobs.
class StatusWriter {
public:
    struct Job {
        std::string uri;  // "/eSCL/ScanJobs/<uuid>"
        std::string uuid;
        long long ageSeconds = 0;
        int pagesDone = 0;
        // Pending, Processing, Completed, Canceled or Aborted.
        std::string state;
        std::string reason;  // a JobStateReason, or empty
    };

    // adfState: ScannerAdfLoaded, ScannerAdfEmpty, ScannerAdfJam, ... or
    // empty for a scanner without a feeder.
    static std::string Write(bool processing, const std::string& adfState, const std::vector<Job>& jobs);
};

}  // namespace lq

#pragma once

#include <string>
#include <string_view>

#include "common/JobOffers.h"

namespace lq {

class ScanSession;

// A standard-mode session: every setting of one scan job arrives at once;
// the server scans one image, a page series or the feeder (each mode a
// ModeJob of its own), stores the file in the requested format and sends it
// back.
class StandardJob {
public:
    // `extended`: the job extension's token line opened it; its Block
    // follows the settings.
    static void RunStandardJob(ScanSession& session, bool extended = false);

    // What this server offers of the job extension (the reply to
    // C_JobOffers): regions and straightening always, text in the
    // languages installed.
    static JobOffers Offers();

    // The job file's name for a format code: "temp." + the code in lower
    // case, or empty when the code is not three ASCII letters or digits (no
    // file is written then, so a code can never name a path).
    static std::string JobFileName(std::string_view format);
};

}  // namespace lq

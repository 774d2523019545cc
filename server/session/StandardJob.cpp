/*
 * Runs a standard-mode job. It loads the server settings, reads the client's job settings, ends
 * the opening wait, and hands the request to the ModeJob chosen for it. The connection is closed
 * and logged whether the job returns or throws.
 */
#include "server/session/StandardJob.h"

#include <algorithm>
#include <cctype>

#include "common/JobRequest.h"
#include "server/documents/OcrLanguages.h"
#include "server/session/BlankMeterStore.h"
#include "server/session/ModeJob.h"
#include "server/session/ScanSession.h"
#include "server/settings/ServerSettings.h"

namespace lq {

namespace {

void RunJob(ScanSession& session, bool extended)
{
    // ForceA4 is read only when the settings file loads; otherwise it keeps the JobSetup default.
    JobSetup setup;
    ServerSettings settings;
    if (settings.load(ServerSettings::SettingsPath(session.dataFolder())))
        setup.forceA4 = settings.integer("Server", "ForceA4", 0, 0) != 0;
    JobRequest request = JobRequest::readSettings(session.stream(), extended);
    // The opening ends only after the job settings have arrived, so their read still falls under
    // the opening wait.
    session.openingDone();
    setup.blankMeter = BlankMeterStore().ReadOrCreate();
    setup.documents = DocumentSettings::Read(settings);
    ModeJob::For(session, std::move(request), setup)->Run();
}

}  // namespace

// For example, "PDF" gives "temp.pdf", while "pd/" or "jpeg" give an empty name.
std::string StandardJob::JobFileName(std::string_view format)
{
    if (format.size() != 3 || !std::all_of(format.begin(), format.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        })) {
        return {};
    }
    std::string name = "temp.";
    for (char c : format) name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return name;
}

// The text flags are offered only when at least one recognition language is installed.
JobOffers StandardJob::Offers()
{
    JobOffers offers;
    offers.flags = JobOffers::kRegions | JobOffers::kStraighten;
    offers.languages = OcrLanguages::Installed();
    if (!offers.languages.empty()) offers.flags |= JobOffers::kTextLayer | JobOffers::kTextFormat;
    return offers;
}

void StandardJob::RunStandardJob(ScanSession& session, bool extended)
{
    try {
        RunJob(session, extended);
    } catch (...) {
        session.closeConnection();
        session.log("Closing connection");
        // The exception is rethrown after closing so that the caller still sees the failure.
        throw;
    }
    session.closeConnection();
    session.log("Closing connection");
}

}  // namespace lq

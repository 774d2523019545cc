/*
 * Writes a ScannerStatus XML document with pugixml through the EsclXml helpers. It holds the
 * overall state and the feeder state, when there is one. It then lists one JobInfo for each job
 * given, in the order given.
 */
#include "server/escl/StatusWriter.h"

#include "server/escl/EsclXml.h"

namespace lq {

std::string StatusWriter::Write(bool processing, const std::string& adfState, const std::vector<Job>& jobs)
{
    pugi::xml_document document;
    pugi::xml_node root = EsclXml::Begin(document, "scan:ScannerStatus");
    EsclXml::Add(root, "pwg:Version", "2.63");
    EsclXml::Add(root, "pwg:State", processing ? "Processing" : "Idle");
    if (!adfState.empty()) EsclXml::Add(root, "scan:AdfState", adfState);
    // Always there, empty too: some clients read a missing list as no status.
    pugi::xml_node list = root.append_child("scan:Jobs");
    for (const Job& job : jobs) {
        pugi::xml_node info = list.append_child("scan:JobInfo");
        EsclXml::Add(info, "pwg:JobUri", job.uri);
        EsclXml::Add(info, "pwg:JobUuid", job.uuid);
        EsclXml::Add(info, "scan:Age", job.ageSeconds);
        EsclXml::Add(info, "pwg:ImagesCompleted", job.pagesDone);
        // A job still pending or processing reports one image to fetch; any other state reports
        // none.
        EsclXml::Add(info, "pwg:ImagesToTransfer", job.state == "Processing" || job.state == "Pending" ? 1 : 0);
        EsclXml::Add(info, "pwg:JobState", job.state);
        // The reasons list is left out when the job has no reason.
        if (!job.reason.empty())
            EsclXml::Add(info.append_child("pwg:JobStateReasons"), "pwg:JobStateReason", job.reason);
    }
    return EsclXml::Text(document);
}

}  // namespace lq

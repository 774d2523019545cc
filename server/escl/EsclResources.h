#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "server/documents/DocumentSteps.h"
#include "server/escl/FeederStateCache.h"
#include "server/escl/ScanSettingsReader.h"
#include "server/http/HttpRequest.h"
#include "server/http/HttpResponse.h"
#include "server/settings/DocumentSettings.h"

namespace lq {

class HttpRouter;
class RefusalLog;
class EsclJob;
class ScanJobTable;
class ScannerCatalog;
class ScannerLease;
struct EsclScanner;

// The eSCL resources of every shared scanner below its path ("/eSCL",
// "/eSCL-<id>"): ScannerCapabilities, ScannerStatus, ScanJobs, and a job's
// NextDocument, ScanImageInfo and cancelling DELETE, which only the address
// that made the job may use.
class EsclResources {
public:
    // The scanners are reached through the lease.
    EsclResources(ScannerCatalog& catalog, ScanJobTable& jobs, ScannerLease& lease, RefusalLog& refusals);

    void Register(HttpRouter& router);

    // A job for this request, holding the scanner lease, owned by the
    // request's peer; null when the scanners are in use, with res already
    // answered 503 and Retry-After. `asked`: its first page is asked for at
    // once. `steps`: what is done to its pages.
    std::shared_ptr<EsclJob> StartJob(const EsclScanner& scanner, EsclScanRequest request, const HttpRequest& req,
                                      HttpResponse& res, const std::string& kind, bool asked, DocumentSteps steps = {});

    // The [Documents] settings, which decide the steps of eSCL jobs and the
    // web page's defaults.
    void SetDocuments(const DocumentSettings& documents);
    DocumentSettings Documents() const;
    // The steps of an eSCL job: straightened when Straighten says so, a text
    // layer in every PDF when SearchablePdf does and the languages are
    // installed (otherwise the PDF goes without, and the log says why).
    DocumentSteps EsclSteps(const EsclScanRequest& request) const;
    // Answers with the page the job has taken, streamed while it is scanned
    // (chunked); a page the connection never takes ends the job.
    static void StreamPage(const std::shared_ptr<EsclJob>& job, HttpResponse& res);

    // "http://host:port" (https on the TLS port) as the client reached this
    // server; the Host header has been checked before.
    static std::string BaseUrl(const HttpRequest& req);
    // The feeders' last sensor readings, which the status answers from.
    FeederStateCache& Feeders() { return feeders_; }
    // How long a busy client is asked to wait.
    static constexpr int kRetryAfterSeconds = 5;

private:
    void Capabilities(const HttpRequest& req, HttpResponse& res);
    void Status(const HttpRequest& req, HttpResponse& res);
    void CreateJob(const HttpRequest& req, HttpResponse& res);
    void NextDocument(const HttpRequest& req, HttpResponse& res);
    void ImageInfo(const HttpRequest& req, HttpResponse& res);
    void DeleteJob(const HttpRequest& req, HttpResponse& res);
    // The job of the request's path if its peer made it.
    std::shared_ptr<EsclJob> FindJob(const HttpRequest& req, bool ask) const;
    // 404, or 503 while the scanners were never read.
    void NoScanner(HttpResponse& res) const;
    // ScannerAdfLoaded, ScannerAdfEmpty or ScannerAdfJam, for a scanner with a
    // feeder, from its jobs and its sensor's last reading.
    std::string AdfState(const EsclScanner& scanner);
    // Opens the scanner (when the scanners are free) to read its sensor.
    std::optional<bool> LookAtFeeder(const std::string& name);

    ScannerCatalog& catalog_;
    ScanJobTable& jobs_;
    ScannerLease& lease_;
    RefusalLog& refusals_;
    FeederStateCache feeders_;
    mutable std::mutex documentsMutex_;
    DocumentSettings documents_;
};

}  // namespace lq

#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "FeederStateCache.h"
#include "ScanSettingsReader.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace lq {

class ScanJob;
class ScanJobTable;
class ScannerCatalog;
class ScannerLease;
class ScannerLibrary;
struct EsclScanner;

// The eSCL resources of every shared scanner below its path ("/eSCL",
// "/eSCL-<id>"): ScannerCapabilities, ScannerStatus, ScanJobs, a job's
// NextDocument and its cancelling DELETE.
class EsclResources {
public:
    // The library is used only with the lease held and libraryLock locked.
    EsclResources(ScannerCatalog& catalog, ScanJobTable& jobs, ScannerLease& lease, ScannerLibrary& library,
                  std::mutex& libraryLock);

    void Register(httplib::Server& server);

    // A job for this request, holding the scanner lease; null when the
    // scanners are in use, with res already answered 503 and Retry-After.
    std::shared_ptr<ScanJob> StartJob(const EsclScanner& scanner, EsclScanRequest request, const httplib::Request& req,
                                      httplib::Response& res, const std::string& kind);
    // Answers with the page the job has taken, streamed while it is scanned
    // (chunked); a page the connection never takes ends the job.
    static void StreamPage(const std::shared_ptr<ScanJob>& job, httplib::Response& res);

    // "http://host:port" as the client reached this server.
    static std::string BaseUrl(const httplib::Request& req);
    // The peer's address for the log (an IPv4 peer as IPv4).
    static std::string PeerAddress(const httplib::Request& req);
    // The feeders' last sensor readings, which the status answers from.
    FeederStateCache& Feeders() { return feeders_; }
    // How long a busy client is asked to wait.
    static constexpr int kRetryAfterSeconds = 5;

private:
    void Capabilities(const httplib::Request& req, httplib::Response& res);
    void Status(const httplib::Request& req, httplib::Response& res);
    void CreateJob(const httplib::Request& req, httplib::Response& res);
    void NextDocument(const httplib::Request& req, httplib::Response& res);
    void DeleteJob(const httplib::Request& req, httplib::Response& res);
    std::shared_ptr<ScanJob> FindJob(const httplib::Request& req) const;
    // 404, or 503 while the scanners were never read.
    void NoScanner(httplib::Response& res) const;
    // ScannerAdfLoaded, ScannerAdfEmpty or ScannerAdfJam, for a scanner with a
    // feeder, from its jobs and its sensor's last reading.
    std::string AdfState(const EsclScanner& scanner);
    // Opens the scanner (when the scanners are free) to read its sensor.
    std::optional<bool> LookAtFeeder(const std::string& name);

    ScannerCatalog& catalog_;
    ScanJobTable& jobs_;
    ScannerLease& lease_;
    ScannerLibrary& library_;
    std::mutex& libraryLock_;
    FeederStateCache feeders_;
};

}  // namespace lq

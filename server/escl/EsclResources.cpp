#include "EsclResources.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>

#include "CapabilitiesWriter.h"
#include "PeerText.h"
#include "ScanJob.h"
#include "ScanJobTable.h"
#include "ScannerCatalog.h"
#include "ScannerLease.h"
#include "ScannerLibrary.h"
#include "StatusWriter.h"
#include "Unitverosinfo.h"

namespace lq {

namespace {

constexpr const char* kXml = "text/xml";
constexpr const char* kScannerPattern = R"(/(eSCL(?:-[0-9a-f]{8})?))";
constexpr const char* kJobPattern = R"(/ScanJobs/([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}))";
// The first reading of the scanners after a start is waited for this long.
constexpr std::chrono::seconds kFirstReading{5};
// Requests now and then bring the list up to date.
constexpr std::chrono::seconds kReadingAge{60};
// A scan waits this long for the server's own short look at its scanners.
constexpr std::chrono::seconds kCatalogWait{5};

void Plain(httplib::Response& res, int status, const std::string& text)
{
    res.status = status;
    res.set_content(text + "\n", "text/plain; charset=utf-8");
}

std::string StateName(ScanJob::State state)
{
    switch (state) {
        case ScanJob::State::Pending: return "Pending";
        case ScanJob::State::Processing: return "Processing";
        case ScanJob::State::Completed: return "Completed";
        case ScanJob::State::Canceled: return "Canceled";
        default: return "Aborted";
    }
}

std::string StateReason(ScanJob::State state)
{
    switch (state) {
        case ScanJob::State::Processing: return "JobScanning";
        case ScanJob::State::Completed: return "JobCompletedSuccessfully";
        case ScanJob::State::Canceled: return "JobCanceledByUser";
        case ScanJob::State::Aborted: return "AbortedBySystem";
        default: return "";
    }
}

bool SamePath(const EsclScanner& scanner, const std::string& path)
{
    return path == scanner.path || path == "eSCL-" + scanner.uuid.substr(0, 8);
}

// An address as a URL host ("[::1]", "127.0.0.1").
std::string UrlHost(std::string address)
{
    if (address.rfind("::ffff:", 0) == 0 && address.find('.') != std::string::npos) address.erase(0, 7);
    return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

}  // namespace

std::string EsclResources::PeerAddress(const httplib::Request& req)
{
    std::string address = req.remote_addr;
    // An IPv4 peer on the IPv6 socket is named as IPv4.
    if (address.rfind("::ffff:", 0) == 0 && address.find('.') != std::string::npos) address.erase(0, 7);
    return address;
}

EsclResources::EsclResources(ScannerCatalog& catalog, ScanJobTable& jobs, ScannerLease& lease, ScannerLibrary& library,
                             std::mutex& libraryLock)
    : catalog_(catalog),
      jobs_(jobs),
      lease_(lease),
      library_(library),
      libraryLock_(libraryLock),
      feeders_([this](const std::string& name) { return LookAtFeeder(name); })
{
}

void EsclResources::Register(httplib::Server& server)
{
    const std::string scanner = kScannerPattern;
    server.Get(scanner + "/ScannerCapabilities",
               [this](const httplib::Request& req, httplib::Response& res) { Capabilities(req, res); });
    server.Get(scanner + "/ScannerStatus",
               [this](const httplib::Request& req, httplib::Response& res) { Status(req, res); });
    server.Post(scanner + "/ScanJobs",
                [this](const httplib::Request& req, httplib::Response& res) { CreateJob(req, res); });
    server.Get(scanner + kJobPattern + "/NextDocument",
               [this](const httplib::Request& req, httplib::Response& res) { NextDocument(req, res); });
    server.Delete(scanner + kJobPattern,
                  [this](const httplib::Request& req, httplib::Response& res) { DeleteJob(req, res); });
}

std::string EsclResources::BaseUrl(const httplib::Request& req)
{
    const std::string host = req.get_header_value("Host");
    const bool usable = !host.empty() && host.size() <= 255 && std::all_of(host.begin(), host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' ||
               c == ']' || c == '%' || c == '_';
    });
    if (usable) return "http://" + host;
    return "http://" + UrlHost(req.local_addr) + ":" + std::to_string(req.local_port);
}

void EsclResources::Capabilities(const httplib::Request& req, httplib::Response& res)
{
    const auto scanner = catalog_.Find(req.matches[1].str(), kFirstReading);
    catalog_.RefreshIfOlder(kReadingAge);
    if (!scanner) return NoScanner(res);
    res.set_content(CapabilitiesWriter::Write(*scanner, BaseUrl(req)), kXml);
}

void EsclResources::NoScanner(httplib::Response& res) const
{
    // Before the scanners could be read (a session has had them since the
    // start), nothing is known yet.
    if (!catalog_.Read()) {
        res.set_header("Retry-After", std::to_string(kRetryAfterSeconds));
        return Plain(res, 503, "The scanners are in use");
    }
    Plain(res, 404, "No such scanner");
}

std::string EsclResources::AdfState(const EsclScanner& scanner)
{
    const auto jobs = jobs_.JobsOf(scanner.path);
    if (!jobs.empty()) {
        const DeviceStatus device = jobs.back()->GetStatus().device;
        if (device == DeviceStatus::Jammed) return "ScannerAdfJam";
        if (device == DeviceStatus::CoverOpen) return "ScannerAdfDoorOpen";
    }
    // Without a sensor a look would tell nothing: the feeder counts as loaded.
    if (!scanner.facts.feederSensor) return "ScannerAdfLoaded";
    return feeders_.Loaded(scanner.name) ? "ScannerAdfLoaded" : "ScannerAdfEmpty";
}

std::optional<bool> EsclResources::LookAtFeeder(const std::string& name)
{
    ScannerLease::Hold hold = lease_.TryAcquire(ScannerLease::User::Catalog);
    if (!hold) return std::nullopt;
    std::lock_guard<std::mutex> libraryLock(libraryLock_);
    // Only read: a source chosen here could outlast the device's closing
    // in some backends and reach the next session.
    std::optional<bool> loaded;
    if (library_.OpenScanner(ToAnsiText(name))) loaded = library_.IsFeederLoaded() != 0;
    library_.ReleaseScanner();
    return loaded;
}

void EsclResources::Status(const httplib::Request& req, httplib::Response& res)
{
    const auto scanner = catalog_.Find(req.matches[1].str(), kFirstReading);
    if (!scanner) return NoScanner(res);
    const auto holder = lease_.Holder();
    const bool processing = holder == ScannerLease::User::Session || holder == ScannerLease::User::EsclJob;
    std::vector<StatusWriter::Job> jobs;
    for (const auto& job : jobs_.JobsOf(scanner->path)) {
        const ScanJob::Status status = job->GetStatus();
        jobs.push_back(StatusWriter::Job{"/" + scanner->path + "/ScanJobs/" + job->Uuid(), job->Uuid(),
                                         status.age.count(), status.pages, StateName(status.state),
                                         StateReason(status.state)});
    }
    const std::string adf = scanner->facts.feeder ? AdfState(*scanner) : std::string();
    res.set_content(StatusWriter::Write(processing, adf, jobs), kXml);
}

std::shared_ptr<ScanJob> EsclResources::StartJob(const EsclScanner& scanner, EsclScanRequest request,
                                                 const httplib::Request& req, httplib::Response& res,
                                                 const std::string& kind)
{
    ScannerLease::Hold hold = lease_.TryAcquire(ScannerLease::User::EsclJob, kCatalogWait);
    if (!hold) {
        LogWriter(kServerLog, kind + " scan from " + PeerAddress(req) + " refused: the scanner is busy");
        res.set_header("Retry-After", std::to_string(kRetryAfterSeconds));
        Plain(res, 503, "The scanner is busy");
        return nullptr;
    }
    return jobs_.Add(std::make_unique<ScanJob>(library_, libraryLock_, std::move(hold), scanner, std::move(request),
                                               PeerAddress(req), kind));
}

void EsclResources::CreateJob(const httplib::Request& req, httplib::Response& res)
{
    const auto scanner = catalog_.Find(req.matches[1].str(), kFirstReading);
    if (!scanner) return NoScanner(res);
    std::string failure;
    const auto request = ScanSettingsReader::Read(req.body, failure);
    if (!request) {
        LogWriter(kServerLog, "eSCL scan from " + PeerAddress(req) + " refused: " + failure);
        return Plain(res, 400, "Unreadable ScanSettings: " + failure);
    }
    const ScannerFacts& facts = scanner->facts;
    const bool feeder = request->source == EsclScanRequest::Source::Feeder;
    if ((feeder && !facts.feeder) || (!feeder && !facts.flatbed) || (request->duplex && !facts.duplex)) {
        LogWriter(kServerLog, "eSCL scan from " + PeerAddress(req) + " refused: " + lq::PeerText(scanner->name) +
                                  " has no such input source");
        return Plain(res, 409, "The scanner has no such input source");
    }
    const auto job = StartJob(*scanner, *request, req, res, "eSCL");
    if (!job) return;
    res.status = 201;
    res.set_header("Location", BaseUrl(req) + "/" + scanner->path + "/ScanJobs/" + job->Uuid());
}

std::shared_ptr<ScanJob> EsclResources::FindJob(const httplib::Request& req) const
{
    auto job = jobs_.Find(req.matches[2].str());
    if (job && !SamePath(job->Scanner(), req.matches[1].str())) job.reset();
    return job;
}

void EsclResources::StreamPage(const std::shared_ptr<ScanJob>& job, httplib::Response& res)
{
    res.status = 200;
    const auto taken = std::make_shared<bool>(false);
    res.set_chunked_content_provider(
        job->Request().format,
        [job, taken](std::size_t, httplib::DataSink& sink) {
            *taken = true;
            const bool ok = job->SendPage([&sink](const void* data, std::size_t size) {
                return sink.write(static_cast<const char*>(data), size);
            });
            if (ok) sink.done();
            return ok;
        },
        [job, taken](bool) {
            if (!*taken) job->DropPage();
        });
}

void EsclResources::NextDocument(const httplib::Request& req, httplib::Response& res)
{
    const auto job = FindJob(req);
    if (!job) return Plain(res, 404, "No such job");
    switch (job->NextPage()) {
        case ScanJob::Next::Page: return StreamPage(job, res);
        // The end of the pages, also of a feeder that held none. Never 409:
        // some clients take that for a jam.
        case ScanJob::Next::NoMorePages: return Plain(res, 404, "No further page");
        case ScanJob::Next::Busy:
            res.set_header("Retry-After", std::to_string(kRetryAfterSeconds));
            return Plain(res, 503, "A page of this job is under way");
        default: return Plain(res, 500, "The scanner gave no page");
    }
}

void EsclResources::DeleteJob(const httplib::Request& req, httplib::Response& res)
{
    const auto job = FindJob(req);
    if (!job) return Plain(res, 404, "No such job");
    job->Cancel();
    res.status = 200;
}

}  // namespace lq

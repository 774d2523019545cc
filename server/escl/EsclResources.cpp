/*
 * Serves the eSCL HTTP resources: scanner capabilities and status, job creation, page fetching,
 * image info and job deletion. Register ties each method and path to a handler; the path patterns
 * capture the scanner path as captures[1] and the job UUID as captures[2]. A scan flows through
 * CreateJob, which checks the scanner, the body type, any bar on the peer, the ScanSettings and
 * the input source before StartJob takes the scanner lease and adds the job to the table.
 * NextDocument then asks the job for each page and streams it through SendPage or DropPage, and
 * DeleteJob cancels the job. The document settings are shared state behind documentsMutex_, and
 * feeder looks take the lease as the catalog user only when it is free.
 */
#include "server/escl/EsclResources.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "common/PeerText.h"
#include "common/Unitverosinfo.h"
#include "server/escl/CapabilitiesWriter.h"
#include "server/escl/EsclJob.h"
#include "server/escl/ScanImageInfoWriter.h"
#include "server/escl/ScanJobTable.h"
#include "server/escl/ScannerCatalog.h"
#include "server/escl/StatusWriter.h"
#include "server/http/HttpRouter.h"
#include "server/http/RefusalLog.h"
#include "server/jobs/ScannerLease.h"
#include "server/output/StepsChoice.h"
#include "server/scanner/ScannerLibrary.h"

namespace lq {

namespace {

constexpr const char* kXml = "text/xml";
// Matches "/eSCL" alone or followed by a dash and eight lowercase hex digits; SamePath accepts
// either form for a job.
constexpr const char* kScannerPattern = R"(/(eSCL(?:-[0-9a-f]{8})?))";
// A lowercase 8-4-4-4-12 UUID; appended to the scanner pattern it becomes the second capture.
constexpr const char* kJobPattern = R"(/ScanJobs/([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}))";
// The first reading of the scanners after a start is waited for this long.
constexpr std::chrono::seconds kFirstReading{5};
// Requests now and then bring the list up to date.
constexpr std::chrono::seconds kReadingAge{60};
// A scan waits this long for the server's own short look at its scanners.
constexpr std::chrono::seconds kCatalogWait{5};

void Plain(HttpResponse& res, int status, const std::string& text)
{
    res.status = status;
    // Every plain answer ends with a newline.
    res.SetContent(text + "\n", "text/plain; charset=utf-8");
}

// ScanSettings are XML; a form or plain text is what a page of another site
// can send without asking first.
bool XmlType(const std::string& type)
{
    // Exact XML types or any "+xml" suffix type, so "application/vnd.x+xml" passes; the size check
    // keeps a bare "+xml" out.
    return type == "text/xml" || type == "application/xml" ||
           (type.size() > 4 && type.compare(type.size() - 4, 4, "+xml") == 0);
}

// Whole pixels as a device counts them; `slack` as the job gives a region's
// far corner.
long long Pixels(double inches, int resolution, double slack)
{
    // The 1e-9 stops a product such as 2550 that floats to 2549.999… from losing a pixel. With a
    // region of 1000/300 inch at 200 dpi: 666.67 + 0.4 floors to 667, where no slack gives 666.
    return static_cast<long long>(std::floor(inches * resolution + slack + 1e-9));
}

std::string StateName(EsclJob::State state)
{
    switch (state) {
        case EsclJob::State::Pending: return "Pending";
        case EsclJob::State::Processing: return "Processing";
        case EsclJob::State::Completed: return "Completed";
        case EsclJob::State::Canceled: return "Canceled";
        // Aborted and any other value read as Aborted.
        default: return "Aborted";
    }
}

std::string StateReason(EsclJob::State state)
{
    switch (state) {
        case EsclJob::State::Processing: return "JobScanning";
        case EsclJob::State::Completed: return "JobCompletedSuccessfully";
        case EsclJob::State::Canceled: return "JobCanceledByUser";
        case EsclJob::State::Aborted: return "AbortedBySystem";
        // Pending has no reason and gives an empty string.
        default: return "";
    }
}

bool SamePath(const EsclScanner& scanner, const std::string& path)
{
    // A job is reachable under the scanner's own path or under "eSCL-" plus the first eight
    // characters of its UUID.
    return path == scanner.path || path == "eSCL-" + scanner.uuid.substr(0, 8);
}

// An address as a URL host ("[::1]", "127.0.0.1").
std::string UrlHost(std::string address)
{
    if (address.rfind("::ffff:", 0) == 0 && address.find('.') != std::string::npos) address.erase(0, 7);
    return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

}  // namespace

EsclResources::EsclResources(ScannerCatalog& catalog, ScanJobTable& jobs, ScannerLease& lease, RefusalLog& refusals)
    : catalog_(catalog), jobs_(jobs), lease_(lease), refusals_(refusals), feeders_([this](const std::string& name) {
          return LookAtFeeder(name);
      })
{
}

void EsclResources::Register(HttpRouter& router)
{
    const std::string scanner = kScannerPattern;
    // Job paths sit under a scanner path, so captures[1] is always the scanner and captures[2] the
    // job.
    const std::string job = scanner + kJobPattern;
    router.Add("GET", scanner + "/ScannerCapabilities",
               [this](HttpRequest& req, HttpResponse& res) { Capabilities(req, res); });
    router.Add("GET", scanner + "/ScannerStatus", [this](HttpRequest& req, HttpResponse& res) { Status(req, res); });
    router.Add("POST", scanner + "/ScanJobs", [this](HttpRequest& req, HttpResponse& res) { CreateJob(req, res); });
    router.Add("GET", job + "/NextDocument", [this](HttpRequest& req, HttpResponse& res) { NextDocument(req, res); });
    router.Add("GET", job + "/ScanImageInfo", [this](HttpRequest& req, HttpResponse& res) { ImageInfo(req, res); });
    router.Add("DELETE", job, [this](HttpRequest& req, HttpResponse& res) { DeleteJob(req, res); });
}

std::string EsclResources::BaseUrl(const HttpRequest& req)
{
    const std::string scheme = req.tls ? "https://" : "http://";
    const auto host = req.Header("Host");
    // The Host header is preferred, so Location and capability URLs use the name the client itself
    // used.
    if (host && !host->empty()) return scheme + *host;
    return scheme + UrlHost(req.localAddress) + ":" + std::to_string(req.localPort);
}

void EsclResources::Capabilities(const HttpRequest& req, HttpResponse& res)
{
    // Waits up to kFirstReading for the first catalog reading; after that, a refresh starts only
    // when the reading is older than kReadingAge.
    const auto scanner = catalog_.Find(req.captures[1], kFirstReading);
    catalog_.RefreshIfOlder(kReadingAge);
    if (!scanner) return NoScanner(res);
    res.SetContent(CapabilitiesWriter::Write(*scanner, BaseUrl(req)), kXml);
}

void EsclResources::NoScanner(HttpResponse& res) const
{
    // Before the scanners could be read (a session has had them since the
    // start), nothing is known yet.
    if (!catalog_.Read()) {
        // Before the first reading, a 503 with Retry-After asks the client to come back instead of
        // calling the scanner unknown.
        res.SetHeader("Retry-After", std::to_string(kRetryAfterSeconds));
        return Plain(res, 503, "The scanners are in use");
    }
    Plain(res, 404, "No such scanner");
}

std::string EsclResources::AdfState(const EsclScanner& scanner)
{
    const auto jobs = jobs_.JobsOf(scanner.path);
    if (!jobs.empty()) {
        // Only the newest job's last page request can report a jam or an open door.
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
    // No wait here: while a scan or session holds the scanner, the look gives nullopt instead of
    // blocking a status request.
    ScannerLease::Hold hold = lease_.TryAcquire(ScannerLease::User::Catalog);
    if (!hold) return std::nullopt;
    ScannerUse use = hold.Use();
    ScannerLibrary& library = use.Library();
    // Only read: a source chosen here could outlast the device's closing
    // in some backends and reach the next session.
    std::optional<bool> loaded;
    // loaded stays empty when the device cannot be opened; ReleaseScanner runs either way.
    if (library.OpenScanner(ToAnsiText(name))) loaded = library.IsFeederLoaded();
    library.ReleaseScanner();
    return loaded;
}

void EsclResources::Status(const HttpRequest& req, HttpResponse& res)
{
    const auto scanner = catalog_.Find(req.captures[1], kFirstReading);
    if (!scanner) return NoScanner(res);
    const auto holder = lease_.Holder();
    // Only a session or an eSCL job counts as processing; the catalog's own short looks do not.
    const bool processing = holder == ScannerLease::User::Session || holder == ScannerLease::User::EsclJob;
    std::vector<StatusWriter::Job> jobs;
    for (const auto& job : jobs_.JobsOf(scanner->path)) {
        const EsclJob::Status status = job->GetStatus();
        jobs.push_back(StatusWriter::Job{"/" + scanner->path + "/ScanJobs/" + job->Uuid(), job->Uuid(),
                                         status.age.count(), status.pages, StateName(status.state),
                                         StateReason(status.state)});
    }
    // A scanner without a feeder reports no ADF state at all.
    const std::string adf = scanner->facts.feeder ? AdfState(*scanner) : std::string();
    res.SetContent(StatusWriter::Write(processing, adf, jobs), kXml);
}

void EsclResources::SetDocuments(const DocumentSettings& documents)
{
    // Settings can change while requests read them; Documents hands back a copy under the same
    // lock.
    std::lock_guard<std::mutex> lock(documentsMutex_);
    documents_ = documents;
}

DocumentSettings EsclResources::Documents() const
{
    std::lock_guard<std::mutex> lock(documentsMutex_);
    return documents_;
}

DocumentSteps EsclResources::EsclSteps(const EsclScanRequest& request) const
{
    const DocumentSettings documents = Documents();
    StepsRequest asked;
    asked.output = StepsRequest::OutputOf(request.format);
    asked.straighten = documents.straighten;
    asked.textLayer = documents.SearchablePdf();
    // A PDF without its text layer is still a PDF every client takes.
    asked.missing = StepsRequest::Missing::WithoutText;
    const StepsChoice choice = StepsChoice::For(asked, documents);
    // The steps still run; the log only names the OCR languages that could not be had.
    if (!choice.textLeftOut.empty())
        LogWriter(kServerLog, "eSCL: PDF without a text layer: [Documents] OcrLanguages: " + choice.textLeftOut);
    return choice.steps;
}

std::shared_ptr<EsclJob> EsclResources::StartJob(const EsclScanner& scanner, EsclScanRequest request,
                                                 const HttpRequest& req, HttpResponse& res, const std::string& kind,
                                                 bool asked, DocumentSteps steps)
{
    // Waits up to kCatalogWait, long enough for the catalog's short look to give the lease back.
    ScannerLease::Hold hold = lease_.TryAcquire(ScannerLease::User::EsclJob, kCatalogWait);
    if (!hold) {
        // Each refusal is noted per peer in refusals_ together with its reason.
        refusals_.Note(req.peer, kind + " scan from " + req.peer + " refused: the scanner is busy");
        res.SetHeader("Retry-After", std::to_string(kRetryAfterSeconds));
        Plain(res, 503, "The scanner is busy");
        return nullptr;
    }
    // asked is passed to the table with the peer; eSCL jobs pass false.
    return jobs_.Add(
        std::make_unique<EsclJob>(std::move(hold), scanner, std::move(request), req.peer, kind, std::move(steps)),
        req.peer, asked);
}

void EsclResources::CreateJob(const HttpRequest& req, HttpResponse& res)
{
    const auto scanner = catalog_.Find(req.captures[1], kFirstReading);
    if (!scanner) return NoScanner(res);
    // Checked before the body is parsed, so a form or plain text from another site never starts a
    // scan.
    if (!XmlType(req.MediaType())) {
        refusals_.Note(req.peer, "eSCL scan from " + req.peer + " refused: ScanSettings that are no XML");
        return Plain(res, 415, "ScanSettings are taken as XML only");
    }
    if (const auto barred = jobs_.BarredFor(req.peer); barred.count() > 0) {
        refusals_.Note(req.peer, "eSCL scan from " + req.peer + " refused: its last job was never read");
        // The bar's remaining seconds become the Retry-After value.
        res.SetHeader("Retry-After", std::to_string(barred.count()));
        return Plain(res, 503, "Your last job was never read; try again later");
    }
    std::string failure;
    const auto request = ScanSettingsReader::Read(req.body, failure);
    if (!request) {
        refusals_.Note(req.peer, "eSCL scan from " + req.peer + " refused: " + failure);
        return Plain(res, 400, "Unreadable ScanSettings: " + failure);
    }
    // Feeder versus platen, and duplex, must be among the scanner's sources, or the answer is 409.
    if (!scanner->facts.HasSource(request->source == EsclScanRequest::Source::Feeder, request->duplex)) {
        refusals_.Note(req.peer, "eSCL scan from " + req.peer + " refused: " + lq::PeerText(scanner->name) +
                                     " has no such input source");
        return Plain(res, 409, "The scanner has no such input source");
    }
    const auto job = StartJob(*scanner, *request, req, res, "eSCL", false, EsclSteps(*request));
    if (!job) return;
    // 201 with an absolute Location that the client uses for NextDocument and DELETE.
    res.status = 201;
    res.SetHeader("Location", BaseUrl(req) + "/" + scanner->path + "/ScanJobs/" + job->Uuid());
}

std::shared_ptr<EsclJob> EsclResources::FindJob(const HttpRequest& req, bool ask) const
{
    // Another address gets what it would get for no job at all.
    auto job = jobs_.FindFor(req.captures[2], req.peer, ask);
    // A UUID found under another scanner's path is treated as not found.
    if (job && !SamePath(job->Scanner(), req.captures[1])) job.reset();
    return job;
}

void EsclResources::StreamPage(const std::shared_ptr<EsclJob>& job, HttpResponse& res)
{
    res.status = 200;
    const std::string& format = job->Request().format;
    // Both callbacks hold the job's shared_ptr, keeping it alive while the page streams; DropPage
    // runs when the page is not sent. Plain text gets a charset.
    res.SetStream(
        format == "text/plain" ? "text/plain; charset=utf-8" : format,
        [job](const HttpResponse::Sink& sink) { return job->SendPage(sink); }, [job] { job->DropPage(); });
}

void EsclResources::NextDocument(const HttpRequest& req, HttpResponse& res)
{
    const auto job = FindJob(req, true);
    if (!job) return Plain(res, 404, "No such job");
    // A page is scanned for each GET; HEAD would scan one nobody takes.
    if (req.method == "HEAD") return Plain(res, 405, "Ask for the page with GET");
    // Only a Page result leads to a stream; the others answer at once.
    switch (job->NextPage()) {
        case EsclJob::Next::Page: return StreamPage(job, res);
        // The end of the pages, also of a feeder that held none. Never 409:
        // some clients take that for a jam.
        case EsclJob::Next::NoMorePages: return Plain(res, 404, "No further page");
        case EsclJob::Next::Busy:
            // Busy means another request of this job is running, so the client is asked to retry.
            res.SetHeader("Retry-After", std::to_string(kRetryAfterSeconds));
            return Plain(res, 503, "A page of this job is under way");
        // Failed, and any other result, gives 500.
        default: return Plain(res, 500, "The scanner gave no page");
    }
}

void EsclResources::ImageInfo(const HttpRequest& req, HttpResponse& res)
{
    const auto job = FindJob(req, false);
    if (!job) return Plain(res, 404, "No such job");
    // The page as it was asked for: the device gives whole pixels of that
    // region, the formats sent carry their own sizes.
    const EsclScanRequest& request = job->Request();
    const ScannerFacts& facts = job->Scanner().facts;
    ScanImageInfoWriter::Info info;
    info.uri = "/" + job->Scanner().path + "/ScanJobs/" + job->Uuid();
    info.uuid = job->Uuid();
    // The region is in 1/300 inch and is clamped to the device: a width of 3000 on an 8.5-inch
    // scanner gives 8.5 inches.
    const double width =
        request.region ? std::min(request.region->width / 300.0, facts.widthInches) : facts.widthInches;
    const double height =
        request.region ? std::min(request.region->height / 300.0, facts.heightInches) : facts.heightInches;
    // The slack applies only to a region; a whole-bed page floors plainly.
    const double slack = request.region ? 0.4 : 0.0;
    info.width = Pixels(width, request.resolution, slack);
    info.height = Pixels(height, request.resolution, slack);
    switch (request.colorMode) {
        // One bit per pixel rounded up to whole bytes: 2550 pixels give 319 bytes; grayscale gives
        // 2550, color three bytes each, 7650.
        case EsclScanRequest::ColorMode::BlackAndWhite: info.bytesPerLine = (info.width + 7) / 8; break;
        case EsclScanRequest::ColorMode::Grayscale: info.bytesPerLine = info.width; break;
        default: info.bytesPerLine = info.width * 3; break;
    }
    res.SetContent(ScanImageInfoWriter::Write(info), kXml);
}

void EsclResources::DeleteJob(const HttpRequest& req, HttpResponse& res)
{
    const auto job = FindJob(req, false);
    if (!job) return Plain(res, 404, "No such job");
    // A page under way stops at its next bytes; the answer is 200 with no body.
    job->Cancel();
    res.status = 200;
}

}  // namespace lq

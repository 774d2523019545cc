/*
 * Serves the built-in web page, its icon and POST /scan. The root lists the catalog's scanners,
 * each as a form with its sources, resolutions and formats, plus a script that polls the scanner's
 * ScannerStatus. POST /scan checks the form against the scanner's facts, starts a job through
 * EsclResources and answers with the scanned file. A flatbed scan streams its one page straight
 * into the response. A feeder run is first saved to a file in the private temp folder. That file
 * is read back with pread during the download and unlinked when the download ends. Refusals answer
 * an HTML error page with status 404, 409, 500 or 503.
 */
#include "server/escl/WebPage.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include "common/UniqueFd.h"
#include "common/Unitverosinfo.h"
#include "server/escl/EsclJob.h"
#include "server/escl/EsclResources.h"
#include "server/escl/IconImage.h"
#include "server/escl/ScannerCatalog.h"
#include "server/http/HttpRouter.h"
#include "server/jobs/PrivateTempFolder.h"
#include "server/output/StepsChoice.h"
#include "server/settings/DocumentSettings.h"

namespace lq {

namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";
// How long a request waits for the catalog's first reading; once a reading exists, requests never
// wait.
constexpr std::chrono::seconds kFirstReading{5};

// Covers both text and quoted attribute values: & < > " ' each become an entity.
std::string Escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

constexpr const char* kStyle = R"(
:root { color-scheme: light; --accent: #1f6feb; --ink: #1d2430; --muted: #5b6574; --line: #d8dee6; }
* { box-sizing: border-box; }
body { margin: 0; font: 16px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, "DejaVu Sans", sans-serif;
       color: var(--ink); background: #f3f5f8; }
header { display: flex; align-items: center; gap: 12px; padding: 14px 20px; background: #222b38; color: #fff; }
header h1 { font-size: 1.3rem; margin: 0; font-weight: 600; }
main { max-width: 760px; margin: 0 auto; padding: 16px; }
.intro { color: var(--muted); margin: 4px 0 16px; }
.scanner { background: #fff; border: 1px solid var(--line); border-radius: 10px; padding: 16px 18px; margin-bottom: 16px; }
.scanner h2 { font-size: 1.1rem; margin: 0 0 4px; overflow-wrap: anywhere; }
.state { margin: 0 0 12px; font-size: .9rem; color: var(--muted); }
.state::before { content: ""; display: inline-block; width: .65em; height: .65em; border-radius: 50%;
                 background: #2da44e; margin-right: .45em; }
.state.busy::before { background: #d29922; }
.state.gone::before { background: #cf222e; }
form { display: grid; grid-template-columns: repeat(auto-fit, minmax(150px, 1fr)); gap: 10px 14px; align-items: end; }
label { display: flex; flex-direction: column; font-size: .85rem; color: var(--muted); gap: 4px; }
label.check { flex-direction: row; align-items: center; min-height: 44px; font-size: .95rem; color: var(--ink); }
label.check input { width: 22px; height: 22px; margin: 0 6px 0 0; }
select, button { font: inherit; min-height: 44px; border-radius: 8px; }
select { padding: 6px 8px; border: 1px solid var(--line); background: #fff; color: var(--ink); }
button { border: 0; background: var(--accent); color: #fff; font-weight: 600; padding: 0 18px; cursor: pointer; }
button:disabled { background: #8aa9d6; cursor: progress; }
.empty { background: #fff; border: 1px dashed var(--line); border-radius: 10px; padding: 24px; text-align: center; }
footer { color: var(--muted); font-size: .8rem; text-align: center; padding: 8px 16px 24px; }
)";

// Works on each scanner section. For a feeder source it limits the format to PDF or text, as Scan
// requires, and it polls /<data-path>/ScannerStatus every 2 s. After a submit the button stays
// disabled for at least three successful polls, and then until a poll reports the scanner not
// Processing.
constexpr const char* kScript = R"(
(function () {
  var pwg = "http://www.pwg.org/schemas/2010/12/sm";
  document.querySelectorAll("section.scanner").forEach(function (section) {
    var form = section.querySelector("form");
    var state = section.querySelector(".state");
    var button = form.querySelector("button");
    var format = form.elements.format;
    var searchable = form.elements.searchable;
    function feederRun() { return form.elements.source.value !== "Platen"; }
    function follow() {
      // A feeder run becomes one document: a PDF, or the text.
      Array.prototype.forEach.call(format.options, function (o) {
        o.disabled = feederRun() && o.value !== "pdf" && o.value !== "txt";
      });
      if (feederRun() && format.value !== "txt") format.value = "pdf";
      // Searchable text goes into a PDF; a text file is nothing else.
      if (searchable) searchable.disabled = format.value !== "pdf";
    }
    form.elements.source.addEventListener("change", follow);
    format.addEventListener("change", follow);
    follow();
    var waiting = 0;
    form.addEventListener("submit", function () {
      setTimeout(function () { button.disabled = true; button.textContent = "Scanning\u2026"; }, 0);
      waiting = 3;
    });
    function show(text, kind) { state.textContent = text; state.className = "state" + (kind ? " " + kind : ""); }
    function poll() {
      fetch("/" + section.dataset.path + "/ScannerStatus", {cache: "no-store"})
        .then(function (r) { if (!r.ok) throw new Error(); return r.text(); })
        .then(function (text) {
          var xml = new DOMParser().parseFromString(text, "text/xml");
          var node = xml.getElementsByTagNameNS(pwg, "State")[0];
          var busy = node && node.textContent === "Processing";
          show(busy ? "In use" : "Ready", busy ? "busy" : "");
          if (waiting > 0) waiting--;
          if (!busy && waiting === 0) { button.disabled = false; button.textContent = "Scan"; }
        })
        .catch(function () { show("Not reachable", "gone"); });
    }
    poll();
    setInterval(poll, 2000);
  });
})();
)";

// Both the value and the label are escaped.
std::string Option(const std::string& value, const std::string& text, bool selected)
{
    return "<option value=\"" + Escape(value) + "\"" + (selected ? " selected" : "") + ">" + Escape(text) + "</option>";
}

std::string Check(const std::string& name, const std::string& text, bool checked)
{
    return "<label class=\"check\"><input type=\"checkbox\" name=\"" + name + "\" value=\"1\"" +
           (checked ? " checked" : "") + "> " + Escape(text) + "</label>\n";
}

std::string ScannerSection(const EsclScanner& scanner, const DocumentSettings& documents)
{
    // Text is offered when its languages are there.
    std::string failure;
    // failure is not shown. Only whether text is offered counts, and that adds the TXT format and
    // the Searchable box.
    const bool text = documents.LanguagesInstalled(failure);
    const ScannerFacts& facts = scanner.facts;
    std::string sources;
    if (facts.flatbed) sources += Option("Platen", "Flatbed", true);
    // The feeder is preselected only when there is no flatbed.
    if (facts.feeder) sources += Option("Feeder", "Document feeder", !facts.flatbed);
    if (facts.duplex) sources += Option("FeederDuplex", "Document feeder, both sides", false);
    // 300 dpi, or the nearest the scanner offers.
    int chosen = 0;
    // The nearest to 300 is chosen, and ties keep the earlier one: offered 200, 400 and 600 picks
    // 200, since 400 is no nearer. With none offered, no resolution option is written.
    for (int dpi : facts.resolutions) {
        if (chosen == 0 || std::abs(dpi - 300) < std::abs(chosen - 300)) chosen = dpi;
    }
    std::string resolutions;
    for (int dpi : facts.resolutions)
        resolutions += Option(std::to_string(dpi), std::to_string(dpi) + " dpi", dpi == chosen);
    // The scanner's name and path are escaped, and the hidden scanner field carries the path that
    // Scan looks up.
    return "<section class=\"scanner\" data-path=\"" + Escape(scanner.path) + "\">\n<h2>" + Escape(scanner.name) +
           "</h2>\n<p class=\"state\" aria-live=\"polite\">Ready</p>\n"
           "<form method=\"post\" action=\"/scan\">\n<input type=\"hidden\" name=\"scanner\" value=\"" +
           Escape(scanner.path) + "\">\n<label>Source <select name=\"source\">" + sources +
           "</select></label>\n<label>Format <select name=\"format\">" + Option("jpeg", "JPEG image", true) +
           Option("png", "PNG image", false) + Option("pdf", "PDF document", false) +
           (text ? Option("txt", "Text (TXT)", false) : std::string()) +
           "</select></label>\n<label>Colour <select name=\"color\">" + Option("RGB24", "Colour", true) +
           Option("Grayscale8", "Gray", false) + Option("BlackAndWhite1", "Black and white", false) +
           "</select></label>\n<label>Resolution <select name=\"resolution\">" + resolutions + "</select></label>\n" +
           Check("straighten", "Straighten", documents.straighten) +
           (text ? Check("searchable", "Searchable text", documents.SearchablePdf()) : std::string()) +
           "<button type=\"submit\">Scan</button>\n</form>\n</section>\n";
}

std::string Page(const std::string& title, const std::string& body)
{
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           Escape(title) + "</title>\n<link rel=\"icon\" href=\"/icon.png\">\n<style>" + kStyle +
           "</style>\n</head>\n<body>\n<header><img src=\"/icon.png\" alt=\"\" width=\"40\" height=\"40\">"
           "<h1>Lanternquill Server</h1></header>\n<main>\n" +
           body + "</main>\n</body>\n</html>\n";
}

// Local time as year, month and day, a dash, then hour, minute and second, for the download's file
// name.
std::string Timestamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

void Error(HttpResponse& res, int status, const std::string& title, const std::string& text)
{
    res.status = status;
    res.SetContent(WebPage::ErrorHtml(title, text), kHtml);
}

}  // namespace

WebPage::WebPage(ScannerCatalog& catalog, EsclResources& resources, PrivateTempFolder& temp)
    : catalog_(catalog), resources_(resources), temp_(temp)
{
}

std::string WebPage::Html(const std::vector<EsclScanner>& scanners, const DocumentSettings& documents)
{
    std::string body =
        "<p class=\"intro\">The scanners this server shares. Scan here, or with any driverless "
        "(eSCL, AirScan) scanning app on this network.</p>\n";
    for (const EsclScanner& scanner : scanners) body += ScannerSection(scanner, documents);
    // The script is added once, after all sections, and finds every section itself.
    if (scanners.empty()) body += "<p class=\"empty\">No scanner is shared at the moment.</p>\n";
    body += std::string("<script>") + kScript + "</script>\n";
    return Page("Lanternquill Server", body);
}

std::string WebPage::ErrorHtml(const std::string& title, const std::string& text)
{
    return Page(title, "<section class=\"scanner\"><h2>" + Escape(title) + "</h2>\n<p>" + Escape(text) +
                           "</p>\n<p><a href=\"/\">Back to the scanners</a></p></section>\n");
}

void WebPage::Register(HttpRouter& router)
{
    router.Add("GET", "/", [this](HttpRequest&, HttpResponse& res) {
        // This only asks the catalog thread to reread; this answer still comes from the last
        // reading.
        catalog_.RefreshIfOlder(std::chrono::seconds(60));
        res.SetHeader("Cache-Control", "no-store");
        // Waits up to kFirstReading only while nothing has been read yet.
        res.SetContent(Html(catalog_.Scanners(kFirstReading), resources_.Documents()), kHtml);
    });
    router.Add("GET", "/icon.png", [](HttpRequest&, HttpResponse& res) {
        // The icon is the same on every request, so browsers may keep it for a day (86400 s).
        res.SetHeader("Cache-Control", "max-age=86400");
        res.SetContent(IconImage::Png(), "image/png");
    });
    router.Add("POST", "/scan", [this](HttpRequest& req, HttpResponse& res) { Scan(req, res); });
}

void WebPage::Scan(const HttpRequest& req, HttpResponse& res)
{
    const auto scanner = catalog_.Find(req.Param("scanner"), kFirstReading);
    if (!scanner) return Error(res, 404, "No such scanner", "The scanner is no longer shared.");
    EsclScanRequest request;
    const std::string source = req.Param("source");
    const std::string format = req.Param("format");
    const std::string color = req.Param("color");
    // Any source other than Platen maps to Feeder here, and the check below refuses values that
    // are none of the three.
    request.source = source == "Platen" ? EsclScanRequest::Source::Platen : EsclScanRequest::Source::Feeder;
    request.duplex = source == "FeederDuplex";
    // Unknown colours fall back to colour, and unknown formats to JPEG.
    request.colorMode = color == "BlackAndWhite1" ? EsclScanRequest::ColorMode::BlackAndWhite
                        : color == "Grayscale8"   ? EsclScanRequest::ColorMode::Grayscale
                                                  : EsclScanRequest::ColorMode::Color;
    request.format = format == "png"   ? "image/png"
                     : format == "pdf" ? "application/pdf"
                     : format == "txt" ? "text/plain"
                                       : "image/jpeg";
    const ScannerFacts& facts = scanner->facts;
    const std::string resolution = req.Param("resolution");
    // The resolution must equal an offered one as text: 300 matches, while 0300 or 300.0 do not.
    const auto offered = std::find_if(facts.resolutions.begin(), facts.resolutions.end(),
                                      [&](int dpi) { return std::to_string(dpi) == resolution; });
    const bool feeder = request.source == EsclScanRequest::Source::Feeder;
    if ((source != "Platen" && source != "Feeder" && source != "FeederDuplex") ||
        !facts.HasSource(feeder, request.duplex))
        return Error(res, 409, "Not possible", "The scanner has no such source.");
    if (offered == facts.resolutions.end())
        return Error(res, 409, "Not possible", "The scanner offers no such resolution.");
    // A feeder run may give many pages, and here only PDF or text returns them as one download,
    // which the page's script also enforces.
    if (feeder && request.format != "application/pdf" && request.format != "text/plain")
        return Error(res, 409, "Not possible", "A feeder run is returned as one PDF document or text; choose one.");
    // The resolution is taken from the facts, not parsed from the form.
    request.resolution = *offered;

    // What is done to the pages: the form's choices, in the server's languages.
    StepsRequest asked;
    asked.output = StepsRequest::OutputOf(request.format);
    asked.straighten = req.Param("straighten") == "1";
    asked.textLayer = req.Param("searchable") == "1";
    const StepsChoice choice = StepsChoice::For(asked, resources_.Documents());
    // A refusal here is logged and shown with 409, and no job is started.
    if (!choice.refusal.empty()) {
        LogWriter(kServerLog, "Web scan refused: [Documents] OcrLanguages: " + choice.refusal);
        return Error(res, 409, "No text recognition", choice.refusal + ".");
    }

    const auto job = resources_.StartJob(*scanner, request, req, res, "Web", true, choice.steps);
    // No job means the scanners are held elsewhere.
    if (!job) return Error(res, 503, "The scanner is busy", "Someone is scanning. Try again in a moment.");
    const std::string name = "scan-" + Timestamp() + "." + job->Extension();
    if (!feeder) {
        // The flatbed gives one page, which StreamPage sends as the download; nothing is saved.
        if (job->NextPage() != EsclJob::Next::Page)
            return Error(res, 500, "No page", "The scanner gave no page. Check the scanner and try again.");
        res.SetHeader("Content-Disposition", "attachment; filename=\"" + name + "\"");
        EsclResources::StreamPage(job, res);
        return;
    }
    // The file is named after the job's UUID, so two feeder runs cannot collide in the folder.
    const std::string file = "web-" + job->Uuid() + "." + job->Extension();
    // The job holds the scanners, so no session renews the folder meanwhile:
    // one a tmp cleaner removed, or replaced under its name, is given up here
    // as before a session.
    temp_.RenewLogged();
    const FileFolder& folder = temp_.files();
    std::string failure;
    // With zero pages saved, the file is removed and only an error page is sent.
    if (job->SavePages(folder, file, failure) == 0) {
        folder.Remove(file);
        return Error(res, 500, "No page", "The feeder gave no page. Load the paper and try again.");
    }
    auto fd = std::make_shared<UniqueFd>(folder.Open(file, O_RDONLY | O_CLOEXEC));
    const long long size = folder.Size(file);
    // An empty or unopenable file is removed and refused.
    if (!fd->valid() || size <= 0) {
        folder.Remove(file);
        return Error(res, 500, "No file", "The scanned pages could not be read back.");
    }
    // The file is removed when the download ends, after the job let go of
    // the scanners and a session may have renewed the folder: through a
    // descriptor of the folder it was written in.
    auto dir = std::make_shared<UniqueFd>(::fcntl(folder.Descriptor(), F_DUPFD_CLOEXEC, 0));
    res.SetHeader("Content-Disposition", "attachment; filename=\"" + name + "\"");
    // The read callback keeps fd alive through its shared_ptr. A pread that gets nothing or fails
    // gives 0.
    res.SetReader(
        job->Extension() == "txt" ? "text/plain; charset=utf-8" : "application/pdf", static_cast<std::uint64_t>(size),
        [fd](std::uint64_t offset, char* buffer, std::size_t length) -> std::size_t {
            // pread reads at the asked offset, so reads need no shared file position.
            const ssize_t got = ::pread(fd->get(), buffer, length, static_cast<off_t>(offset));
            return got > 0 ? static_cast<std::size_t>(got) : 0;
        },
        [dir, file] {
            // The file is unlinked by name relative to the duplicated directory descriptor. It is
            // therefore removed from the folder it was written in, even if the temp folder was
            // renewed since.
            if (dir->valid()) ::unlinkat(dir->get(), file.c_str(), 0);
        },
        kLongestDownload);
}

}  // namespace lq

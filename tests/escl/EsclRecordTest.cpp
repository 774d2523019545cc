// eSCL jobs and web page scans against the real server, kept as a record: the
// status and bytes of every answer, the log lines of the jobs and the scanner
// library's trace. The record in tests/data/escl/record.txt holds what the
// server did before its front ends shared one job layer.
// LQ_RECORD_SESSIONS=1 writes it anew instead of comparing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>

#include "tests/escl/EsclTestKit.h"
#include "tests/escl/HttpTestClient.h"
#include "tests/server/ServerProcess.h"

namespace lqtest {
namespace {

std::string Settings(const std::string& source, const std::string& color, const std::string& format, int dpi,
                     const std::string& region)
{
    return "<scan:ScanSettings xmlns:scan=\"http://schemas.hp.com/imaging/escl/2011/05/03\" "
           "xmlns:pwg=\"http://www.pwg.org/schemas/2010/12/sm\"><pwg:Version>2.0</pwg:Version>" +
           region + "<pwg:InputSource>" + source + "</pwg:InputSource><scan:ColorMode>" + color +
           "</scan:ColorMode><scan:DocumentFormatExt>" + format + "</scan:DocumentFormatExt><scan:XResolution>" +
           std::to_string(dpi) + "</scan:XResolution></scan:ScanSettings>";
}

std::string Region(int x, int y, int width, int height)
{
    return "<pwg:ScanRegions><pwg:ScanRegion><pwg:ContentRegionUnits>escl:ThreeHundredthsOfInches"
           "</pwg:ContentRegionUnits><pwg:XOffset>" +
           std::to_string(x) + "</pwg:XOffset><pwg:YOffset>" + std::to_string(y) + "</pwg:YOffset><pwg:Width>" +
           std::to_string(width) + "</pwg:Width><pwg:Height>" + std::to_string(height) +
           "</pwg:Height></pwg:ScanRegion></pwg:ScanRegions>";
}

// A body's length and hash; PDFs without the time they were made.
std::string Summary(const std::optional<HttpTestClient::Response>& res)
{
    if (!res) return "no answer\n";
    std::string body = res->body;
    const std::string key = "/CreationDate (D:";
    for (std::size_t at = body.find(key); at != std::string::npos; at = body.find(key, at + 1)) {
        for (std::size_t i = at + key.size(); i < body.size() && i < at + key.size() + 14; ++i) body[i] = '0';
    }
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : body) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[96];
    std::snprintf(text, sizeof text, "%d, %zu bytes, fnv1a %016llx\n", res->status, body.size(),
                  static_cast<unsigned long long>(hash));
    return text;
}

std::vector<std::string> Lines(const std::string& text, bool dropStamp)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        const std::size_t tab = line.find('\t');
        if (dropStamp && tab != std::string::npos) line = line.substr(tab + 1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string Record()
{
    ServerProcess::Options options;
    options.escl = true;
    // Jobs without document steps, as the record was made; with a text
    // layer (the default) the PDF of this page has no words and keeps its
    // bytes, but its job says so in the log and the scanner is released
    // before the page is sent.
    options.documents = {"SearchablePdf=0"};
    ServerProcess server(options);
    if (!server.start()) return "server did not start: " + server.stderrText();
    HttpTestClient http("127.0.0.1", server.esclPort());
    std::string text = "answers\n";
    // The first reading of the scanners is waited for.
    if (!http.Get("/eSCL/ScannerCapabilities")) return "no capabilities";

    // eSCL jobs: every page asked for until the job says there is none.
    const std::string jobs[] = {
        Settings("Platen", "Grayscale8", "image/png", 100, Region(45, 90, 600, 451)),
        Settings("Platen", "BlackAndWhite1", "application/pdf", 75, Region(0, 0, 2550, 3300)),
        Settings("Platen", "RGB24", "image/jpeg", 50, ""),
        Settings("Feeder", "RGB24", "image/jpeg", 30, Region(300, 300, 900, 1200)),
    };
    for (const std::string& settings : jobs) {
        const auto made = http.Post("/eSCL/ScanJobs", settings, "text/xml");
        if (!made || made->status != 201) return "no job";
        const std::string location = made->Header("Location");
        const std::string job = location.substr(location.find("/eSCL/ScanJobs/"));
        for (int page = 0; page < 12; ++page) {
            const auto res = http.Get(job + "/NextDocument");
            text += "  page " + Summary(res);
            if (!res || res->status != 200) break;
        }
    }
    // The web page: a platen page and a feeder run.
    text += "  web " + Summary(http.Post("/scan", "scanner=eSCL&source=Platen&format=png&color=RGB24&resolution=75",
                                         "application/x-www-form-urlencoded"));
    text +=
        "  web " + Summary(http.Post("/scan", "scanner=eSCL&source=Feeder&format=pdf&color=Grayscale8&resolution=75",
                                     "application/x-www-form-urlencoded"));
    server.stop();

    // Job lines, with the job's random id left out.
    text += "log\n";
    const std::regex id(" job [0-9a-f]{8} ");
    for (const std::string& line : server.logMessages()) {
        if (line.find(" job ") != std::string::npos) text += "  " + std::regex_replace(line, id, " job * ") + "\n";
    }
    text += "trace\n";
    const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    const std::string trace = server.dataRoot() + "/Brightfen/Lanternquill Server/SVCscan.log";
    for (const std::string& line : Lines(fileExists(trace) ? readFile(trace) : std::string(), true)) {
        // The server lists its scanners again whenever its reading is old,
        // which depends on how fast the machine is, not on the jobs.
        if (line.rfind("Scanners listed:", 0) == 0) continue;
        text += "  " + std::regex_replace(line, uuid, "*") + "\n";
    }
    return text;
}

}  // namespace

TEST(EsclRecordTest, JobsAndWebScansAnswerAndLogAsRecorded)
{
    const std::string path = std::string(LANTERNQUILL_TEST_DATA_DIR) + "/escl/record.txt";
    const std::string made = Record();
    if (std::getenv("LQ_RECORD_SESSIONS") != nullptr) {
        writeFile(path, made);
        return;
    }
    ASSERT_TRUE(fileExists(path));
    EXPECT_EQ(made, readFile(path));
}

}  // namespace lqtest

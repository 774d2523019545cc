// The eSCL side of the real server process over loopback HTTP.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "server/escl/ScannerUuid.h"
#include "tests/escl/EsclTestKit.h"
#include "tests/escl/HttpTestClient.h"
#include "tests/server/ImageCheck.h"
#include "tests/server/LocalChannels.h"
#include "tests/server/ProtocolClient.h"
#include "tests/server/ServerProcess.h"

namespace lqtest {
namespace {

// The two scanners the test server lists, in this order. The first is the one reached under
// "/eSCL", and both names are matched against MakeAndModel, the web page and the session's scanner
// list.
const std::string kFirst = "Noname frontend-tester (test:0)";
const std::string kSecond = "Noname frontend-tester (test:1)";

// sane-airscan's own request for a gray PNG page from the feeder.
std::string airscanSettings()
{
    // The stored request is used wherever a test needs a job to exist but does not look at its
    // pages.
    return testData("escl/airscan-scansettings.xml");
}

// Region values are in 300ths of an inch and XResolution is 100 dpi. The default 300 x 300 is one
// inch square, which AJobFromCreationToItsEnd expects back as a 100 x 100 image.
std::string platenSettings(const std::string& format = "image/png", int width = 300, int height = 300)
{
    return "<scan:ScanSettings xmlns:scan=\"http://schemas.hp.com/imaging/escl/2011/05/03\" "
           "xmlns:pwg=\"http://www.pwg.org/schemas/2010/12/sm\"><pwg:Version>2.0</pwg:Version>"
           "<pwg:ScanRegions><pwg:ScanRegion><pwg:ContentRegionUnits>escl:ThreeHundredthsOfInches"
           "</pwg:ContentRegionUnits><pwg:XOffset>0</pwg:XOffset><pwg:YOffset>0</pwg:YOffset><pwg:Width>" +
           std::to_string(width) + "</pwg:Width><pwg:Height>" + std::to_string(height) +
           "</pwg:Height></pwg:ScanRegion></pwg:ScanRegions><pwg:InputSource>Platen</pwg:InputSource>"
           "<scan:ColorMode>RGB24</scan:ColorMode><scan:DocumentFormatExt>" +
           format + "</scan:DocumentFormatExt><scan:XResolution>100</scan:XResolution></scan:ScanSettings>";
}

// The start-up report reaches stderr a little after the listeners open.
bool waitForStderr(const ServerProcess& server, const std::string& text)
{
    // Up to 1000 tries 10 ms apart, so about ten seconds before giving up.
    for (int i = 0; i < 1000; ++i) {
        if (server.stderrText().find(text) != std::string::npos) return true;
        ::usleep(10000);
    }
    return false;
}

// The path a scanner is served under: "eSCL-" and the first eight characters of the UUID made from
// this machine's identity and the scanner's name. The capabilities test checks the full UUID
// against the same Make call, so both stay in step with the server.
std::string stableIdOf(const std::string& name)
{
    return "eSCL-" + lq::ScannerUuid::Make(lq::ScannerUuid::MachineIdentity(), name).substr(0, 8);
}

// Start may run twice in one test, as AllowedClientsRefusesOthers does. The new process and client
// then replace the old ones in server_ and http_.
class EsclServer : public ::testing::Test {
protected:
    // Options come by value, so escl can be forced on without touching the caller's copy.
    void Start(ServerProcess::Options options = {})
    {
        options.escl = true;
        server_ = std::make_unique<ServerProcess>(options);
        // On failure the process's stderr is printed with the assertion.
        ASSERT_TRUE(server_->start()) << server_->stderrText();
        http_ = std::make_unique<HttpTestClient>("127.0.0.1", server_->esclPort());
    }

    // A job's path from its Location.
    std::string CreateJob(const std::string& settings, const std::string& scanner = "eSCL")
    {
        // Returns an empty path when there is no answer or the status is not 201, so callers test
        // empty() before using it.
        const auto res = http_->Post("/" + scanner + "/ScanJobs", settings, "text/xml");
        if (!res || res->status != 201) return {};
        // The job lives under the scanner's own path, which for the first
        // is "/eSCL" whichever path it was asked by.
        const std::string location = res->Header("Location");
        const std::size_t path = location.rfind('/', location.find("/ScanJobs/") - 1);
        return location.find("/ScanJobs/") == std::string::npos ? std::string() : location.substr(path);
    }

    // Gives pwg:State, or an empty string when nothing answered or the body is not XML.
    // AllowedClientsRefusesOthers relies on that empty string for a refused connection.
    std::string StateOf(const std::string& scanner = "eSCL")
    {
        const auto res = http_->Get("/" + scanner + "/ScannerStatus");
        pugi::xml_document status;
        if (!res || !status.load_string(res->body.c_str())) return {};
        // pugixml matches element names as written, so this lookup works only while the server
        // keeps the literal "scan:" and "pwg:" prefixes that the capabilities test also checks. A
        // missing element reads as "".
        return status.child("scan:ScannerStatus").child_value("pwg:State");
    }

    // Both are created by Start; a test that never calls Start has neither.
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<HttpTestClient> http_;
};

TEST_F(EsclServer, CapabilitiesWithLiteralPrefixesAndDiscreteResolutions)
{
    Start();
    const auto res = http_->Get("/eSCL/ScannerCapabilities");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    pugi::xml_document caps;
    ASSERT_TRUE(caps.load_string(res->body.c_str()));
    const pugi::xml_node root = caps.child("scan:ScannerCapabilities");
    ASSERT_TRUE(root);
    EXPECT_STREQ(root.attribute("xmlns:scan").value(), "http://schemas.hp.com/imaging/escl/2011/05/03");
    EXPECT_STREQ(root.attribute("xmlns:pwg").value(), "http://www.pwg.org/schemas/2010/12/sm");
    EXPECT_EQ(root.child_value("pwg:MakeAndModel"), kFirst);
    // The same Make call that stableIdOf cuts to eight characters, so the path and the UUID come
    // from one value.
    EXPECT_EQ(root.child_value("scan:UUID"), lq::ScannerUuid::Make(lq::ScannerUuid::MachineIdentity(), kFirst));
    // The test device: 297 x 297 mm, flatbed and feeder, no duplex.
    const pugi::xml_node platen = root.child("scan:Platen").child("scan:PlatenInputCaps");
    // 297 mm is 11.69 inches, which is 3508 in 300ths of an inch once rounded.
    EXPECT_STREQ(platen.child_value("scan:MaxWidth"), "3508");
    EXPECT_STREQ(platen.child_value("scan:MaxHeight"), "3508");
    const pugi::xml_node adf = root.child("scan:Adf");
    EXPECT_TRUE(adf.child("scan:AdfSimplexInputCaps"));
    EXPECT_FALSE(adf.child("scan:AdfDuplexInputCaps"));
    const pugi::xml_node profile = platen.child("scan:SettingProfiles").child("scan:SettingProfile");
    // Only a discrete list is offered, never a range. The comparison below also fixes the list's
    // order.
    EXPECT_FALSE(profile.child("scan:SupportedResolutions").child("scan:ResolutionRange"));
    std::vector<std::string> resolutions;
    for (const auto& r : profile.child("scan:SupportedResolutions").child("scan:DiscreteResolutions").children())
        resolutions.push_back(r.child_value("scan:XResolution"));
    EXPECT_EQ(resolutions, (std::vector<std::string>{"75", "100", "150", "200", "240", "300", "400", "600", "1200"}));
    // The second scanner by its stable path; an unknown path is no scanner.
    const auto second = http_->Get("/" + stableIdOf(kSecond) + "/ScannerCapabilities");
    ASSERT_TRUE(second);
    EXPECT_NE(second->body.find("<pwg:MakeAndModel>" + kSecond + "<"), std::string::npos);
    // A stable path that no listed scanner has answers 404 rather than falling back to the first
    // scanner.
    EXPECT_EQ(http_->Get("/eSCL-00000000/ScannerCapabilities")->status, 404);
}

// macOS reaches scanners over IPv6: one socket serves both.
TEST_F(EsclServer, AnswersOverIpv6AndIpv4)
{
    Start();
    // The stderr report is waited for because it appears a little after the listener opens.
    EXPECT_TRUE(waitForStderr(*server_, "eSCL scanning and web page: TCP port " + std::to_string(server_->esclPort())))
        << server_->stderrText();
    // Looks for the IPv6 loopback address in the kernel's interface list; without it the "::1"
    // client below could not connect.
    if (readFile("/proc/net/if_inet6").find("00000000000000000000000000000001") == std::string::npos)
        GTEST_SKIP() << "this host has no IPv6 loopback";
    HttpTestClient six("::1", server_->esclPort());
    const auto res = six.Get("/eSCL/ScannerCapabilities");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(EsclServer, DisabledScannersAreNotShared)
{
    ServerProcess::Options options;
    // With the first scanner disabled, "/eSCL" answers with the second, as the next checks show.
    // "/eSCL" means the first shared scanner, not a fixed device.
    options.scanners = {"Disabled=" + kFirst};
    Start(options);
    const auto res = http_->Get("/eSCL/ScannerCapabilities");
    ASSERT_TRUE(res);
    EXPECT_NE(res->body.find("<pwg:MakeAndModel>" + kSecond + "<"), std::string::npos);
    EXPECT_EQ(http_->Get("/" + stableIdOf(kFirst) + "/ScannerCapabilities")->status, 404);
    const auto page = http_->Get("/");
    EXPECT_EQ(page->body.find(kFirst), std::string::npos);
    EXPECT_NE(page->body.find(kSecond), std::string::npos);
}

TEST_F(EsclServer, AJobFromCreationToItsEnd)
{
    Start();
    EXPECT_EQ(StateOf(), "Idle");
    const std::string job = CreateJob(platenSettings());
    ASSERT_FALSE(job.empty());
    // The job holds the scanners from its creation.
    EXPECT_EQ(StateOf(), "Processing");
    const auto page = http_->Get(job + "/NextDocument");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->Header("Content-Type"), "image/png");
    // The page streams in chunks, which is what lets NothingWedgesWhenAPageIsLeftHalfWay cut it
    // off or slow it down.
    EXPECT_EQ(page->Header("Transfer-Encoding"), "chunked");
    int w = 0, h = 0, s = 0;
    ASSERT_TRUE(imageSize(page->body, w, h, s));
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 100);
    // A platen job ends after its page, and frees the scanners at once.
    EXPECT_EQ(StateOf(), "Idle");
    const auto more = http_->Get(job + "/NextDocument");
    EXPECT_EQ(more->status, 404);
    // Deleting a job that already ended still answers 200, and the status afterwards reports it as
    // Completed.
    EXPECT_EQ(http_->Delete(job)->status, 200);
    const auto status = http_->Get("/eSCL/ScannerStatus");
    EXPECT_NE(status->body.find("<pwg:JobState>Completed</pwg:JobState>"), std::string::npos) << status->body;
    // Who, which scanner, what, and the totals, in the service's log.
    const auto log = server_->logMessages();
    // Each phrase must appear in exactly one log line: the request with its client and settings,
    // the page sent, and the totals.
    EXPECT_EQ(logLinesWith(log, " from 127.0.0.1: " + kFirst + ", platen, colour, 100 dpi, image/png").size(), 1u);
    EXPECT_EQ(logLinesWith(log, " page 1 sent, ").size(), 1u);
    EXPECT_EQ(logLinesWith(log, "completed: 1 page, ").size(), 1u);
}

// The feeder's state as the device tells it: paper, none, or a jam that
// ended the last job in the middle of its page. An empty feeder ends its job
// with 404, never 409.
TEST_F(EsclServer, ScannerStatusTellsTheFeedersState)
{
    TempTree sane;
    // Three fake feeders. The case names below are the names their stable ids are computed from,
    // so these specs and the cases must agree.
    Start(ServerProcess::withFakeScanners(
        sane.path(),
        {"loaded;Feeder;Loaded;3;pattern", "empty;Feeder;Empty;0;pattern", "jam;Feeder;Jam;3;pattern;200000;jammed"}));
    const std::string feeder =
        "<scan:ScanSettings xmlns:scan=\"http://schemas.hp.com/imaging/escl/2011/05/03\">"
        "<scan:InputSource>Feeder</scan:InputSource><scan:XResolution>50</scan:XResolution>"
        "<scan:DocumentFormatExt>image/png</scan:DocumentFormatExt></scan:ScanSettings>";
    const auto adfState = [&](const std::string& scanner) {
        const auto res = http_->Get("/" + scanner + "/ScannerStatus");
        pugi::xml_document status;
        if (!res || !status.load_string(res->body.c_str())) return std::string();
        return std::string(status.child("scan:ScannerStatus").child_value("scan:AdfState"));
    };
    struct Case {
        const char* name;
        const char* before;
        // A jam ends the job while its page streams, so no response arrives and the check below
        // counts that as 0.
        int status;  // of the first NextDocument; 0: cut off as the page streams
        const char* after;
    };
    const Case cases[] = {
        {"Feeder Loaded", "ScannerAdfLoaded", 200, "ScannerAdfLoaded"},
        {"Feeder Empty", "ScannerAdfEmpty", 404, "ScannerAdfEmpty"},
        {"Feeder Jam", "ScannerAdfLoaded", 0, "ScannerAdfJam"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string scanner = stableIdOf(c.name);
        EXPECT_EQ(adfState(scanner), c.before);
        const std::string job = CreateJob(feeder, scanner);
        ASSERT_FALSE(job.empty());
        const auto page = http_->Get(job + "/NextDocument");
        EXPECT_EQ(page ? page->status : 0, c.status);
        // Only a successful first page leaves a job to delete; the empty and jammed cases have
        // already ended theirs.
        if (c.status == 200) {
            EXPECT_EQ(http_->Delete(job)->status, 200);
        }
        EXPECT_EQ(adfState(scanner), c.after);
        // Whatever the outcome, the scanner is back to Idle before the next case runs.
        EXPECT_EQ(StateOf(scanner), "Idle");
    }
    // A feeder run from the web page that jams says so too (its job is the
    // scanner's latest).
    const std::string jam = stableIdOf("Feeder Jam");
    const auto run = http_->Post("/scan", "scanner=" + jam + "&source=Feeder&format=pdf&color=RGB24&resolution=75",
                                 "application/x-www-form-urlencoded");
    ASSERT_TRUE(run);
    // The jam makes the web run fail, and the AdfState that follows comes from this run, the
    // scanner's latest job.
    EXPECT_NE(run->status, 200);
    EXPECT_EQ(adfState(jam), "ScannerAdfJam");
}

// Scan dialogs poll the status every few seconds while they are open; an
// opening of a USB scanner can take seconds. Polls answer from the feeder
// sensor's last reading: the one the catalog took, and the one a job left.
TEST_F(EsclServer, StatusPollsLeaveTheScannerClosed)
{
    TempTree sane;
    Start(ServerProcess::withFakeScanners(sane.path(), {"sensor;Feeder;Sensor;3;pattern"}));
    // Counts "Opened scanner" in both trace files, so an opening made by either side is seen.
    const auto openings = [&] {
        int count = 0;
        for (const char* trace : {"SVCscan.log", "SRVscan.log"}) {
            const std::string text = readFile(server_->dataRoot() + "/Brightfen/Lanternquill Server/" + trace);
            for (std::size_t at = text.find("Opened scanner"); at != std::string::npos;
                 at = text.find("Opened scanner", at + 1))
                ++count;
        }
        return count;
    };
    const auto polls = [&](const std::string& state) {
        for (int poll = 0; poll < 10; ++poll) {
            const auto res = http_->Get("/eSCL/ScannerStatus");
            ASSERT_TRUE(res);
            EXPECT_NE(res->body.find("<scan:AdfState>" + state + "<"), std::string::npos) << res->body;
        }
    };
    // Capabilities first, so the catalog's first reading, which itself opens the scanner, happens
    // before atStart is taken.
    ASSERT_EQ(http_->Get("/eSCL/ScannerCapabilities")->status, 200);
    const int atStart = openings();
    polls("ScannerAdfLoaded");
    // Ten polls may cost at most one opening; the rest must answer from the stored sensor reading.
    EXPECT_LE(openings() - atStart, 1);
    // A feeder job takes all three pages; as it ends the sensor says empty.
    const std::string job = CreateJob(
        "<scan:ScanSettings xmlns:scan=\"http://schemas.hp.com/imaging/escl/2011/05/03\">"
        "<scan:InputSource>Feeder</scan:InputSource><scan:XResolution>50</scan:XResolution>"
        "<scan:DocumentFormatExt>image/png</scan:DocumentFormatExt></scan:ScanSettings>");
    ASSERT_FALSE(job.empty());
    int pages = 0;
    while (pages < 5 && http_->Get(job + "/NextDocument")->status == 200) ++pages;
    EXPECT_EQ(pages, 3);
    const int afterJob = openings();
    polls("ScannerAdfEmpty");
    // After the job, the empty reading it left serves every poll without another opening.
    EXPECT_EQ(openings(), afterJob);
}

TEST_F(EsclServer, DocumentFormatsDecode)
{
    Start();
    for (const std::string format : {"image/jpeg", "application/pdf"}) {
        SCOPED_TRACE(format);
        const std::string job = CreateJob(platenSettings(format));
        ASSERT_FALSE(job.empty());
        const auto page = http_->Get(job + "/NextDocument");
        ASSERT_TRUE(page);
        EXPECT_EQ(page->Header("Content-Type"), format);
        TempTree tree;
        const std::string path = tree.path() + "/page";
        writeFile(path, page->body);
        std::string out;
        if (format == "application/pdf") {
            // qpdf exits 0 only when the file passes its structure check; its output is shown on
            // failure.
            EXPECT_EQ(runProgram({"qpdf", "--check", path}, out), 0) << out;
        } else {
            int w = 0, h = 0, s = 0;
            EXPECT_TRUE(imageSize(page->body, w, h, s));
        }
    }
}

TEST_F(EsclServer, RequestsItCannotServe)
{
    Start();
    struct Case {
        const char* what;
        std::string path;
        std::string body;
        int status;
    };
    // Only a duplex request on a simplex feeder gets 409, a conflict with the device; malformed or
    // unsupported documents get 400.
    const Case cases[] = {
        {"no such scanner", "/eSCL-ffffffff/ScanJobs", platenSettings(), 404},
        {"no XML", "/eSCL/ScanJobs", "<scan:ScanSettings><unclosed>", 400},
        {"another document", "/eSCL/ScanJobs", "<ScannerStatus/>", 400},
        {"a camera", "/eSCL/ScanJobs", "<ScanSettings><InputSource>Camera</InputSource></ScanSettings>", 400},
        {"a format not offered", "/eSCL/ScanJobs",
         "<ScanSettings><DocumentFormat>image/tiff</DocumentFormat></ScanSettings>", 400},
        {"a side the feeder lacks", "/eSCL/ScanJobs",
         "<ScanSettings><InputSource>Feeder</InputSource><Duplex>true</Duplex></ScanSettings>", 409},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto res = http_->Post(c.path, c.body, "text/xml");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
    }
    // A well-formed job id that was never issued gets 404 for both NextDocument and Delete.
    EXPECT_EQ(http_->Get("/eSCL/ScanJobs/12345678-1234-4234-8234-123456789abc/NextDocument")->status, 404);
    EXPECT_EQ(http_->Delete("/eSCL/ScanJobs/12345678-1234-4234-8234-123456789abc")->status, 404);
    // Nothing of this held the scanners.
    EXPECT_EQ(StateOf(), "Idle");
}

// One scanner at a time across both protocols, and nothing wedges.
TEST_F(EsclServer, AJobAndASessionKeepEachOtherOut)
{
    Start();
    const std::string job = CreateJob(airscanSettings());
    ASSERT_FALSE(job.empty());
    {
        ProtocolClient session(server_->tcpPort());
        // While the eSCL job holds the scanners, a protocol session is closed before it receives
        // anything.
        EXPECT_TRUE(session.closedWithoutData());
    }
    const auto second = http_->Post("/eSCL/ScanJobs", platenSettings(), "text/xml");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 503);
    // A second job is refused with 503 and a five-second Retry-After rather than queued.
    EXPECT_EQ(second->Header("Retry-After"), "5");
    // Cancelled, the job frees the scanners for either protocol.
    EXPECT_EQ(http_->Delete(job)->status, 200);
    // Once cancelled, the job's path is gone, so NextDocument answers 404.
    EXPECT_EQ(http_->Get(job + "/NextDocument")->status, 404);
    {
        ProtocolClient session(server_->tcpPort());
        session.opening();
        session.line("Lanternquill Pro");
        EXPECT_EQ(session.scannerList(), (std::vector<std::string>{kFirst, kSecond}));
        // While the session runs, eSCL is busy.
        EXPECT_EQ(StateOf(), "Processing");
        EXPECT_EQ(http_->Post("/eSCL/ScanJobs", platenSettings(), "text/xml")->status, 503);
        session.integer(999);
    }
    // The session frees the scanners only when it has ended on the server side, so the end marker
    // is waited for before the next job.
    ASSERT_TRUE(server_->waitForLog("============ End execution ============"));
    EXPECT_FALSE(CreateJob(platenSettings()).empty());
}

// A client that goes away in the middle of a page, and a stop of the
// listeners while a page streams: the scanners are free again at once.
TEST_F(EsclServer, NothingWedgesWhenAPageIsLeftHalfWay)
{
    Start();
    // 2480 x 3508 in 300ths of an inch is 8.27 x 11.69 inches. At 100 dpi the page is large enough
    // to still be streaming when it is cut off or stopped.
    const std::string big = platenSettings("image/png", 2480, 3508);
    std::string job = CreateJob(big);
    ASSERT_FALSE(job.empty());
    std::size_t got = 0;
    // The callback returns false once 10000 bytes have arrived, which drops the connection partway
    // through the page; Get then yields no response.
    const auto cut = http_->Get(job + "/NextDocument", {}, [&](const char*, std::size_t size) {
        got += size;
        return got < 10000;
    });
    EXPECT_FALSE(cut);
    // Polls up to 100 times 100 ms, about ten seconds, for the server to notice the dropped client
    // and release the scanners.
    for (int i = 0; i < 100 && StateOf() != "Idle"; ++i) ::usleep(100000);
    EXPECT_EQ(StateOf(), "Idle");
    EXPECT_FALSE(logLinesWith(server_->logMessages(), "failed: sending a page failed").empty());

    job = CreateJob(big);
    ASSERT_FALSE(job.empty());
    std::atomic<bool> started{false};
    // A second client reads slowly, 20 ms per chunk, so the page is still streaming when the
    // listeners are stopped.
    std::thread reader([&] {
        HttpTestClient slow("127.0.0.1", server_->esclPort());
        slow.Get(job + "/NextDocument", {}, [&](const char*, std::size_t) {
            started = true;
            ::usleep(20000);
            return true;
        });
    });
    // Waits up to about five seconds for the first chunk, so the stop below lands while the page
    // is in flight.
    for (int i = 0; i < 500 && !started; ++i) ::usleep(10000);
    // Command 10 stops listening, as ControlPipeStopsAndStartsItWithANewPort also shows. The stop
    // has to end the streaming page, or join would hang.
    EXPECT_EQ(pipeCommand(server_->pipePath(), 10), 1u);
    reader.join();
    EXPECT_FALSE(tcpAccepts(server_->esclPort()));
    // Command 11 listens again, and the scanners must already be free for the Idle status and the
    // new job.
    EXPECT_EQ(pipeCommand(server_->pipePath(), 11), 1u);
    EXPECT_EQ(StateOf(), "Idle");
    EXPECT_FALSE(CreateJob(platenSettings()).empty());
}

// A refused address is closed before anything it sent is read.
TEST_F(EsclServer, AllowedClientsRefusesOthers)
{
    ServerProcess::Options options;
    options.server = {"AllowedClients=192.0.2.0/24, 2001:db8::/32"};
    Start(options);
    // Loopback is outside both allowed ranges, so every request gets no answer at all, not an HTTP
    // error.
    EXPECT_FALSE(http_->Get("/eSCL/ScannerCapabilities"));
    EXPECT_FALSE(http_->Post("/eSCL/ScanJobs", airscanSettings(), "text/xml"));
    EXPECT_FALSE(http_->Get("/"));
    EXPECT_FALSE(logLinesWith(server_->logMessages(), "eSCL: refused 127.0.0.1").empty());
    // An empty state means no status document could be read at all.
    EXPECT_EQ(StateOf(), "");

    // Named, loopback is served.
    ServerProcess::Options allowed;
    allowed.server = {"AllowedClients=10.0.0.0/8, 127.0.0.1"};
    Start(allowed);
    EXPECT_EQ(http_->Post("/eSCL/ScanJobs", airscanSettings(), "text/xml")->status, 201);
}

// Stop listening closes the eSCL port too; Start, and Restart while it
// listens, read EsclPort again and listen there.
TEST_F(EsclServer, ControlPipeStopsAndStartsItWithANewPort)
{
    Start();
    std::uint16_t port = server_->esclPort();
    // Rewrites the settings file's EsclPort entry and remembers the new port. It relies on the
    // file holding an entry for the current port, which is found and replaced.
    const auto moveTo = [&](std::uint16_t moved) {
        std::string settings = readFile(server_->settingsPath());
        const std::string old = "EsclPort=" + std::to_string(port);
        settings.replace(settings.find(old), old.size(), "EsclPort=" + std::to_string(moved));
        writeFile(server_->settingsPath(), settings);
        port = moved;
    };
    // Command 10 stops listening, and the eSCL port closes along with the rest.
    ASSERT_EQ(pipeCommand(server_->pipePath(), 10), 1u);
    EXPECT_FALSE(tcpAccepts(port));
    // Command 11 starts again after the stop, then 13 restarts while listening. Each time the port
    // is moved first, so the server must read the setting anew and close the old port.
    for (const std::uint32_t command : {11u, 13u}) {
        SCOPED_TRACE(command);
        const std::uint16_t before = port;
        moveTo(freeTcpPort());
        ASSERT_EQ(pipeCommand(server_->pipePath(), command), 1u);
        EXPECT_FALSE(tcpAccepts(before));
        HttpTestClient moved("127.0.0.1", port);
        const auto res = moved.Get("/eSCL/ScannerCapabilities");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
    }
}

TEST_F(EsclServer, ATakenPortIsLoggedAndTheRestRuns)
{
    // Bound to port 0 with a zeroed address, so the system picks a free port; getsockname then
    // reads which one. listen makes it truly taken.
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
    const int taken = ntohs(address.sin_port);

    ServerProcess::Options options;
    options.server = {"EsclPort=" + std::to_string(taken)};
    ServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.stderrText();
    // The failure to listen is logged with the system's error text, and eSCL and the web page stay
    // off.
    EXPECT_TRUE(server.waitForLog("eSCL: cannot listen on TCP port " + std::to_string(taken) +
                                  ": Address already in use; eSCL scanning and the web page are off"));
    EXPECT_TRUE(waitForStderr(server, "eSCL scanning and web page: not listening, TCP port " + std::to_string(taken) +
                                          ": Address already in use"))
        << server.stderrText();
    // The other protocol still runs and lists both scanners despite the eSCL failure.
    ProtocolClient session(server.tcpPort());
    session.opening();
    session.line("Lanternquill Pro");
    EXPECT_EQ(session.scannerList().size(), 2u);
    ::close(holder);
}

// With sane-airscan on the server's host, the server's own scanners come
// back as airscan devices; they are not listed again. Another eSCL scanner is.
TEST_F(EsclServer, ItsOwnScannersAreNotListedAgain)
{
    TempTree tree;
    const std::string sane = tree.sub("sane");
    // Only the test and airscan backends are loaded from this private configuration.
    writeFile(sane + "/dll.conf", "test\nairscan\n");
    writeFile(sane + "/test.conf", readFile(std::string(LANTERNQUILL_SANE_CONFIG_DIR) + "/test.conf"));
    ServerProcess::Options options;
    options.saneConfigDir = sane;
    options.escl = true;
    ServerProcess server(options);
    const std::uint16_t other = freeTcpPort();
    writeFile(sane + "/airscan.conf",
              "[devices]\n\"Self\" = http://127.0.0.1:" + std::to_string(server.esclPort()) +
                  "/eSCL, eSCL\n\"Self too\" = http://localhost:" + std::to_string(server.esclPort()) +
                  "/eSCL-1234abcd\n\"Other\" = " + "http://127.0.0.1:" + std::to_string(other) + "/eSCL\n" +
                  "[options]\ndiscovery = disable\n");
    ASSERT_TRUE(server.start()) << server.stderrText();
    ProtocolClient session(server.tcpPort());
    session.opening();
    session.line("Lanternquill Pro");
    std::vector<std::string> names = session.scannerList();
    // Sorted because the list's order is not part of what is checked; in ASCII order both "Noname"
    // names come before "eSCL Other".
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{kFirst, kSecond, "eSCL Other"}));
}

TEST_F(EsclServer, TheWebPageScansAPageAndAFeederRun)
{
    Start();
    const auto page = http_->Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<form method=\"post\" action=\"/scan\">"), std::string::npos);
    EXPECT_NE(page->body.find(kFirst), std::string::npos);
    EXPECT_NE(page->body.find(kSecond), std::string::npos);
    const auto icon = http_->Get("/icon.png");
    int w = 0, h = 0, s = 0;
    // The icon must decode as an image 128 pixels wide.
    EXPECT_TRUE(imageSize(icon->body, w, h, s));
    EXPECT_EQ(w, 128);

    const auto one = http_->Post("/scan", "scanner=eSCL&source=Platen&format=jpeg&color=Grayscale8&resolution=75",
                                 "application/x-www-form-urlencoded");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->status, 200);
    // The page comes as a download whose file name starts with "scan-".
    EXPECT_NE(one->Header("Content-Disposition").find("attachment; filename=\"scan-"), std::string::npos);
    ASSERT_TRUE(imageSize(one->body, w, h, s));
    EXPECT_EQ(s, 1);

    const auto run = http_->Post("/scan", "scanner=eSCL&source=Feeder&format=pdf&color=RGB24&resolution=75",
                                 "application/x-www-form-urlencoded");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->status, 200);
    TempTree tree;
    writeFile(tree.path() + "/run.pdf", run->body);
    std::string info;
    ASSERT_EQ(runProgram({"pdfinfo", tree.path() + "/run.pdf"}, info), 0);
    const std::size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    // The feeder run is gathered into one PDF, checked by pdfinfo's page count.
    EXPECT_EQ(std::stoi(info.substr(pages + 6)), 10) << info;
    // A feeder run into one JPEG is not offered.
    EXPECT_EQ(http_
                  ->Post("/scan", "scanner=eSCL&source=Feeder&format=jpeg&color=RGB24&resolution=75",
                         "application/x-www-form-urlencoded")
                  ->status,
              409);
    // The web scans leave no temporary files behind once their answers are sent.
    EXPECT_TRUE(server_->tempFiles().empty());
}

TEST_F(EsclServer, AWebFeederRunAfterItsFolderWasRemovedGetsAFreshOne)
{
    // A tmp cleaner removed the private folder while no session came by: the
    // web page's feeder run makes a fresh one instead of failing.
    Start();
    std::string folder;
    // Keeps the last entry, expecting a single private folder; rmdir succeeds only if it is empty.
    for (const auto& entry : std::filesystem::directory_iterator(server_->tempDir())) folder = entry.path();
    ASSERT_EQ(::rmdir(folder.c_str()), 0);

    const auto run = http_->Post("/scan", "scanner=eSCL&source=Feeder&format=pdf&color=Grayscale8&resolution=75",
                                 "application/x-www-form-urlencoded");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->status, 200);
    EXPECT_EQ(run->body.substr(0, 5), "%PDF-");
    const auto log = server_->logMessages();
    // The log names the removed folder and the one used in its place under tempDir, and this must
    // appear exactly once.
    const std::string renewed = "Temporary folder " + folder + " was removed; using " + server_->tempDir() + "/";
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const std::string& m) { return m.rfind(renewed, 0) == 0; }), 1);
    // The file went when its download ended.
    for (int i = 0; i < 500 && !server_->tempFiles().empty(); ++i) ::usleep(10000);
    EXPECT_TRUE(server_->tempFiles().empty());
}

}  // namespace
}  // namespace lqtest

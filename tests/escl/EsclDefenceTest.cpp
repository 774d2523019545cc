// The eSCL listeners against hostile peers, on the real server process over
// loopback: 127.0.0.2 and 127.0.0.3 stand for other hosts.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/escl/EsclTestKit.h"
#include "tests/escl/HttpTestClient.h"
#include "tests/server/ImageCheck.h"
#include "tests/server/ProtocolClient.h"
#include "tests/server/ServerProcess.h"

namespace lqtest {
namespace {

// How much resident memory one attack may add to the server. AddressSanitizer
// gives every thread shadow memory and stacks of its own and keeps freed
// blocks in quarantine, so its builds get more room.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kAllowedGrowthKb = 32 * 1024;
#else
// Ceiling on the rise in resident kB, measured from just before a case to the peak during it.
constexpr long kAllowedGrowthKb = 8 * 1024;
#endif

using Clock = std::chrono::steady_clock;

// One valid colour platen job at 75 dpi. Tests use it wherever a job must be accepted, or refused
// for reasons other than its body.
const std::string kSettings =
    "<scan:ScanSettings xmlns:scan=\"http://schemas.hp.com/imaging/escl/2011/05/03\" "
    "xmlns:pwg=\"http://www.pwg.org/schemas/2010/12/sm\"><pwg:InputSource>Platen</pwg:InputSource>"
    "<scan:ColorMode>RGB24</scan:ColorMode><scan:DocumentFormatExt>image/png</scan:DocumentFormatExt>"
    "<scan:XResolution>75</scan:XResolution></scan:ScanSettings>";

// The server's largest resident size while it runs.
class RssPeak {
public:
    // A background thread samples the server's resident size every 5 ms and keeps the largest
    // value seen.
    explicit RssPeak(const ServerProcess& server) : server_(server)
    {
        thread_ = std::thread([this] {
            while (!stop_) {
                // Only the sampler thread writes peak_, so the separate load and store cannot lose
                // a larger value.
                peak_ = std::max(peak_.load(), server_.rssKb());
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    // Stopping in the destructor keeps the thread from outliving the server reference it reads.
    ~RssPeak() { Stop(); }
    // Joining before returning makes the peak final; a second call finds nothing to join and
    // returns the same value.
    long Stop()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return peak_;
    }

private:
    const ServerProcess& server_;
    std::atomic<bool> stop_{false};
    std::atomic<long> peak_{0};
    std::thread thread_;
};

// The status of the first answer that came, 0 when none came before the
// connection ended or `wait` passed.
int ReadStatus(int fd, int waitMs)
{
    std::string got;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    // Reads until the first line is complete, the deadline passes, or the peer closes.
    while (got.find("\r\n") == std::string::npos && Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // Polling in 50 ms steps keeps the deadline checked even when nothing arrives.
        if (::poll(&p, 1, 50) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    // The code starts at offset 9, after "HTTP/1.x ": "HTTP/1.1 413 ..." gives 413. The length
    // test requires the status digits to be there.
    return got.rfind("HTTP/1.", 0) == 0 && got.size() > 12 ? std::atoi(got.c_str() + 9) : 0;
}

// Whether the server has closed the connection (within waitMs).
bool ClosedByServer(int fd, int waitMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    while (Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char buffer[4096];
        // MSG_DONTWAIT keeps this from blocking; any data received is discarded and polling goes
        // on.
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        // recv returns 0 on an orderly close. Any error other than EAGAIN or EINTR, such as a
        // reset, also counts as closed.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
    }
    return false;
}

class EsclDefence : public ::testing::Test {
protected:
    // Every test runs with eSCL on; owner_ is the client at the allowed loopback address.
    void Start(ServerProcess::Options options = {})
    {
        options.escl = true;
        server_ = std::make_unique<ServerProcess>(options);
        ASSERT_TRUE(server_->start()) << server_->stderrText();
        owner_ = std::make_unique<HttpTestClient>("127.0.0.1", server_->esclPort());
    }
    int Port() const { return server_->esclPort(); }
    // Host header value that names the server as the tests reached it.
    std::string Host() const { return "127.0.0.1:" + std::to_string(Port()); }

    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<HttpTestClient> owner_;
};

// Whatever the framing of a body or the size of a head, and from a refused
// address too, one request moves the server's memory by a few MB at most.
TEST_F(EsclDefence, BodiesAndHeadsAreBoundedWhateverTheirFraming)
{
    ServerProcess::Options options;
    options.server = {"AllowedClients=127.0.0.1"};
    Start(options);
    const std::string post = "POST /eSCL/ScanJobs HTTP/1.1\r\nHost: " + Host() + "\r\nContent-Type: text/xml\r\n";
    const std::string get = "GET /eSCL/ScannerStatus HTTP/1.1\r\nHost: " + Host() + "\r\n";
    struct Case {
        const char* what;
        std::string source;
        std::string head;
        std::string filler;  // sent again and again after the head
        int status;          // of the answer; 0: closed without one
    };
    const std::string block(64 * 1024, 'a');
    // "10000" is the chunk size in hex, 65536, exactly the block's length.
    const std::string chunk = "10000\r\n" + block + "\r\n";
    std::string lines;
    while (lines.size() < 64 * 1024) lines += "X-Fill: aaaaaaaaaaaaaaaaaaaaaaaa\r\n";
    const Case cases[] = {
        {"a chunked body", "127.0.0.1", post + "Transfer-Encoding: chunked\r\n\r\n", chunk, 0},
        {"a body with no length", "127.0.0.1", post + "\r\n", block, 400},
        {"a gzip body", "127.0.0.1", post + "Content-Encoding: gzip\r\nContent-Length: 254864\r\n\r\n", block, 415},
        {"a body over the limit", "127.0.0.1", post + "Content-Length: 300000000\r\n\r\n", block, 413},
        {"header lines without end", "127.0.0.1", get, lines, 431},
        {"header lines from a refused address", "127.0.0.2", get, lines, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const long before = server_->rssKb();
        RssPeak peak(*server_);
        const int fd = HttpTestClient::Connect("127.0.0.1", static_cast<std::uint16_t>(Port()), c.source);
        ASSERT_GE(fd, 0);
        // A 5 s send timeout lets a send blocked on a full buffer fail instead of hanging the
        // test.
        timeval wait{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        std::size_t sent = 0;
        int status = 0;
        // MSG_NOSIGNAL turns writing to a closed connection into an error instead of SIGPIPE.
        bool open = ::send(fd, c.head.data(), c.head.size(), MSG_NOSIGNAL) > 0;
        // Up to 256 MB, or until the server answers or closes.
        while (open && sent < (256u << 20) && status == 0) {
            const ssize_t n = ::send(fd, c.filler.data(), c.filler.size(), MSG_NOSIGNAL);
            open = n > 0;
            if (open) sent += static_cast<std::size_t>(n);
            pollfd p{fd, POLLIN, 0};
            // A zero-timeout poll only checks whether an answer has arrived, without slowing the
            // flood.
            if (::poll(&p, 1, 0) > 0) status = ReadStatus(fd, 1000);
        }
        // An answer that came only after sending stopped is still read here.
        if (status == 0) status = ReadStatus(fd, 1000);
        ::close(fd);
        const long grown = peak.Stop() - before;
        std::printf("%s: answer %d after %zu bytes, resident +%ld kB at the peak\n", c.what, status, sent, grown);
        EXPECT_EQ(status, c.status);
        // The server must stop reading well before the 256 MiB the client is willing to send.
        EXPECT_LT(sent, 64u << 20) << "the server read on";
        EXPECT_LT(grown, kAllowedGrowthKb) << "kB more resident";
        // After each case, the owner must still get its status page.
        const auto res = owner_->Get("/eSCL/ScannerStatus");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
    }
    EXPECT_FALSE(
        logLinesWith(server_->logMessages(), "eSCL: refused 127.0.0.2, which AllowedClients does not name").empty());
}

// Slow heads and a flood of idle connections from two other hosts: the
// owner is answered throughout, and the slow connections end after the
// head's time limit.
TEST_F(EsclDefence, TheOwnerIsServedDuringSlowHeadsAndAFlood)
{
    Start();
    const long before = server_->rssKb();
    RssPeak peak(*server_);
    std::vector<int> slow;
    for (int i = 0; i < 20; ++i) {
        const int fd = HttpTestClient::Connect("127.0.0.1", static_cast<std::uint16_t>(Port()), "127.0.0.2");
        ASSERT_GE(fd, 0);
        const std::string line = "GET /eSCL/ScannerStatus HTTP/1.1\r\nHost: " + Host() + "\r\n";
        ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
        slow.push_back(fd);
    }
    std::vector<int> idle;
    for (int i = 0; i < 400; ++i) {
        const int fd = HttpTestClient::Connect("127.0.0.1", static_cast<std::uint16_t>(Port()), "127.0.0.3");
        if (fd >= 0) idle.push_back(fd);
    }
    const auto start = Clock::now();
    double slowest = 0;
    int answered = 0;
    int asked = 0;
    auto nextLine = start;
    while (Clock::now() - start < std::chrono::seconds(12)) {
        if (Clock::now() >= nextLine) {
            // Each slow connection gets one more header line a second. MSG_DONTWAIT keeps a full
            // or closed socket from stalling the loop.
            for (const int fd : slow) ::send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL | MSG_DONTWAIT);
            // Advancing from the previous mark rather than from now keeps the pace at one line per
            // second however long the owner's request took.
            nextLine += std::chrono::seconds(1);
        }
        // A new connection for each poll, so the owner also has to get through accept during the
        // flood.
        HttpTestClient owner("127.0.0.1", static_cast<std::uint16_t>(Port()));
        const auto asking = Clock::now();
        const auto res = owner.Get("/eSCL/ScannerStatus");
        slowest = std::max(slowest, std::chrono::duration<double>(Clock::now() - asking).count());
        ++asked;
        if (res && res->status == 200) ++answered;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::printf("owner answered %d of %d, slowest %.3f s\n", answered, asked, slowest);
    // Every poll answered; how fast is the benchmark's business.
    EXPECT_EQ(answered, asked);
    int closed = 0;
    for (const int fd : slow) closed += ClosedByServer(fd, 100) ? 1 : 0;
    // Trickling lines do not keep a head alive: all 20 must be closed by the server within the 12
    // s.
    EXPECT_EQ(closed, 20) << "slow heads still open after 12 s";
    for (const int fd : slow) ::close(fd);
    for (const int fd : idle) ::close(fd);
    EXPECT_LT(peak.Stop() - before, kAllowedGrowthKb) << "kB more resident";
    EXPECT_FALSE(
        logLinesWith(server_->logMessages(), "eSCL: closed a connection from 127.0.0.2: no whole request in time")
            .empty());
}

// 1,600 idle connections cannot take the descriptors a session needs: the
// server runs at 1,024 descriptors, and a session scans meanwhile.
TEST_F(EsclDefence, ASessionScansDuringAConnectionFloodAt1024Descriptors)
{
    rlimit own{};
    ::getrlimit(RLIMIT_NOFILE, &own);
    // The test raises its own soft limit to its hard limit so it can hold 1,600 sockets, and skips
    // below 2,048.
    if (own.rlim_max < 2048) GTEST_SKIP() << "this test needs 2,048 descriptors of its own";
    rlimit raised = own;
    raised.rlim_cur = own.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &raised);
    Start();
    const rlimit tight{1024, 1024};
    // prlimit sets the running server's limit to 1,024 from outside.
    ASSERT_EQ(::prlimit(server_->pid(), RLIMIT_NOFILE, &tight, nullptr), 0);
    std::vector<int> flood;
    for (int i = 0; i < 1600; ++i) {
        // Non-blocking sockets let connect return at once; bind and connect results are not
        // checked.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        // Even and odd sockets take alternate source addresses and all connect to the server's
        // eSCL port.
        from.sin_addr.s_addr = htonl(i % 2 == 0 ? 0x7f000002 : 0x7f000003);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(0x7f000001);
        to.sin_port = htons(static_cast<std::uint16_t>(Port()));
        ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
        flood.push_back(fd);
    }
    // Gives the server time to accept or drop the flood before its descriptors are counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::printf("server descriptors during the flood: %d of 1024\n", server_->openFds());
    // The server must keep under half its limit open, leaving room for a session.
    EXPECT_LT(server_->openFds(), 512);
    {
        ProtocolClient session(server_->tcpPort());
        session.opening();
        // A one-page PNG session job on the default scanner must succeed during the flood.
        session.standard({.resolution = 75, .format = "PNG", .mode = 0});
        EXPECT_EQ(session.readInteger(), 1);
        const std::int32_t length = session.readInteger();
        ASSERT_GT(length, 0);
        EXPECT_TRUE(decodeImage(session.readBytes(static_cast<std::size_t>(length))).decoded);
    }
    const auto res = owner_->Get("/eSCL/ScannerStatus");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // Descriptors are closed and the test's own limit restored, since the limit applies to the
    // whole test process.
    for (const int fd : flood) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &own);
}

// Another address gets what it would get for no job at all.
TEST_F(EsclDefence, AJobAnswersOnlyTheAddressThatMadeIt)
{
    Start();
    const auto made = owner_->Post("/eSCL/ScanJobs", kSettings, "text/xml");
    ASSERT_TRUE(made);
    ASSERT_EQ(made->status, 201);
    const std::string location = made->Header("Location");
    const std::string job = location.substr(location.find("/eSCL/"));
    HttpTestClient other("127.0.0.1", static_cast<std::uint16_t>(Port()), "127.0.0.2");
    // It can see the job's path in the status, and still cannot use it.
    EXPECT_NE(other.Get("/eSCL/ScannerStatus")->body.find(job), std::string::npos);
    // The job's resources answer another address with 404, the same as for a job that does not
    // exist.
    EXPECT_EQ(other.Get(job + "/NextDocument")->status, 404);
    EXPECT_EQ(other.Get(job + "/ScanImageInfo")->status, 404);
    EXPECT_EQ(other.Delete(job)->status, 404);

    const auto page = owner_->Get(job + "/NextDocument");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    int w = 0, h = 0, s = 0;
    ASSERT_TRUE(imageSize(page->body, w, h, s));
    const auto info = owner_->Get(job + "/ScanImageInfo");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->status, 200);
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string(info->body.c_str()));
    const pugi::xml_node root = xml.child("scan:ScanImageInfo");
    // The job's path ends in its JobUuid; the reported width and height match the decoded page.
    EXPECT_EQ(job, std::string("/eSCL/ScanJobs/") + root.child_value("pwg:JobUuid"));
    EXPECT_EQ(std::atoi(root.child_value("scan:ActualWidth")), w);
    EXPECT_EQ(std::atoi(root.child_value("scan:ActualHeight")), h);
    EXPECT_EQ(owner_->Delete(job)->status, 200);
}

// No state changes from pages of other sites, and no answers for names that
// are not this computer's (DNS rebinding).
TEST_F(EsclDefence, CrossSiteRequestsAndForeignHostsAreRefused)
{
    ServerProcess::Options options;
    // HostNames adds names the server accepts in Host; the mixed-case case below expects them
    // matched without regard to case.
    options.server = {"HostNames=scanner.example.org, printroom"};
    Start(options);
    const std::string own = "http://" + Host();
    const std::string form = "scanner=eSCL&source=Platen&format=jpeg&color=RGB24&resolution=75";
    const std::string hostName = [] {
        char name[256] = {};
        ::gethostname(name, sizeof name - 1);
        return std::string(name);
    }();
    struct Case {
        const char* what;
        std::string method;
        std::string path;
        std::string type;
        HttpTestClient::Headers headers;
        int status;
    };
    const std::string port = ":" + std::to_string(Port());
    // Cross-site posts get 403 and bodies of the wrong type 415. A Host naming another machine
    // gets 400. Local names, the host name, its .local form, a HostNames entry and [::1] get 200.
    const Case cases[] = {
        {"a form post from another site",
         "POST",
         "/scan",
         "application/x-www-form-urlencoded",
         {{"Origin", "http://evil.example"}},
         403},
        {"a form post with another site's Referer",
         "POST",
         "/scan",
         "application/x-www-form-urlencoded",
         {{"Referer", "http://evil.example/page.html"}},
         403},
        {"a form post from a sandboxed page",
         "POST",
         "/scan",
         "application/x-www-form-urlencoded",
         {{"Origin", "null"}},
         403},
        {"a form post from the same site on another port",
         "POST",
         "/scan",
         "application/x-www-form-urlencoded",
         {{"Origin", "http://127.0.0.1:1"}},
         403},
        {"a job from another site", "POST", "/eSCL/ScanJobs", "text/xml", {{"Origin", "http://evil.example"}}, 403},
        {"plain text ScanSettings", "POST", "/eSCL/ScanJobs", "text/plain", {}, 415},
        {"form ScanSettings", "POST", "/eSCL/ScanJobs", "application/x-www-form-urlencoded", {}, 415},
        {"a rebinding name", "GET", "/eSCL/ScannerCapabilities", "", {{"Host", "rebind.evil.example" + port}}, 400},
        {"a rebinding name for the page", "GET", "/", "", {{"Host", "rebind.evil.example"}}, 400},
        {"an address of another host", "GET", "/", "", {{"Host", "192.0.2.1" + port}}, 400},
        {"localhost", "GET", "/eSCL/ScannerCapabilities", "", {{"Host", "localhost" + port}}, 200},
        {"the host name", "GET", "/eSCL/ScannerCapabilities", "", {{"Host", hostName + port}}, 200},
        {"the host name in .local",
         "GET",
         "/eSCL/ScannerCapabilities",
         "",
         {{"Host", hostName + ".local" + port}},
         200},
        {"a name of HostNames", "GET", "/eSCL/ScannerCapabilities", "", {{"Host", "Scanner.Example.org" + port}}, 200},
        {"IPv6 loopback", "GET", "/eSCL/ScannerCapabilities", "", {{"Host", "[::1]" + port}}, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HttpTestClient::Headers headers = c.headers;
        if (!c.type.empty()) headers.emplace_back("Content-Type", c.type);
        // Each request carries a body that would be valid for its path, so only the header or type
        // under test can refuse it.
        const std::string body = c.path == "/scan" ? form : c.path == "/eSCL/ScanJobs" ? kSettings : "";
        const auto res = owner_->Send(c.method, c.path, body, headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        // A name that was refused is never written back.
        EXPECT_EQ(res->body.find("evil"), std::string::npos);
    }
    // After all the cases, the scanner is idle and no job exists.
    const auto status = owner_->Get("/eSCL/ScannerStatus");
    EXPECT_NE(status->body.find("<pwg:State>Idle</pwg:State>"), std::string::npos);
    EXPECT_EQ(status->body.find("JobInfo"), std::string::npos) << "a refused request made a job";
    // The page's own form, as a browser sends it, scans; the job's Location
    // names the host the client used.
    const auto page = owner_->Post("/scan", form, "application/x-www-form-urlencoded", {{"Origin", own}});
    EXPECT_EQ(page->status, 200);
    // A charset parameter on the type is accepted.
    const auto job =
        owner_->Post("/eSCL/ScanJobs", kSettings, "text/xml; charset=utf-8", {{"Host", "printroom" + port}});
    ASSERT_EQ(job->status, 201);
    // rfind at position 0 is a prefix test: Location must start with the Host the request gave.
    EXPECT_EQ(job->Header("Location").rfind("http://printroom" + port + "/eSCL/ScanJobs/", 0), 0u);
    EXPECT_EQ(owner_->Delete(job->Header("Location").substr(job->Header("Location").find("/eSCL/")))->status, 200);
}

// A job nobody asks a page of frees the scanners after 30 s, and its address
// may make no job for a minute; others may.
TEST_F(EsclDefence, AnUnreadJobIsDroppedAndItsAddressWaits)
{
    Start();
    const auto made = owner_->Post("/eSCL/ScanJobs", kSettings, "text/xml");
    ASSERT_EQ(made->status, 201);
    const auto start = Clock::now();
    std::string state;
    // Polls every half second for up to 40 s until the scanner is idle again.
    while (Clock::now() - start < std::chrono::seconds(40)) {
        const auto status = owner_->Get("/eSCL/ScannerStatus");
        if (status && status->body.find("<pwg:State>Idle</pwg:State>") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    const double held = std::chrono::duration<double>(Clock::now() - start).count();
    // The 30 s hold plus polling slack explains the 28 to 45 s window.
    EXPECT_GE(held, 28.0);
    EXPECT_LT(held, 45.0);
    const auto again = owner_->Post("/eSCL/ScanJobs", kSettings, "text/xml");
    EXPECT_EQ(again->status, 503);
    EXPECT_GE(std::atoi(again->Header("Retry-After").c_str()), 50);
    HttpTestClient other("127.0.0.1", static_cast<std::uint16_t>(Port()), "127.0.0.2");
    const auto theirs = other.Post("/eSCL/ScanJobs", kSettings, "text/xml");
    EXPECT_EQ(theirs->status, 201);
    EXPECT_EQ(other.Delete(theirs->Header("Location").substr(theirs->Header("Location").find("/eSCL/")))->status, 200);
}

// A flood of bad requests leaves a few lines in the log, never pushes its
// history out.
TEST_F(EsclDefence, RefusedRequestsAreLoggedSparingly)
{
    Start();
    const std::size_t before = server_->logMessages().size();
    HttpTestClient other("127.0.0.1", static_cast<std::uint16_t>(Port()), "127.0.0.2");
    // 3,000 non-XML bodies from one address, each refused with 415.
    for (int i = 0; i < 3000; ++i) {
        const auto res = other.Post("/eSCL/ScanJobs", "x", "text/plain");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 415);
    }
    const auto log = server_->logMessages();
    // At most 15 new log lines for the flood. The start line is still in the log, so the flood did
    // not push the history out.
    EXPECT_LE(log.size() - before, 15u);
    EXPECT_FALSE(logLinesWith(log, "eSCL scan from 127.0.0.2 refused: ScanSettings that are no XML").empty());
    EXPECT_FALSE(logLinesWith(log, "Server started as service").empty());
}

// The same resources over HTTPS, for curl and for sane-airscan; the key made
// at the first start is private and never logged.
TEST_F(EsclDefence, TlsServesTheSameResources)
{
    ServerProcess::Options options;
    options.tls = true;
    Start(options);
    // Key file the server creates at its first start under its data root.
    const std::string key = server_->dataRoot() + "/Brightfen/Lanternquill Server/eSCL-tls-key.pem";
    struct stat st {};
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    // Only the owner may read or write the key.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string keyText = readFile(key);
    // The 40 characters after the first line, the PEM header, are a piece of the key itself that
    // must not appear in the log.
    const std::string secret = keyText.substr(keyText.find('\n') + 1, 40);
    EXPECT_EQ(readFile(server_->logPath()).find(secret), std::string::npos);

    const std::string base = "https://127.0.0.1:" + std::to_string(server_->tlsPort());
    std::string out;
    // -k makes curl skip certificate checks; the page is checked for content only.
    EXPECT_EQ(runProgram({"curl", "-sk", base + "/eSCL/ScannerCapabilities"}, out), 0);
    EXPECT_NE(out.find("<scan:ScannerCapabilities"), std::string::npos);
    // AdminURI names the HTTPS base that the client used.
    EXPECT_NE(out.find("<scan:AdminURI>" + base + "/</scan:AdminURI>"), std::string::npos) << out;
    // Plain HTTP on the TLS port gets nothing.
    EXPECT_NE(
        runProgram({"curl", "-s", "-m", "5", "http://127.0.0.1:" + std::to_string(server_->tlsPort()) + "/"}, out), 0);

    TempTree tree;
    const std::string client = airscanClientConfig(tree.sub("client"), base + "/eSCL");
    const std::string page = tree.path() + "/page.png";
    // 40 x 30 mm at 75 dpi is 118.1 x 88.6 pixels, which round to the expected 118 x 89.
    const ProgramRun run = scanimage(
        client, {"-d", "airscan:e0:Lq", "--resolution", "75", "-x", "40", "-y", "30", "--format=png", "-o", page});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    int w = 0, h = 0, s = 0;
    ASSERT_TRUE(imageSize(readFile(page), w, h, s));
    EXPECT_EQ(w, 118);
    EXPECT_EQ(h, 89);
    EXPECT_FALSE(logLinesWith(server_->logMessages(), " page 1 sent, ").empty());
}

// sane-airscan pointed at this computer's name (as mDNS gives it) scans.
TEST_F(EsclDefence, SaneAirscanByTheHostName)
{
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    std::string out;
    // The test is skipped unless the host name resolves through the system's resolver.
    if (runProgram({"getent", "hosts", name}, out) != 0) GTEST_SKIP() << "the host name does not resolve here";
    Start();
    TempTree tree;
    const std::string client =
        airscanClientConfig(tree.sub("client"), "http://" + std::string(name) + ":" + std::to_string(Port()) + "/eSCL");
    const std::string page = tree.path() + "/page.png";
    const ProgramRun run = scanimage(
        client, {"-d", "airscan:e0:Lq", "--resolution", "75", "-x", "40", "-y", "30", "--format=png", "-o", page});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    int w = 0, h = 0, s = 0;
    EXPECT_TRUE(imageSize(readFile(page), w, h, s));
}

}  // namespace
}  // namespace lqtest

// What one hostile or unlucky peer must not be able to do to the real server:
// fill the disk, forge log entries, hold the only session slot, reach files
// through the temporary folder, use a disabled scanner or connect from outside
// the allowed addresses.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/Discovery.h"
#include "common/Protocol.h"
#include "common/Wire.h"
#include "tests/server/LocalChannels.h"
#include "tests/server/ProtocolClient.h"
#include "tests/server/ServerProcess.h"

using namespace lqtest;
namespace protocol = lq::protocol;

namespace {

std::uint64_t fileSize(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

std::string serverFolder(const ServerProcess& server)
{
    return server.dataRoot() + "/Brightfen/Lanternquill Server/";
}

// True when the server ends the connection without sending a byte.
bool closedWithoutData(lq::SocketStream& stream)
{
    try {
        char byte;
        return stream.read(&byte, 1) == 0;
    } catch (const lq::StreamError&) {
        return true;
    }
}

// A standard job of one small image; true when its file arrived.
bool scanOnce(std::uint16_t port)
{
    ProtocolClient client(port);
    client.opening();
    StandardRequest job;
    job.resolution = 50;
    client.standard(job);
    if (client.readInteger() != 1) return false;
    const std::int32_t length = client.readInteger();
    return length > 0 && client.readBytes(static_cast<std::size_t>(length)).substr(0, 2) == "BM";
}

bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> folderEntries(const std::string& path)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(HostilePeerTest, LongNamesAndRepeatedCommandsKeepTheLogsBoundedCutAndEscaped)
{
    ServerProcess::Options options;
    options.server = {"LogMaxMegabytes=1"};
    ServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.stderrText();
    constexpr std::uint64_t kLimit = 1 << 20;

    ProtocolClient client(server.tcpPort());
    client.stream().configureSession();  // no Nagle delay between the small writes
    client.opening();
    client.line(protocol::kCommandToken);
    // Commands that log more than they cost to send, in batches so that
    // neither side's buffers fill: the log is rotated.
    for (int batch = 0; batch < 40; ++batch) {
        for (int i = 0; i < 1000; ++i) lq::wire::writeInteger(client.stream(), protocol::C_State);
        client.stream().flush();
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(client.readInteger(), 3);
    }
    // 2,000 previews of 16,383-byte names, some with bytes that would forge an
    // entry or drive a terminal.
    const std::string forged = "x\r12/13/26 03:00:00\tPipe: Shutdown server\x1b[2J\x1b]0;owned\x07";
    for (int i = 0; i < 2000; ++i) {
        std::string name = (i % 2 == 0 ? forged : std::string()) + std::string(16383, 'A');
        name.resize(16383);
        client.integer(protocol::C_Preview);
        client.line(name);
        ASSERT_EQ(client.readInteger(), -10) << i;
    }
    // As many names of 1,000 bytes take the trace past its limit too.
    for (int i = 0; i < 2000; ++i) {
        client.integer(protocol::C_Preview);
        client.line(std::string(1000, 'B'));
        ASSERT_EQ(client.readInteger(), -10) << i;
    }
    client.integer(protocol::kEndOfSession);
    EXPECT_TRUE(client.closedWithoutData());
    ASSERT_TRUE(server.waitForLog("============ End execution ============"));

    const std::string log = server.logPath();
    const std::string trace = serverFolder(server) + "SRVscan.log";
    EXPECT_LE(fileSize(log), kLimit);
    EXPECT_GT(fileSize(log + ".1"), 0u) << "the log was never rotated";
    EXPECT_LE(fileSize(log + ".1"), kLimit);
    EXPECT_LE(fileSize(trace), kLimit);
    EXPECT_GT(fileSize(trace + ".1"), 0u) << "the trace was never rotated";
    EXPECT_LE(fileSize(trace + ".1"), kLimit);

    const std::string cutName = std::string(256, 'A') + "... [cut, 16383 bytes]";
    const std::string both = readFile(log + ".1") + readFile(log);
    EXPECT_NE(both.find("\tOpening " + cutName + "\r\n"), std::string::npos);
    EXPECT_NE(both.find("\tOpening x\\r12/13/26 03:00:00\\tPipe: Shutdown server\\x1b[2J\\x1b]0;owned\\x07AAAA"),
              std::string::npos);
    const std::string traces = readFile(trace + ".1") + readFile(trace);
    EXPECT_NE(traces.find("Unknown scanner: x\\r12/13/26"), std::string::npos);
    for (const std::string* text : {&both, &traces}) {
        EXPECT_EQ(text->find('\x1b'), std::string::npos);
        EXPECT_EQ(text->find('\x07'), std::string::npos);
        EXPECT_EQ(text->find("\r12/13/26"), std::string::npos);
        EXPECT_EQ(text->find(std::string(300, 'A')), std::string::npos);
        EXPECT_EQ(text->find(std::string(300, 'B')), std::string::npos);
    }

    // The server goes on serving.
    ProtocolClient next(server.tcpPort());
    next.opening();
    next.line(protocol::kCommandToken);
    EXPECT_EQ(next.scannerList().size(), 2u);
}

TEST(HostilePeerTest, ARemovedOrReplacedTemporaryFolderIsNeverUsedThroughItsName)
{
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.stderrText();
    std::string privateFolder;
    for (const auto& name : folderEntries(server.tempDir())) {
        if (name.rfind("lanternquill-", 0) == 0) privateFolder = server.tempDir() + "/" + name;
    }
    ASSERT_FALSE(privateFolder.empty());

    // Another user's folder behind the old name: a canary, a secret behind
    // temp.bmp, a file to overwrite behind temp.png.
    const std::string victim = server.root() + "/victim";
    std::filesystem::create_directory(victim);
    writeFile(victim + "/canary", "canary");
    writeFile(server.root() + "/secret", "top secret");
    writeFile(server.root() + "/target", "keep me");
    ASSERT_EQ(::symlink((server.root() + "/secret").c_str(), (victim + "/temp.bmp").c_str()), 0);
    ASSERT_EQ(::symlink((server.root() + "/target").c_str(), (victim + "/temp.png").c_str()), 0);
    // A tmp cleaner removes the idle folder; its name becomes a link there.
    std::filesystem::remove_all(privateFolder);
    ASSERT_EQ(::symlink(victim.c_str(), privateFolder.c_str()), 0);

    {
        // One byte, then gone: the session's end empties the private folder.
        ProtocolClient client(server.tcpPort());
        const char byte = 0;
        client.stream().write(&byte, 1);
        client.stream().flush();
    }
    ASSERT_TRUE(server.waitForLog("============ End execution ============"));
    {
        // A save with no image, then a send: the length of temp.bmp, then its bytes.
        ProtocolClient client(server.tcpPort());
        client.opening();
        client.line(protocol::kCommandToken);
        client.integer(protocol::C_SaveDibToTemp);
        client.integer(0);
        EXPECT_EQ(client.readInteger(), -1);
        client.integer(protocol::C_SendFile);
        client.integer(protocol::kEndOfSession);
        EXPECT_TRUE(client.closedWithoutData());
    }
    {
        // A standard PNG job works and writes nothing through the old name.
        ProtocolClient client(server.tcpPort());
        client.opening();
        StandardRequest job;
        job.format = "PNG";
        client.standard(job);
        ASSERT_EQ(client.readInteger(), 1);
        const std::int32_t length = client.readInteger();
        ASSERT_GT(length, 0);
        EXPECT_EQ(client.readBytes(static_cast<std::size_t>(length)).substr(1, 3), "PNG");
    }
    ASSERT_TRUE(server.waitForLog("============ End execution ============", 3));

    EXPECT_EQ(folderEntries(victim), (std::vector<std::string>{"canary", "temp.bmp", "temp.png"}));
    EXPECT_EQ(readFile(victim + "/canary"), "canary");
    EXPECT_EQ(readFile(server.root() + "/secret"), "top secret");
    EXPECT_EQ(readFile(server.root() + "/target"), "keep me");
    const auto log = server.logMessages();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [&](const std::string& m) {
                                return m.rfind("Temporary folder " + privateFolder + " was removed; using ", 0) == 0;
                            }),
              1);
    EXPECT_TRUE(std::filesystem::is_symlink(privateFolder));
}

TEST(HostilePeerTest, AFolderRenamedAwayOrOpenedToOthersIsGivenUpForAFreshOne)
{
    // Neither is removed, so the held descriptor still leads to a live folder:
    // one renamed away (another directory made under its name), one whose
    // mode lets others in. Either way jobs go to a fresh folder; the old one
    // is emptied through its descriptor, and what its name now holds is left
    // alone.
    struct Case {
        const char* what;
        const char* why;
        void (*tamper)(const std::string& folder, const std::string& aside);
        std::vector<std::string> leftUnderTheName;
    };
    const Case cases[] = {
        {"renamed away",
         "was replaced under its name",
         [](const std::string& folder, const std::string& aside) {
             ASSERT_EQ(::rename(folder.c_str(), aside.c_str()), 0);
             std::filesystem::create_directory(folder);
             writeFile(folder + "/canary", "canary");
         },
         {"canary"}},
        {"opened to others",
         "is no longer private",
         [](const std::string& folder, const std::string&) {
             ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
             writeFile(folder + "/planted", "planted");
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerProcess server;
        ASSERT_TRUE(server.start()) << server.stderrText();
        const auto before = folderEntries(server.tempDir());
        ASSERT_EQ(before.size(), 1u);
        const std::string folder = server.tempDir() + "/" + before[0];
        const std::string aside = server.root() + "/aside";
        c.tamper(folder, aside);

        EXPECT_TRUE(scanOnce(server.tcpPort()));
        ASSERT_TRUE(server.waitForLog("============ End execution ============"));
        EXPECT_TRUE(scanOnce(server.tcpPort()));
        ASSERT_TRUE(server.waitForLog("============ End execution ============", 2));

        EXPECT_EQ(folderEntries(folder), c.leftUnderTheName);
        if (std::filesystem::exists(aside)) {
            EXPECT_TRUE(folderEntries(aside).empty());
        }
        const auto log = server.logMessages();
        const std::string prefix = "Temporary folder " + folder + " " + c.why + "; using " + server.tempDir() + "/";
        EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const std::string& m) { return m.rfind(prefix, 0) == 0; }),
                  1);
        EXPECT_EQ(folderEntries(server.tempDir()).size(), 2u);
    }
}

TEST(HostilePeerTest, ADisabledScannerIsRefusedByEveryWayOfOpeningIt)
{
    const std::string disabled = "Noname frontend-tester (test:0)";
    ServerProcess::Options options;
    options.scanners = {"Disabled=" + disabled};
    ServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.stderrText();
    auto commandSession = [&] {
        auto client = std::make_unique<ProtocolClient>(server.tcpPort());
        client->opening();
        client->line(protocol::kCommandToken);
        return client;
    };

    for (const std::string& name : {disabled, std::string("test:0")}) {
        SCOPED_TRACE(name);
        auto client = commandSession();
        client->integer(protocol::C_OpenSelectedSource);
        client->line(name);
        EXPECT_EQ(client->readInteger(), 0);
        EXPECT_TRUE(client->closedWithoutData());

        client = commandSession();
        client->integer(protocol::C_Preview);
        client->line(name);
        EXPECT_EQ(client->readInteger(), -10);
        client->integer(protocol::kEndOfSession);
        EXPECT_TRUE(client->closedWithoutData());

        ProtocolClient job(server.tcpPort());
        job.opening();
        StandardRequest request;
        request.scanner = name;
        job.standard(request);
        EXPECT_EQ(job.readInteger(), -10);
        EXPECT_TRUE(job.closedWithoutData());
    }
    const std::string trace = serverFolder(server) + "SRVscan.log";
    EXPECT_EQ(readFile(trace).find("Opened scanner"), std::string::npos);

    // The default is the first scanner that is not disabled.
    auto client = commandSession();
    client->integer(protocol::C_OpenDefaultSource);
    EXPECT_EQ(client->readInteger(), 1);
    client->integer(protocol::kEndOfSession);
    EXPECT_TRUE(client->closedWithoutData());
    ASSERT_TRUE(server.waitForLog("============ End execution ============", 7));
    EXPECT_NE(readFile(trace).find("Opened scanner test:1"), std::string::npos);
    EXPECT_EQ(readFile(trace).find("Opened scanner test:0"), std::string::npos);
    const auto log = server.logMessages();
    EXPECT_GE(std::count(log.begin(), log.end(), "Disabled scanner refused: " + disabled), 7);

    // The other scanner serves as ever.
    ProtocolClient job(server.tcpPort());
    job.opening();
    StandardRequest request;
    request.scanner = "test:1";
    job.standard(request);
    EXPECT_EQ(job.readInteger(), 1);
    EXPECT_GT(job.readInteger(), 0);
}

TEST(HostilePeerTest, NoDefaultScannerWhenEveryOneIsDisabled)
{
    ServerProcess::Options options;
    options.scanners = {"Disabled=Noname frontend-tester (test:0), noname FRONTEND-tester (test:1)"};
    ServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.stderrText();
    ProtocolClient client(server.tcpPort());
    client.opening();
    client.line(protocol::kCommandToken);
    client.integer(protocol::C_OpenDefaultSource);
    EXPECT_EQ(client.readInteger(), 0);
    EXPECT_TRUE(client.closedWithoutData());
}

TEST(HostilePeerTest, AnIdlePeerLosesTheSessionSlotAfterTheOpeningTimeLimit)
{
    ServerProcess::Options options;
    options.server = {"OpeningTimeLimit=2"};
    ServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.stderrText();
    const std::string timedOut = "Opening not completed within its time limit - Disconnecting";

    // A peer that connects and sends nothing holds the slot: the next client
    // is told the server is busy...
    ProtocolClient idle(server.tcpPort());
    ASSERT_TRUE(server.waitForLog("=========== Start execution ==========="));
    ProtocolClient busy(server.tcpPort());
    EXPECT_TRUE(busy.closedWithoutData());
    // ...until the opening's time is up: the idle peer is closed and logged,
    // and the next client scans.
    ASSERT_TRUE(server.waitForLog(timedOut, 1, 15000));
    EXPECT_TRUE(idle.closedWithoutData());
    EXPECT_TRUE(scanOnce(server.tcpPort()));

    // In standard mode the settings belong to the opening: a peer that stops
    // in the middle of them is closed as well.
    ProtocolClient stalled(server.tcpPort());
    stalled.opening();
    stalled.line(protocol::kStandardToken);
    stalled.line("test:0");
    stalled.integer(0);
    ASSERT_TRUE(server.waitForLog(timedOut, 2, 15000));
    EXPECT_TRUE(stalled.closedWithoutData());
    const auto log = server.lastSessionLog();
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{timedOut, "Disconnected", "============ End execution ============"}));

    // Once the opening is complete, a client may take its time.
    ProtocolClient slow(server.tcpPort());
    slow.opening();
    slow.line(protocol::kCommandToken);
    slow.stream().flush();
    std::this_thread::sleep_for(std::chrono::seconds(4));
    EXPECT_EQ(slow.scannerList().size(), 2u);
}

TEST(HostilePeerTest, SessionIdleLimitEndsASilentSessionAfterTheOpening)
{
    ServerProcess::Options options;
    options.server = {"SessionIdleLimit=2"};
    ServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.stderrText();
    ProtocolClient client(server.tcpPort());
    client.opening();
    client.line(protocol::kCommandToken);
    EXPECT_EQ(client.scannerList().size(), 2u);
    ASSERT_TRUE(server.waitForLog("No word from the client within SessionIdleLimit - Disconnecting", 1, 15000));
    EXPECT_TRUE(client.closedWithoutData());
    EXPECT_TRUE(scanOnce(server.tcpPort()));
}

// Nobody holds the scanner for ever: a command-mode opening followed by
// silence ends after SessionIdleLimit, and the page prompt, where a person is
// at the scanner, waits up to PagePromptLimit instead.
TEST(HostilePeerTest, EveryWaitAfterTheOpeningIsBounded)
{
    ServerProcess::Options options;
    options.server = {"SessionIdleLimit=1", "PagePromptLimit=4"};
    ServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.stderrText();

    ProtocolClient silent(server.tcpPort());
    silent.opening();
    silent.line(protocol::kCommandToken);
    silent.stream().flush();
    ASSERT_TRUE(server.waitForLog("No word from the client within SessionIdleLimit - Disconnecting", 1, 15000));
    EXPECT_TRUE(silent.closedWithoutData());
    EXPECT_TRUE(scanOnce(server.tcpPort()));

    // A person who takes longer than the idle limit at the prompt gets the
    // page; one who never answers loses the session at the prompt's limit.
    ProtocolClient person(server.tcpPort());
    person.opening();
    person.standard({.scanner = "test:0", .resolution = 50, .format = "PDF", .mode = protocol::kModePageByPage});
    ASSERT_EQ(person.readInteger(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    lq::wire::writeCharacters(person.stream(), "y");
    EXPECT_EQ(person.readLine(), protocol::kHavePage);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    lq::wire::writeCharacters(person.stream(), "n");
    const std::int32_t length = person.readInteger();
    ASSERT_GT(length, 0);
    EXPECT_EQ(person.readBytes(static_cast<std::size_t>(length)).substr(0, 5), "%PDF-");
    EXPECT_TRUE(person.closedWithoutData());

    ProtocolClient away(server.tcpPort());
    away.opening();
    away.standard({.scanner = "test:0", .resolution = 50, .format = "PDF", .mode = protocol::kModePageByPage});
    ASSERT_EQ(away.readInteger(), 1);
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(server.waitForLog("No answer at the page prompt within PagePromptLimit - Disconnecting", 1, 20000));
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(3500));
    EXPECT_TRUE(away.closedWithoutData());
    const auto log = server.lastSessionLog();
    EXPECT_EQ(std::vector<std::string>(log.end() - 5, log.end()),
              (std::vector<std::string>{"Start multipage file", "Closing connection",
                                        "No answer at the page prompt within PagePromptLimit - Disconnecting",
                                        "Disconnected", "============ End execution ============"}));
    EXPECT_TRUE(scanOnce(server.tcpPort()));
}

TEST(HostilePeerTest, AllowedClientsDecidesWhoMayConnectAndWhoIsAnswered)
{
    ServerProcess::Options options;
    options.server = {"AllowedClients=127.0.0.1, 10.0.0.0/8, ::1, bogus"};
    ServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.stderrText();

    // Outside the list: closed at once, without a byte, and logged.
    const int fd = tcpConnectFrom("127.0.0.2", server.tcpPort());
    ASSERT_GE(fd, 0);
    lq::SocketStream outsider(fd);
    EXPECT_TRUE(closedWithoutData(outsider));
    ASSERT_TRUE(server.waitForLog("Connection from 127.0.0.2 refused: not in AllowedClients"));
    EXPECT_TRUE(server.waitForLog("AllowedClients: not an address or range: bogus"));
    // It took no session: nothing of a session was logged.
    const auto log = server.logMessages();
    EXPECT_EQ(std::count(log.begin(), log.end(), "=========== Start execution ==========="), 0);

    // Inside the list: served as ever.
    EXPECT_TRUE(scanOnce(server.tcpPort()));

    const std::string request = lq::DiscoveryRequest::payload();
    EXPECT_FALSE(udpExchange("127.0.0.1", server.udpPort(), request, 1000, "127.0.0.2"));
    const auto answer = udpExchange("127.0.0.1", server.udpPort(), request, 3000, "127.0.0.1");
    ASSERT_TRUE(answer);
    EXPECT_NE(answer->find(":" + std::to_string(server.tcpPort())), std::string::npos);
}

TEST(HostilePeerTest, PagesOverMaxImageMegabytesAreRefusedBeforeTheyAreTaken)
{
    ServerProcess::Options options;
    options.server = {"MaxImageMegabytes=1"};
    ServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.stderrText();
    auto job = [&](std::int32_t resolution, std::int32_t pixelType, const std::string& format) {
        ProtocolClient client(server.tcpPort());
        client.opening();
        StandardRequest request;
        request.resolution = resolution;
        request.pixelType = pixelType;
        request.format = format;
        client.standard(request);
        EXPECT_EQ(client.readInteger(), 1);
        const std::int32_t length = client.readInteger();
        if (length > 0) client.readBytes(static_cast<std::size_t>(length));
        return length;
    };
    auto overLimitLines = [&] {
        const auto log = server.logMessages();
        return std::count_if(log.begin(), log.end(),
                             [](const std::string& m) { return m.rfind("Over MaxImageMegabytes: ", 0) == 0; });
    };

    // A colour page at 100 dpi takes more than 1 MB: no file, and the reason
    // in the log.
    EXPECT_EQ(job(100, 2, "BMP"), -1);
    EXPECT_EQ(overLimitLines(), 1);
    EXPECT_TRUE(contains(server.lastSessionLog(), "Starting send file"));
    // Smaller pages pass, and a colour GIF only while its quantising fits.
    EXPECT_GT(job(50, 1, "BMP"), 0);
    EXPECT_EQ(job(50, 2, "GIF"), -1);
    EXPECT_EQ(overLimitLines(), 2);
    EXPECT_GT(job(50, 2, "PNG"), 0);
    EXPECT_GT(job(50, 1, "GIF"), 0);

    // The same for C_Acquire: 0, and the next one works.
    ProtocolClient client(server.tcpPort());
    client.opening();
    client.line(protocol::kCommandToken);
    client.integer(protocol::C_OpenSelectedSource);
    client.line("test:0");
    ASSERT_EQ(client.readInteger(), 1);
    auto acquire = [&](float resolution, std::int32_t pixelType) {
        lq::ParameterBlock p;
        p.right = 8.5f;
        p.bottom = 11;
        p.resolution = resolution;
        p.transferCount = 1;
        p.pixelType = pixelType;
        const auto bytes = p.encode();
        lq::wire::writeInteger(client.stream(), protocol::C_Params);
        lq::wire::writeBlock(client.stream(), bytes.data(), bytes.size());
        for (int i = 0; i < 3; ++i) client.readInteger();
        client.integer(protocol::C_Acquire);
        return client.readInteger();
    };
    EXPECT_EQ(acquire(100, 2), 0);
    EXPECT_EQ(overLimitLines(), 3);
    EXPECT_EQ(acquire(50, 1), 1);
    client.integer(protocol::kEndOfSession);
    EXPECT_TRUE(client.closedWithoutData());
}

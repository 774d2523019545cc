// The opening, the command loop and the scanner list, against the real server.
#include <gtest/gtest.h>

#include <thread>

#include "common/Protocol.h"
#include "common/Wire.h"
#include "tests/server/ProtocolClient.h"
#include "tests/server/ServerProcess.h"

using namespace lqtest;

namespace {

// Drives the server's opening exchange and command loop through ProtocolClient and checks both the
// integers and lines on the wire and the lines the server logs. Most tests share one fixture
// server started with default options. Tests that need different scanners or settings start their
// own ServerProcess. Log checks first wait for the "End execution" marker, so the session's
// closing lines are present before lastSessionLog is read. lastSessionLog always begins with the
// start marker, "C_CheckVer" and the client version line, which is why several checks slice from
// index 3.
const std::string kScanner0 = "Noname frontend-tester (test:0)";
const std::string kScanner1 = "Noname frontend-tester (test:1)";

class SessionTest : public ::testing::Test {
protected:
    // Fails the test at setup with the server's stderr if it did not come up.
    void SetUp() override { ASSERT_TRUE(server.start()) << server.stderrText(); }
    ServerProcess server;
};

}  // namespace

TEST_F(SessionTest, VersionVerdictsAgainstServer2_30)
{
    using V = lq::protocol::VersionVerdict;
    struct Case {
        lq::VersionBlock version;
        V verdict;
    };
    // The server is 2.30. Major 2 compares minor numbers, major 3 compares against the release
    // number, and any other major gives NoComparison.
    const Case cases[] = {
        {{2, 30, 7, 9}, V::Same},         // same minor
        {{2, 29, 0, 0}, V::ClientOlder},  // client older
        {{2, 31, 0, 0}, V::ServerOlder},  // server older
        {{3, 0, 5, 5}, V::Same},          // major 3 compares with the release number (0)
        {{3, 1, 0, 0}, V::ServerOlder},
        {{1, 30, 0, 0}, V::NoComparison},  // a major it does not know
        {{0xFFFFFFFFu, 30, 0, 0}, V::NoComparison},
    };
    for (const Case& c : cases) {
        // Each case uses a new connection, so each verdict comes from a fresh opening.
        ProtocolClient client(server.tcpPort());
        EXPECT_EQ(client.opening(c.version), c.verdict) << c.version.major << "." << c.version.minor;
        client.line(lq::protocol::kCommandToken);
        client.integer(lq::protocol::C_State);
        // C_State answers 3 while no source is open; OpenStateCloseByName sees 4 after an open.
        EXPECT_EQ(client.readInteger(), 3);
        client.integer(lq::protocol::kEndOfSession);
        // After the end-of-session code the server closes without sending anything more.
        EXPECT_TRUE(client.closedWithoutData());
    }
    const auto log = server.lastSessionLog();
    ASSERT_GE(log.size(), 3u);
    // log[2] belongs to the last case. The major 0xFFFFFFFF is logged as a signed value, which
    // prints as -1.
    EXPECT_EQ(log[2], "Client Version: -1.30.0.0");
}

TEST_F(SessionTest, ListThenEndLogsExactly)
{
    ProtocolClient client(server.tcpPort());
    client.opening({2, 30, 1, 2});
    // Any token line of this kind selects the command loop; the next integer is read as a command
    // code.
    client.line("Lanternquill Pro");
    // scannerList returns only the names. The raw counted form with its empty first line and "."
    // terminator is read by hand in SessionListing.
    const auto lines = client.scannerList();
    EXPECT_EQ(lines, (std::vector<std::string>{kScanner0, kScanner1}));
    client.integer(lq::protocol::kEndOfSession);
    EXPECT_TRUE(client.closedWithoutData());
    ASSERT_TRUE(server.waitForLog("============ End execution ============"));
    const auto all = server.logMessages();
    const auto log = server.lastSessionLog();
    ASSERT_FALSE(log.empty());
    // The separator entry before the session is a lone space without time stamp.
    const auto start = std::find(all.begin(), all.end(), "=========== Start execution ===========");
    ASSERT_NE(start, all.begin());
    // The lone space is checked in the full log, because lastSessionLog starts at the start marker
    // itself.
    EXPECT_EQ(*(start - 1), " ");
    // Scanner names are logged with a leading tab, in the order they are sent.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "=========== Start execution ===========",
                       "C_CheckVer",
                       "Client Version: 2.30.1.2",
                       "C_ScannersList",
                       "\t" + kScanner0,
                       "\t" + kScanner1,
                       "Disconnected",
                       "============ End execution ============",
                   }));
}

TEST_F(SessionTest, TokenWithTrailingSpaceSelectsCommandMode)
{
    // The next four bytes after the token are the first command code.
    for (const std::string token : {"Lanternquill ", "LANTERNQUILL", "lanternquill"}) {
        ProtocolClient client(server.tcpPort());
        client.opening();
        client.line(token);
        client.integer(lq::protocol::C_State);
        EXPECT_EQ(client.readInteger(), 3) << token;
        client.integer(lq::protocol::kEndOfSession);
        EXPECT_TRUE(client.closedWithoutData());
    }
}

TEST_F(SessionTest, FirstCode999IsUnknown)
{
    ProtocolClient client(server.tcpPort());
    client.opening();
    client.line("Lanternquill Pro");
    client.integer(999);
    EXPECT_TRUE(client.closedWithoutData());
    // Unlike the failed open, no "Gracefully disconnected" line appears before "Disconnected".
    ASSERT_TRUE(server.waitForLog("============ End execution ============"));
    const auto log = server.lastSessionLog();
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{"Unknown command (999)!!! - Disconnecting", "Disconnected",
                                        "============ End execution ============"}));
}

TEST_F(SessionTest, UnknownCodeAfterACommandEndsWithoutReply)
{
    ProtocolClient client(server.tcpPort());
    client.opening();
    client.line("Lanternquill Pro");
    client.integer(lq::protocol::C_State);
    EXPECT_EQ(client.readInteger(), 3);
    // A negative code after a valid command is treated as unknown too. The test waits for that
    // exact line rather than for the end marker.
    client.integer(-7);
    EXPECT_TRUE(client.closedWithoutData());
    ASSERT_TRUE(server.waitForLog("Unknown command (-7)!!! - Disconnecting"));
}

TEST_F(SessionTest, FailedOpenRepliesThenCloses)
{
    ProtocolClient client(server.tcpPort());
    client.opening();
    client.line("Lanternquill Pro");
    client.integer(lq::protocol::C_OpenSelectedSource);
    // A name with characters outside ASCII arrives as "?" and cannot open.
    client.line("Sc\xc3\xa4nner \xe2\x82\xac");
    // A failed open in command mode answers 0 and then ends the session from the server side.
    EXPECT_EQ(client.readInteger(), 0);
    EXPECT_TRUE(client.closedWithoutData());
    ASSERT_TRUE(server.waitForLog("============ End execution ============"));
    const auto log = server.lastSessionLog();
    EXPECT_EQ(std::vector<std::string>(log.begin() + 3, log.end()),
              (std::vector<std::string>{"C_OpenSelectedSource", "Opening Sc?nner ?", "Failed to open Sc?nner ?",
                                        "Gracefully disconnected", "Disconnected",
                                        "============ End execution ============"}));
}

TEST_F(SessionTest, OpenStateCloseByName)
{
    ProtocolClient client(server.tcpPort());
    client.opening();
    client.line("Lanternquill Pro");
    client.integer(lq::protocol::C_OpenSelectedSource);
    client.line(kScanner1);
    EXPECT_EQ(client.readInteger(), 1);
    client.integer(lq::protocol::C_State);
    EXPECT_EQ(client.readInteger(), 4);
    client.integer(lq::protocol::C_CloseSource);
    // Only a nonzero close reply is required.
    EXPECT_NE(client.readInteger(), 0);
    client.integer(lq::protocol::C_OpenDefaultSource);
    // The default source can open right after the named one was closed within the same session.
    EXPECT_EQ(client.readInteger(), 1);
    client.integer(lq::protocol::kEndOfSession);
    EXPECT_TRUE(client.closedWithoutData());
    ASSERT_TRUE(server.waitForLog("============ End execution ============"));
    const auto log = server.lastSessionLog();
    EXPECT_NE(std::find(log.begin(), log.end(), kScanner1 + " Successfully opened"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Scanner state: 4"), log.end());
}

TEST_F(SessionTest, SecondClientIsClosedAtOnceWithoutBytes)
{
    ProtocolClient first(server.tcpPort());
    EXPECT_EQ(first.opening(), lq::protocol::VersionVerdict::Same);
    ProtocolClient second(server.tcpPort());
    // A client arriving during a session is closed without any bytes, not even the version block.
    EXPECT_TRUE(second.closedWithoutData());
    // The first session goes on undisturbed, and afterwards the next client is served.
    first.line("Lanternquill Pro");
    EXPECT_EQ(first.scannerList().size(), 2u);
    first.integer(lq::protocol::kEndOfSession);
    EXPECT_TRUE(first.closedWithoutData());
    ASSERT_TRUE(server.waitForLog("============ End execution ============"));
    // After the first session's end marker, a new client gets a normal opening.
    ProtocolClient third(server.tcpPort());
    EXPECT_EQ(third.opening(), lq::protocol::VersionVerdict::Same);
}

TEST_F(SessionTest, NextClientIsServedWhenThePreviousOneLeftMidScan)
{
    // The first client leaves while its page is being scanned; the session
    // ends at its next write, and the client arriving meanwhile is served
    // then, not turned away as if the server were busy.
    {
        ProtocolClient first(server.tcpPort());
        first.opening();
        // 300 dpi keeps the server busy scanning for a while after the open reply of 1. The client
        // is destroyed when the block ends.
        first.standard({.scanner = "test:0", .resolution = 300, .pixelType = 2, .format = "BMP", .mode = 0});
        EXPECT_EQ(first.readInteger(), 1);
    }
    ProtocolClient next(server.tcpPort());
    EXPECT_EQ(next.opening(), lq::protocol::VersionVerdict::Same);
    next.line("Lanternquill Pro");
    EXPECT_EQ(next.scannerList().size(), 2u);
    next.integer(lq::protocol::kEndOfSession);
    EXPECT_TRUE(next.closedWithoutData());
    // The count 2 waits for both sessions' end markers, the abandoned one and the next one.
    ASSERT_TRUE(server.waitForLog("============ End execution ============", 2));
    // The first session did scan, and ended when its file could not be sent.
    const auto log = server.logMessages();
    EXPECT_NE(std::find(log.begin(), log.end(), "Image acquired"), log.end());
}

TEST_F(SessionTest, ClientGoneAfterOpening)
{
    {
        ProtocolClient client(server.tcpPort());
        client.opening();
        client.line("Lanternquill Pro");
    }
    ASSERT_TRUE(server.waitForLog("============ End execution ============"));
    const auto log = server.lastSessionLog();
    // Without a server-side close there is no "Gracefully disconnected"; the log ends with the
    // client's disconnect.
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
              (std::vector<std::string>{"Disconnected", "============ End execution ============"}));
}

TEST(SessionDisabled, DisabledNamesAreLoggedAndNotListed)
{
    struct Case {
        std::string disabled;
        std::vector<std::string> listed;
    };
    // Matching ignores case, and a comma separates names with or without one following space.
    // Quotes do not protect a comma, so "\"a" and "b\"" are just two names that match nothing.
    const Case cases[] = {
        {"Disabled=" + kScanner0 + ", " + kScanner1, {}},
        {"Disabled=" + kScanner0 + "," + kScanner1, {}},
        {"Disabled=NONAME FRONTEND-TESTER (TEST:1)", {kScanner0}},
        // A space after a comma only counts once; a second one stays in the name.
        {"Disabled=x,  " + kScanner0, {kScanner0, kScanner1}},
        {"Disabled=\"a,b\"," + kScanner0, {kScanner1}},
        // A long list is read whole (its last name lies far beyond 200 bytes).
        {"Disabled=" + std::string(300, 'x') + ", " + kScanner1, {kScanner0}},
        // So is an indented key.
        {"  Disabled = " + kScanner0, {kScanner1}},
    };
    for (const Case& c : cases) {
        ServerProcess::Options options;
        // The Disabled line goes into the scanner settings, and each case gets a fresh server.
        options.scanners = {c.disabled};
        ServerProcess server(options);
        ASSERT_TRUE(server.start());
        ProtocolClient client(server.tcpPort());
        client.opening();
        client.line("Lanternquill Pro");
        const auto lines = client.scannerList();
        EXPECT_EQ(lines.size(), c.listed.size()) << c.disabled;
        EXPECT_EQ(lines, c.listed) << c.disabled;
        // 999 ends the session the same way as in FirstCode999IsUnknown, so the server shuts down
        // cleanly before the loop moves on.
        client.integer(999);
        EXPECT_TRUE(client.closedWithoutData());
    }
}

TEST(SessionDisabled, DisabledLineLogged)
{
    ServerProcess::Options options;
    options.scanners = {"Disabled=" + kScanner0};
    ServerProcess server(options);
    ASSERT_TRUE(server.start());
    // The start entries: two lone spaces, the banner, the system report, then
    // the disabled names, before the pipe is made.
    const auto start = server.logMessages();
    // Six entries: two spaces, banner, system report lines up to the version, the disabled line
    // and the pipe line.
    ASSERT_GE(start.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(start.begin(), start.begin() + 3),
              (std::vector<std::string>{" ", " ", "************* Server started as service *************"}));
    const auto disabled = std::find(start.begin(), start.end(), "Disabled scanners: " + kScanner0);
    ASSERT_NE(disabled, start.end());
    // The disabled names are logged right after the version and before the pipe is created.
    EXPECT_EQ(*(disabled - 1), "Version: 2.30.0.0");
    EXPECT_EQ(*(disabled + 1), "Created pipe");
    ProtocolClient client(server.tcpPort());
    client.opening();
    client.line("Lanternquill Pro");
    client.scannerList();
    client.integer(999);
    EXPECT_TRUE(client.closedWithoutData());
    ASSERT_TRUE(server.waitForLog("============ End execution ============"));
    const auto log = server.lastSessionLog();
    // Disabled scanners still appear in the session log, marked "(Disabled)", though they are
    // absent from the wire.
    EXPECT_NE(std::find(log.begin(), log.end(), "\t(Disabled) " + kScanner0), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "\t" + kScanner1), log.end());
}

TEST(SessionListing, ProNameDotEscapingAndNonAscii)
{
    TempTree sane;
    // Each fake device spec begins with its device name, used as "lqfake:<name>", followed by the
    // two words that are joined with a space to form the listed name. The remaining fields set the
    // page count and the image kind.
    ServerProcess server(ServerProcess::withFakeScanners(
        sane.path(), {"pro;Lanternquill;Pro;0;pattern", "dot;.hidden;scanner;0;pattern",
                      "lower;lanternquill;pro;0;pattern", "uml;Sc\xc3\xa4nner;X;0;pattern"}));
    ASSERT_TRUE(server.start());
    ProtocolClient client(server.tcpPort());
    client.opening();
    client.line("Lanternquill Pro");
    // "Lanternquill Pro" is never offered; a name starting with "." gets one
    // more on the wire (taken off again when read); characters outside ASCII
    // travel as "?".
    client.integer(lq::protocol::C_ScannersList);
    // The count is the offered names plus the empty first line: three names plus one gives 4. The
    // "." terminator is not counted.
    EXPECT_EQ(client.readInteger(), 4);
    std::vector<std::string> lines;
    for (int i = 0; i < 5; ++i) lines.push_back(client.readLine());
    // Only the wire doubles a leading "."; the log further down shows ".hidden scanner" with one
    // dot.
    EXPECT_EQ(lines, (std::vector<std::string>{"", "..hidden scanner", "lanternquill pro", "Sc?nner X", "."}));
    client.integer(999);
    EXPECT_TRUE(client.closedWithoutData());
    ASSERT_TRUE(server.waitForLog("============ End execution ============"));
    // The log is written in the locale's character set (here C: ASCII).
    const auto log = server.lastSessionLog();
    EXPECT_EQ(std::vector<std::string>(log.begin() + 3, log.end() - 2),
              (std::vector<std::string>{"C_ScannersList", "\t.hidden scanner", "\tlanternquill pro", "\tSc?nner X"}));
}

TEST(SessionListing, NoScannersToShareAndNoDefaultToOpen)
{
    TempTree sane;
    ServerProcess server(ServerProcess::withFakeScanners(sane.path(), {}));
    ASSERT_TRUE(server.start());
    ProtocolClient client(server.tcpPort());
    client.opening();
    client.line("Lanternquill Pro");
    // Count 1: the empty first line alone, then the terminator.
    EXPECT_TRUE(client.scannerList().empty());
    client.integer(lq::protocol::C_OpenDefaultSource);
    // With nothing to open the server answers 0 and then closes, as it does after a failed named
    // open.
    EXPECT_EQ(client.readInteger(), 0);
    EXPECT_TRUE(client.closedWithoutData());
    ASSERT_TRUE(server.waitForLog("============ End execution ============"));
    const auto log = server.lastSessionLog();
    EXPECT_EQ(std::vector<std::string>(log.begin() + 3, log.end()),
              (std::vector<std::string>{"C_ScannersList", "C_OpenDefaultSource", "Gracefully disconnected",
                                        "Disconnected", "============ End execution ============"}));
}

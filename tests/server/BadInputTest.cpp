// Bad input never crashes or wedges the server: after each case the next
// client is served normally and nothing is left behind (descriptors, an open
// device, temporary files).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <poll.h>

#include <cmath>
#include <limits>
#include <random>
#include <thread>

#include "common/Protocol.h"
#include "common/Wire.h"
#include "tests/server/ImageCheck.h"
#include "tests/server/ProtocolClient.h"
#include "tests/server/ServerProcess.h"

using namespace lqtest;
namespace protocol = lq::protocol;

namespace {

void rawBytes(ProtocolClient& client, const std::string& bytes)
{
    // These are raw bytes with no protocol framing, and they are flushed at once so the server
    // sees them before the next step.
    client.stream().write(bytes.data(), bytes.size());
    client.stream().flush();
}

// Drops the connection with a reset, as a vanished peer's host would.
void vanish(ProtocolClient& client)
{
    // Linger on with a zero timeout makes close send a reset and discard any unsent data instead
    // of a normal shutdown.
    linger hard{1, 0};
    ::setsockopt(client.stream().fd(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    client.stream().close();
}

// A command-mode session with the default scanner open.
std::unique_ptr<ProtocolClient> openedSession(std::uint16_t port)
{
    auto client = std::make_unique<ProtocolClient>(port);
    client->opening();
    client->line(protocol::kCommandToken);
    client->integer(protocol::C_OpenDefaultSource);
    EXPECT_EQ(client->readInteger(), 1);
    return client;
}

// Reads what the server sends until it closes or stays quiet for quietMs.
void drain(ProtocolClient& client, int quietMs)
{
    char buffer[65536];
    for (;;) {
        pollfd p{client.stream().fd(), POLLIN, 0};
        // Returns on timeout (0) or poll error (negative). recv returning 0 means the server
        // closed the connection. Everything read is thrown away.
        if (::poll(&p, 1, quietMs) <= 0) return;
        const ssize_t n = ::recv(p.fd, buffer, sizeof buffer, 0);
        if (n <= 0) return;
    }
}

std::string bigEndian(std::int32_t value)
{
    // Converting to unsigned first makes the shifts well defined for negative values. For example,
    // -1 becomes 0xFFFFFFFF and is sent as four 0xff bytes, most significant byte first.
    const auto u = static_cast<std::uint32_t>(value);
    return {static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8), static_cast<char>(u)};
}

// Byte sequences a broken or hostile client might send: garbage openings, and
// after a valid opening, command codes with arguments of random shape, or a
// standard-mode settings block with random values. Scans are kept small
// (resolutions up to 40 dpi) so the rounds stay quick.
class HostileInput {
public:
    explicit HostileInput(std::uint32_t seed) : random_(seed) {}

    std::string next(int round)
    {
        // Rounds cycle through raw garbage of up to 80 bytes, an opening plus one token line
        // followed by command codes, and an opening plus the other token line followed by a
        // standard-mode job.
        switch (round % 3) {
            case 0: return bytes(pick(0, 80));
            case 1: return opening() + "Lanternquill Pro\r\n" + commands();
            default: return opening() + "Lanternquill\r\n" + standardJob();
        }
    }

private:
    // Both bounds are inclusive.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    std::string bytes(int n)
    {
        std::string out;
        for (int i = 0; i < n; ++i) out.push_back(static_cast<char>(pick(0, 255)));
        return out;
    }

    std::string opening()
    {
        // Sometimes a block of another size than 16.
        const int size = pick(0, 3) == 0 ? pick(0, 40) : 16;
        return bigEndian(size) + bytes(size);
    }

    std::string line()
    {
        const char* names[] = {"test:0", "Noname frontend-tester (test:1)", "", ".", "../../etc/passwd"};
        // Half the time this is one of the fixed names ending in CRLF, including empty and
        // path-like ones. Otherwise it is up to 30 random bytes ending in a bare LF.
        return pick(0, 1) ? names[pick(0, 4)] + std::string("\r\n") : bytes(pick(0, 30)) + "\n";
    }

    float smallResolution()
    {
        const float values[] = {std::numeric_limits<float>::quiet_NaN(), -1.0f, 0.0f, 1.0f, 25.0f, 1e-30f,
                                -std::numeric_limits<float>::infinity()};
        // Every candidate is NaN, infinite, negative, zero or at most 25, so a scan that does
        // start stays tiny.
        return values[pick(0, 6)];
    }

    std::string parameterBlock()
    {
        // Random bytes are decoded and encoded again so every other field holds an arbitrary value
        // that still fits the block layout. Only the resolution is replaced.
        std::string raw = bytes(lq::ParameterBlock::kSize);
        lq::ParameterBlock p = lq::ParameterBlock::decode(reinterpret_cast<const unsigned char*>(raw.data()));
        p.resolution = smallResolution();
        const auto encoded = p.encode();
        const std::string block(encoded.begin(), encoded.end());
        // One time in four the size is 0 to 80 instead of 56. The encoded block is cut to that
        // size, and any bytes beyond the encoded length are zero.
        const int size = pick(0, 3) == 0 ? pick(0, 80) : 56;
        std::string body = block.substr(0, std::min<std::size_t>(block.size(), static_cast<std::size_t>(size)));
        body.resize(static_cast<std::size_t>(size), '\0');
        return bigEndian(size) + body;
    }

    std::string commands()
    {
        // The list includes codes such as 0, -1, 999 and 1000 next to ones given arguments below.
        // Codes 16, 22, 23 and 24 are followed by an integer, a line or a parameter block; the
        // others get nothing.
        const std::int32_t codes[] = {1, 10, 11, 13, 16, 20, 21, 22, 23, 24, 999, 0, -1, 12, 25, 1000};
        std::string out;
        const int count = pick(1, 8);
        for (int i = 0; i < count; ++i) {
            const std::int32_t code = codes[pick(0, 15)];
            out += bigEndian(code);
            switch (code) {
                case 16: out += bigEndian(pick(-1, 2)); break;
                case 22:
                case 24: out += line(); break;
                case 23: out += parameterBlock(); break;
                default: break;
            }
            // One command in ten is followed by 1 to 6 stray bytes, which shifts everything after
            // it.
            if (pick(0, 9) == 0) out += bytes(pick(1, 6));
        }
        return out;
    }

    std::string standardJob()
    {
        std::string out = line();
        out += bigEndian(pick(-1, 1));  // skip blank
        // One time in five this field is INT32_MIN; otherwise it falls in -5..40.
        out += bigEndian(pick(0, 4) == 0 ? std::numeric_limits<std::int32_t>::min() : pick(-5, 40));
        out += bigEndian(pick(-10, 200));  // JPEG quality
        const std::int32_t tiff[] = {1, 2, 3, 4, 5, 7, 32773, 0, -1, 99999};
        out += bigEndian(tiff[pick(0, 9)]);
        out += bigEndian(pick(-1, 2));  // duplex
        out += bigEndian(pick(-2, 5));  // pixel type
        const char* formats[] = {"BMP", "gif", "JPG", "pdf", "PNG", "tif", "../", "\xff\xfe\xfd"};
        // The format goes out with no length or line end, so its size alone decides where the next
        // field starts.
        out += formats[pick(0, 7)];
        out += bigEndian(pick(-2, 6));  // mode
        out += bytes(pick(0, 6));       // page answers and noise
        return out;
    }

    // The fixed seed given at construction produces the same byte sequences on every run, so a
    // failing round can be reproduced.
    std::mt19937 random_;
};

class BadInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start()) << server.stderrText();
        // One session of every kind first, so the descriptors the process
        // keeps for good (SANE, the log) are open before the baseline.
        normalSession();
        {
            ProtocolClient client(server.tcpPort());
            client.opening();
            client.standard({.resolution = 30, .format = "PNG", .mode = 0});
            EXPECT_EQ(client.readInteger(), 1);
            // The integer is the file's length. Reading exactly that many bytes lets the server
            // finish the job and close.
            client.readBytes(static_cast<std::size_t>(client.readInteger()));
            EXPECT_TRUE(client.closedWithoutData());
        }
        waitIdle();
        // The short pause lets the socket close after the session's last log line, so the baseline
        // does not count it.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        baseline = server.openFds();
    }

    // `sessions` goes up by one on every call, and each call waits for that many end markers in
    // the log. Every finished session therefore needs exactly one waitIdle.
    void waitIdle() { ASSERT_TRUE(server.waitForLog("============ End execution ============", ++sessions)); }

    // A full list session; also proves no device was left open.
    void normalSession()
    {
        ProtocolClient client(server.tcpPort());
        EXPECT_EQ(client.opening(), lq::protocol::VersionVerdict::Same);
        client.line(protocol::kCommandToken);
        client.integer(protocol::C_State);
        // The failure message treats any state other than 3 as a device left open by an earlier
        // session.
        EXPECT_EQ(client.readInteger(), 3) << "a device was left open";
        EXPECT_EQ(client.scannerList().size(), 2u);
        client.integer(protocol::kEndOfSession);
        EXPECT_TRUE(client.closedWithoutData());
        waitIdle();
    }

    // The session's socket is closed just after its last log line.
    int settledFds()
    {
        // The count is polled up to 200 times at 10 ms, about 2 s in all. It is then returned
        // whatever it is, so a leak shows up as a failed comparison instead of a hang.
        for (int i = 0; i < 200 && server.openFds() != baseline; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return server.openFds();
    }

    void expectNothingLeft(const std::string& what)
    {
        // This waits for the bad session to end, then checks descriptors and temporary files. A
        // full normal session follows to show the next client is served, and the count is checked
        // again after it.
        waitIdle();
        EXPECT_EQ(settledFds(), baseline) << what;
        EXPECT_TRUE(server.waitForNoTempFiles()) << what;
        normalSession();
        EXPECT_EQ(settledFds(), baseline) << what;
    }

    ServerProcess server;
    int sessions = 0;
    int baseline = 0;
};

}  // namespace

TEST_F(BadInputTest, BrokenOpenings)
{
    struct Case {
        std::string name;
        std::string bytes;
    };
    const Case cases[] = {
        {"text instead of a version block", "GET / HTTP/1.1\r\nHost: x\r\n\r\n"},
        {"negative block count", std::string("\xff\xff\xff\xfb", 4)},
        {"huge block count", std::string("\x7f\xff\xff\xf0", 4) + std::string(1000, 'x')},
        {"short version block", std::string("\0\0\0\x10\x02\0\0", 7)},
        {"20,000-byte token line", std::string("\0\0\0\0", 4) + std::string(20000, 'A') + "\r\n"},
        {"nothing at all", ""},
    };
    for (const Case& c : cases) {
        {
            ProtocolClient client(server.tcpPort());
            rawBytes(client, c.bytes);
            // Only the long token line gets a reply to check. The other cases just need the server
            // to drop the connection and recover.
            if (c.name.find("20,000") != std::string::npos) {
                // The verdict comes, then the line is refused.
                EXPECT_GE(client.readInteger(), -1);
                EXPECT_TRUE(client.closedWithoutData()) << c.name;
            }
        }
        expectNothingLeft(c.name);
    }
}

TEST_F(BadInputTest, BadNamesAndFormats)
{
    {
        ProtocolClient client(server.tcpPort());
        client.opening();
        client.standard({.scanner = "Sc\xc3\xa4nner \xff\xfe", .format = "BMP", .mode = 0});
        // A scanner name outside ASCII is refused with -10 before any scan starts.
        EXPECT_EQ(client.readInteger(), -10);
        EXPECT_TRUE(client.closedWithoutData());
    }
    expectNothingLeft("scanner name outside ASCII");
    for (const std::string format : {"../", "/et", "%s%",
                                     "A\xff"
                                     "B"}) {
        {
            ProtocolClient client(server.tcpPort());
            client.opening();
            client.standard({.resolution = 30, .format = format, .mode = 0});
            EXPECT_EQ(client.readInteger(), 1);
            // The job is accepted with 1, and the bad format code gets -1 in place of a file.
            EXPECT_EQ(client.readInteger(), -1) << format;
            EXPECT_TRUE(client.closedWithoutData());
        }
        expectNothingLeft("format " + format);
    }
    // A multipage job with such a code sends its pages' numbers and -1.
    {
        ProtocolClient client(server.tcpPort());
        client.opening();
        client.standard({.resolution = 30, .format = "..", .mode = 3});
        EXPECT_EQ(client.readInteger(), 1);
        EXPECT_EQ(client.readInteger(), 65535);
        EXPECT_EQ(client.readInteger(), -1);
        EXPECT_TRUE(client.closedWithoutData());
    }
    expectNothingLeft("multipage with a bad format");
}

TEST_F(BadInputTest, ClientVanishesMidPageAndMidFile)
{
    {
        // Mode 2: the first page's bytes are half read, then the peer is gone.
        ProtocolClient client(server.tcpPort());
        client.opening();
        client.standard({.resolution = 150, .format = "BMP", .mode = 2});
        EXPECT_EQ(client.readInteger(), 1);
        EXPECT_EQ(client.readInteger(), 1);
        EXPECT_EQ(client.readInteger(), 1);
        const std::int32_t length = client.readInteger();
        // The file must be well over 50,000 bytes, so reading only that much leaves the server in
        // the middle of sending it.
        ASSERT_GT(length, 100000);
        client.readBytes(50000);
        vanish(client);
    }
    expectNothingLeft("mode 2, mid-file");
    {
        // Mode 1: a page asked for, then the peer is gone before "havepage".
        ProtocolClient client(server.tcpPort());
        client.opening();
        client.standard({.resolution = 100, .format = "TIF", .mode = 1});
        EXPECT_EQ(client.readInteger(), 1);
        // The client answers the page question and disappears before the page arrives.
        lq::wire::writeCharacters(client.stream(), "y");
        client.stream().flush();
        vanish(client);
    }
    expectNothingLeft("mode 1, mid-page");
    {
        // Mode 3: gone while pages are scanned into the open multipage file.
        ProtocolClient client(server.tcpPort());
        client.opening();
        client.standard({.resolution = 100, .format = "PDF", .mode = 3});
        EXPECT_EQ(client.readInteger(), 1);
        EXPECT_EQ(client.readInteger(), 1);
        vanish(client);
    }
    expectNothingLeft("mode 3, mid-page");
    {
        // Command mode: C_SendFile half read.
        auto session = openedSession(server.tcpPort());
        ProtocolClient& client = *session;
        lq::ParameterBlock p;
        p.right = 8;
        p.bottom = 11;
        p.resolution = 200;
        p.pixelType = 2;
        const auto bytes = p.encode();
        lq::wire::writeInteger(client.stream(), protocol::C_Params);
        lq::wire::writeBlock(client.stream(), bytes.data(), bytes.size());
        // The three integers the server sends after the parameter block are read and discarded.
        for (int i = 0; i < 3; ++i) client.readInteger();
        client.integer(protocol::C_Acquire);
        EXPECT_EQ(client.readInteger(), 1);
        client.integer(protocol::C_SaveDibToTemp);
        client.integer(0);
        // A size over 1,000,000 means reading only 10,000 bytes leaves most of the file unsent.
        EXPECT_GT(client.readInteger(), 1000000);
        client.integer(protocol::C_SendFile);
        client.readBytes(10000);
        vanish(client);
    }
    expectNothingLeft("C_SendFile, mid-file");
    {
        // Gone in the middle of a version block and of a parameter block.
        ProtocolClient client(server.tcpPort());
        rawBytes(client, std::string("\0\0\0\x10\x02\0", 6));
        vanish(client);
    }
    expectNothingLeft("mid version block");
    {
        auto client = openedSession(server.tcpPort());
        rawBytes(*client, std::string("\0\0\0\x17\0\0\0\x38\0\0", 10));
        vanish(*client);
    }
    expectNothingLeft("mid parameter block");
}

TEST_F(BadInputTest, RandomBytesNeitherCrashNorWedge)
{
    // 90 rounds give 30 of each kind. Even rounds end with a reset, and odd rounds leave the
    // client to go out of scope.
    HostileInput input(0x4c51u);
    for (int round = 0; round < 90; ++round) {
        const std::string payload = input.next(round);
        {
            ProtocolClient client(server.tcpPort());
            rawBytes(client, payload);
            drain(client, 150);
            if (round % 2 == 0) vanish(client);
        }
        ASSERT_TRUE(server.running()) << "round " << round;
        // Each round must finish its own session within 20 s. A round that never ends fails here
        // instead of blocking later rounds.
        ASSERT_TRUE(server.waitForLog("============ End execution ============", ++sessions, 20000))
            << "round " << round << " wedged the session";
    }
    // The loop already counted the last session, and expectNothingLeft calls waitIdle again, so
    // the counter is stepped back to wait for that same session.
    --sessions;
    expectNothingLeft("random input");
}

TEST(BadInputStop, SigtermDuringASession)
{
    ServerProcess server;
    ASSERT_TRUE(server.start());
    auto client = openedSession(server.tcpPort());
    ::kill(server.pid(), SIGTERM);
    // After SIGTERM the server must exit with status 0 within 20 s and close the client's
    // connection without sending data. The log must show "Stop Service" and then "Disconnected",
    // and it must end with the end marker. No temporary files or pipe may be left.
    EXPECT_EQ(server.waitExit(20000), 0);
    EXPECT_TRUE(client->closedWithoutData());
    const auto log = server.logMessages();
    const auto stop = std::find(log.begin(), log.end(), "Stop Service");
    ASSERT_NE(stop, log.end());
    EXPECT_NE(std::find(stop, log.end(), "Disconnected"), log.end());
    EXPECT_EQ(log.back(), "============ End execution ============");
    EXPECT_TRUE(server.tempFiles().empty());
    EXPECT_FALSE(fileExists(server.pipePath()));
}

TEST(BadInputStop, SigtermDuringAFeederJob)
{
    ServerProcess server;
    ASSERT_TRUE(server.start());
    ProtocolClient client(server.tcpPort());
    client.opening();
    // At 300 dpi with mode 2 the job runs long enough for the signal to arrive mid-job, so the
    // exit is allowed 30 s.
    client.standard({.resolution = 300, .format = "PNG", .mode = 2});
    EXPECT_EQ(client.readInteger(), 1);
    EXPECT_EQ(client.readInteger(), 1);
    ::kill(server.pid(), SIGTERM);
    EXPECT_EQ(server.waitExit(30000), 0);
    EXPECT_TRUE(server.tempFiles().empty());
    const auto log = server.logMessages();
    EXPECT_EQ(log.back(), "============ End execution ============");
}

// Bad input never crashes or wedges the server: after each case the next
// client is served normally and nothing is left behind (descriptors, an open
// device, temporary files).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <thread>

#include "ImageCheck.h"
#include "Protocol.h"
#include "ProtocolClient.h"
#include "ServerProcess.h"
#include "Wire.h"

using namespace lqtest;
namespace protocol = lq::protocol;

namespace {

void rawBytes(ProtocolClient& client, const std::string& bytes) {
    client.stream().write(bytes.data(), bytes.size());
    client.stream().flush();
}

// Drops the connection with a reset, as a vanished peer's host would.
void vanish(ProtocolClient& client) {
    linger hard{1, 0};
    ::setsockopt(client.stream().fd(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    client.stream().close();
}

// A command-mode session with the default scanner open.
std::unique_ptr<ProtocolClient> openedSession(std::uint16_t port) {
    auto client = std::make_unique<ProtocolClient>(port);
    client->opening();
    client->line(protocol::kCommandToken);
    client->integer(protocol::C_OpenDefaultSource);
    EXPECT_EQ(client->readInteger(), 1);
    return client;
}

class BadInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.stderrText();
        // One session of every kind first, so the descriptors the process
        // keeps for good (SANE, the log) are open before the baseline.
        normalSession();
        {
            ProtocolClient client(server.tcpPort());
            client.opening();
            client.standard({.resolution = 30, .format = "PNG", .mode = 0});
            EXPECT_EQ(client.readInteger(), 1);
            client.readBytes(static_cast<std::size_t>(client.readInteger()));
            EXPECT_TRUE(client.closedWithoutData());
        }
        waitIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        baseline = server.openFds();
    }

    void waitIdle() { ASSERT_TRUE(server.waitForLog("============ End execution ============", ++sessions)); }

    // A full list session; also proves no device was left open.
    void normalSession() {
        ProtocolClient client(server.tcpPort());
        EXPECT_EQ(client.opening(), 0);
        client.line(protocol::kCommandToken);
        client.integer(protocol::C_State);
        EXPECT_EQ(client.readInteger(), 3) << "a device was left open";
        EXPECT_EQ(client.scannerList().size(), 4u);
        client.integer(protocol::kEndOfSession);
        EXPECT_TRUE(client.closedWithoutData());
        waitIdle();
    }

    // The session's socket is closed just after its last log line.
    int settledFds() {
        for (int i = 0; i < 200 && server.openFds() != baseline; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return server.openFds();
    }

    void expectNothingLeft(const std::string& what) {
        waitIdle();
        EXPECT_EQ(settledFds(), baseline) << what;
        EXPECT_TRUE(server.tempFiles().empty()) << what;
        normalSession();
        EXPECT_EQ(settledFds(), baseline) << what;
    }

    ServerProcess server;
    int sessions = 0;
    int baseline = 0;
};

}  // namespace

TEST_F(BadInputTest, BrokenOpenings) {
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
            if (c.name.find("20,000") != std::string::npos) {
                // The verdict comes, then the line is refused.
                EXPECT_GE(client.readInteger(), -1);
                EXPECT_TRUE(client.closedWithoutData()) << c.name;
            }
        }
        expectNothingLeft(c.name);
    }
}

TEST_F(BadInputTest, BadNamesAndFormats) {
    {
        ProtocolClient client(server.tcpPort());
        client.opening();
        client.standard({.scanner = "Sc\xc3\xa4nner \xff\xfe", .format = "BMP", .mode = 0});
        EXPECT_EQ(client.readInteger(), -10);
        EXPECT_TRUE(client.closedWithoutData());
    }
    expectNothingLeft("scanner name outside ASCII");
    for (const std::string format : {"../", "/et", "%s%", "A\xff" "B"}) {
        {
            ProtocolClient client(server.tcpPort());
            client.opening();
            client.standard({.resolution = 30, .format = format, .mode = 0});
            EXPECT_EQ(client.readInteger(), 1);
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

TEST_F(BadInputTest, ClientVanishesMidPageAndMidFile) {
    {
        // Mode 2: the first page's bytes are half read, then the peer is gone.
        ProtocolClient client(server.tcpPort());
        client.opening();
        client.standard({.resolution = 150, .format = "BMP", .mode = 2});
        EXPECT_EQ(client.readInteger(), 1);
        EXPECT_EQ(client.readInteger(), 1);
        EXPECT_EQ(client.readInteger(), 1);
        const std::int32_t length = client.readInteger();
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
        for (int i = 0; i < 3; ++i) client.readInteger();
        client.integer(protocol::C_Acquire);
        EXPECT_EQ(client.readInteger(), 1);
        client.integer(protocol::C_SaveDibToTemp);
        client.integer(0);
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

TEST(BadInputStop, SigtermDuringASession) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    auto client = openedSession(server.tcpPort());
    ::kill(server.pid(), SIGTERM);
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

TEST(BadInputStop, SigtermDuringAFeederJob) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    ProtocolClient client(server.tcpPort());
    client.opening();
    client.standard({.resolution = 300, .format = "PNG", .mode = 2});
    EXPECT_EQ(client.readInteger(), 1);
    EXPECT_EQ(client.readInteger(), 1);
    ::kill(server.pid(), SIGTERM);
    EXPECT_EQ(server.waitExit(30000), 0);
    EXPECT_TRUE(server.tempFiles().empty());
    const auto log = server.logMessages();
    EXPECT_EQ(log.back(), "============ End execution ============");
}

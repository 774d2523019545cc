// What one hostile or unlucky peer must not be able to do to the real server:
// fill the disk, forge log entries, hold the only session slot, reach files
// through the temporary folder, use a disabled scanner or connect from outside
// the allowed addresses.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "Protocol.h"
#include "ProtocolClient.h"
#include "ServerProcess.h"
#include "Wire.h"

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
    client.integer(protocol::kEndOfSession);
    EXPECT_TRUE(client.closedWithoutData());
    ASSERT_TRUE(server.waitForLog("============ End execution ============"));

    const std::string log = server.logPath();
    const std::string trace = serverFolder(server) + "SRVscan.log";
    EXPECT_LE(fileSize(log), kLimit);
    EXPECT_GT(fileSize(log + ".1"), 0u) << "the log was never rotated";
    EXPECT_LE(fileSize(log + ".1"), kLimit);
    EXPECT_LE(fileSize(trace), kLimit);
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
    }

    // The server goes on serving.
    ProtocolClient next(server.tcpPort());
    next.opening();
    next.line(protocol::kCommandToken);
    EXPECT_EQ(next.scannerList().size(), 2u);
}

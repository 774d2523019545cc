// The server's resident memory over runs of A4 300 dpi colour pages, through
// Debian's sane-airscan and through the session protocol: pages written into
// a JPEG or PNG of their own are never held whole, and a job's memory goes
// back when it ends. The margins are generous (the exact figures are the
// benchmarks'); a server that keeps its pages, or holds one whole, fails.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "tests/escl/EsclTestKit.h"
#include "tests/server/ImageCheck.h"
#include "tests/server/ProtocolClient.h"
#include "tests/server/ServerProcess.h"

namespace lqtest {
namespace {

// One raw A4 page at 300 dpi in colour, 2480 x 3508 pixels, in kB.
constexpr long kRawA4Kb = 2480L * 3508 * 3 / 1024;

class FlatMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer's allocator holds freed blocks in its quarantine
        // and ignores glibc's settings: what is measured would be its own.
        GTEST_SKIP() << "resident memory is the sanitizer's under AddressSanitizer";
#endif
        ServerProcess::Options options;
        options.escl = true;
        server_ = std::make_unique<ServerProcess>(options);
        ASSERT_TRUE(server_->start()) << server_->stderrText();
        client_ = airscanClientConfig(tree_.sub("client"), server_->esclUrl() + "/eSCL");
    }

    // Resident memory once the parts a first job loads are in place.
    long IdleAfterAWarmUp()
    {
        const ProgramRun run = scanimage(client_, {"-d", "airscan:e0:Lq", "--resolution", "75", "-x", "20", "-y", "20",
                                                   "--format=png", "-o", tree_.path() + "/warm.png"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return server_->rssKb();
    }

    void ExpectFlat(const char* what, long idle, long rawKb)
    {
        const long after = server_->rssKb();
        const long peak = server_->peakRssKb();
        std::printf("%s: idle %ld kB, after %ld kB, peak %ld kB, one raw page %ld kB\n", what, idle, after, peak,
                    rawKb);
        EXPECT_LT(after - idle, rawKb / 2) << "kB kept after the job";
        EXPECT_LT(peak - idle, rawKb) << "kB more at the peak";
    }

    TempTree tree_;
    std::unique_ptr<ServerProcess> server_;
    std::string client_;
};

TEST_F(FlatMemory, ThroughSaneAirscan)
{
    const long idle = IdleAfterAWarmUp();
    const std::string pattern = tree_.sub("batch") + "/page%d.png";
    const ProgramRun run = scanimage(
        client_, {"-d", "airscan:e0:Lq", "--source", "ADF", "--mode", "Color", "--resolution", "300", "-l", "0", "-t",
                  "0", "-x", "210", "-y", "297", "--format=png", "--batch=" + pattern, "--batch-count=3"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    int w = 0, h = 0, s = 0;
    ASSERT_TRUE(imageSize(readFile(tree_.path() + "/batch/page3.png"), w, h, s));
    EXPECT_EQ(w, 2480);
    // sane-airscan scans ahead, and cancels the job once it has its pages.
    const auto ended = [&] {
        const auto log = server_->logMessages();
        return logLinesWith(log, " completed: ").size() + logLinesWith(log, " canceled: ").size();
    };
    for (int wait = 0; wait < 100 && ended() < 2; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(ended(), 2u);
    ExpectFlat("sane-airscan, a feeder run of A4 pages", idle, kRawA4Kb);
}

TEST_F(FlatMemory, ThroughTheSessionProtocol)
{
    const long idle = IdleAfterAWarmUp();
    long raw = 0;
    {
        ProtocolClient client(server_->tcpPort());
        client.opening();
        client.standard({.scanner = "test:0", .resolution = 300, .pixelType = 2, .format = "JPG", .mode = 2});
        ASSERT_EQ(client.readInteger(), 1);
        for (std::int32_t page = 1; page <= 10; ++page) {
            ASSERT_EQ(client.readInteger(), 1) << page;
            ASSERT_EQ(client.readInteger(), page);
            const std::int32_t length = client.readInteger();
            ASSERT_GT(length, 0) << page;
            const std::string jpeg = client.readBytes(static_cast<std::size_t>(length));
            int w = 0, h = 0, s = 0;
            ASSERT_TRUE(imageSize(jpeg, w, h, s)) << page;
            // The test scanner's whole area, 297 x 297 mm.
            EXPECT_GT(w, 3500);
            raw = static_cast<long>(w) * h * 3 / 1024;
        }
        EXPECT_EQ(client.readInteger(), 0);
        EXPECT_TRUE(client.closedWithoutData());
    }
    ASSERT_TRUE(server_->waitForLog("============ End execution ============"));
    ExpectFlat("session protocol, 10 feeder pages", idle, raw);
}

}  // namespace
}  // namespace lqtest

// Debian's sane-airscan, a client we did not write, scans through the real
// server over loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "tests/escl/EsclTestKit.h"
#include "tests/server/ImageCheck.h"
#include "tests/server/ProtocolClient.h"
#include "tests/server/ServerProcess.h"

namespace lqtest {
namespace {

// Device name sane-airscan lists for the one server in the client configuration; used both to find
// it in -L and to scan with -d.
constexpr const char* kDevice = "airscan:e0:Lq";

class Airscan : public ::testing::Test {
protected:
    // Each test gets a fresh server with eSCL on and a client configuration pointing sane-airscan
    // at its /eSCL root.
    void SetUp() override
    {
        ServerProcess::Options options;
        options.escl = true;
        server_ = std::make_unique<ServerProcess>(options);
        ASSERT_TRUE(server_->start()) << server_->stderrText();
        client_ = airscanClientConfig(tree_.sub("client"), server_->esclUrl() + "/eSCL");
    }

    // SANE configuration for running the local test backend, without the airscan client setup.
    std::string localConfig() const { return LANTERNQUILL_SANE_CONFIG_DIR; }

    TempTree tree_;
    std::unique_ptr<ServerProcess> server_;
    std::string client_;
};

TEST_F(Airscan, ListsTheServer)
{
    const ProgramRun run = scanimage(client_, {"-L"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // scanimage -L quotes device names as `name', so the quotes are part of the match.
    EXPECT_NE(run.out.find(std::string("`") + kDevice + "'"), std::string::npos) << run.out;
}

// The same page through the server and from the test backend here: the same
// size within a pixel of rounding and, for lossless files, the same pixels.
TEST_F(Airscan, ScansLikeTheTestBackendLocally)
{
    struct Case {
        const char* mode;
        const char* format;
        const char* resolution;
        const char* width;
        const char* height;
        int samples;
        bool lossless;
    };
    // The PNG case is compared pixel by pixel. The JPEG case is lossy and so is checked only for
    // size and samples.
    const Case cases[] = {
        {"Color", "png", "100", "50", "40", 3, true},
        {"Gray", "jpeg", "150", "100", "60", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.format);
        const std::string remote = tree_.path() + "/remote." + c.format;
        const std::string local = tree_.path() + "/local." + c.format;
        // scanimage geometry is in millimetres. 50 mm at 100 dpi is 196.85 pixels, which explains
        // the one-pixel allowance for rounding.
        const std::vector<std::string> settings = {"--mode",
                                                   c.mode,
                                                   "--resolution",
                                                   c.resolution,
                                                   "-l",
                                                   "0",
                                                   "-t",
                                                   "0",
                                                   "-x",
                                                   c.width,
                                                   "-y",
                                                   c.height,
                                                   "--format=" + std::string(c.format)};
        std::vector<std::string> args = {"-d", kDevice, "-o", remote};
        args.insert(args.end(), settings.begin(), settings.end());
        const ProgramRun run = scanimage(client_, args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The same settings against SANE's test backend, run with the local configuration instead
        // of the client's.
        args = {"-d", "test:0", "-o", local};
        args.insert(args.end(), settings.begin(), settings.end());
        ASSERT_EQ(scanimage(localConfig(), args).exitCode, 0);

        // r is the remote (server) file, l the local one: width, height and samples per pixel.
        int rw = 0, rh = 0, rs = 0, lw = 0, lh = 0, ls = 0;
        ASSERT_TRUE(imageSize(readFile(remote), rw, rh, rs));
        ASSERT_TRUE(imageSize(readFile(local), lw, lh, ls));
        EXPECT_NEAR(rw, lw, 1);
        EXPECT_NEAR(rh, lh, 1);
        EXPECT_EQ(rs, c.samples);
        EXPECT_EQ(ls, c.samples);
        if (c.lossless) {
            long compared = 0;
            EXPECT_TRUE(sameWhereOverlapping(readFile(remote), readFile(local), compared));
            // The compared area must cover at least all but one row and one column of the local
            // image.
            EXPECT_GT(compared, (lw - 1) * (lh - 1) - 1);
        }
    }
    // Both scans went through the server, so it logged exactly two one-page jobs.
    const auto jobs = logLinesWith(server_->logMessages(), " completed: 1 page, ");
    EXPECT_EQ(jobs.size(), 2u);
}

TEST_F(Airscan, FeederBatchGivesTenPagesAndEnds)
{
    // scanimage replaces %d with each page's number in batch mode.
    const std::string pattern = tree_.sub("batch") + "/page%d.png";
    const ProgramRun run = scanimage(client_, {"-d", kDevice, "--source", "ADF", "--mode", "Gray", "--resolution", "75",
                                               "--format=png", "--batch=" + pattern});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The count comes from scanimage's own stderr summary, and is checked against the files on
    // disk and the server's log.
    EXPECT_NE(run.err.find("Batch terminated, 10 pages scanned"), std::string::npos) << run.err;
    int pages = 0;
    // Every file in the batch folder must decode as an image.
    for (const auto& entry : std::filesystem::directory_iterator(tree_.path() + "/batch")) {
        int w = 0, h = 0, s = 0;
        EXPECT_TRUE(imageSize(readFile(entry.path()), w, h, s)) << entry.path();
        ++pages;
    }
    EXPECT_EQ(pages, 10);
    EXPECT_EQ(logLinesWith(server_->logMessages(), " completed: 10 pages, ").size(), 1u);
}

// One scanner at a time across both protocols: a scan while a session holds
// the scanners ends as busy, and the next one, once the session has ended,
// works.
TEST_F(Airscan, BusyWhileASessionRunsThenScans)
{
    const std::string out = tree_.path() + "/page.png";
    const std::vector<std::string> scan = {"-d", kDevice, "--resolution", "75", "-x", "20",
                                           "-y", "20",    "--format=png", "-o", out};
    {
        ProtocolClient session(server_->tcpPort());
        session.opening();
        // Waiting for the start marker guarantees the session holds the scanners before the eSCL
        // scan is tried.
        ASSERT_TRUE(server_->waitForLog("=========== Start execution ==========="));
        const ProgramRun busy = scanimage(client_, scan);
        EXPECT_NE(busy.exitCode, 0);
        EXPECT_NE(busy.err.find("Device busy"), std::string::npos) << busy.err;
        // The server logs the busy refusal on its side as well.
        EXPECT_EQ(logLinesWith(server_->logMessages(), "refused: the scanner is busy").empty(), false);
    }
    // Without waiting for the end marker, the second scan could still find the scanners held.
    ASSERT_TRUE(server_->waitForLog("============ End execution ============"));
    const ProgramRun run = scanimage(client_, scan);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    int w = 0, h = 0, s = 0;
    EXPECT_TRUE(imageSize(readFile(out), w, h, s));
}

}  // namespace
}  // namespace lqtest

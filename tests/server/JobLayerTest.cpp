// The job layer on its own, in this process, in front of SANE's test backend:
// the library only through a held lease, and one recipe for every source,
// region and paper size.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "server/jobs/PageJob.h"
#include "server/jobs/ScannerLease.h"

namespace {

class JobLayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ::setenv("SANE_CONFIG_DIR", LANTERNQUILL_SANE_CONFIG_DIR, 1); }
};

}  // namespace

TEST_F(JobLayerTest, TheLibraryOnlyThroughAHeldLease)
{
    lq::ScannerLease lease;
    const lq::ScannerLease::Hold none;
    EXPECT_THROW(none.Use(), std::logic_error);

    const auto hold = lease.TryAcquire(lq::ScannerLease::User::Session);
    ASSERT_TRUE(hold);
    std::atomic<bool> setUp{false};
    std::thread setup;
    {
        lq::ScannerUse use = hold.Use();
        EXPECT_EQ(use.Library().GetLibraryState(), lq::ScannerLibrary::kStateNoDevice);
        // Process-wide settings wait until the use has ended.
        setup = std::thread([&] {
            lease.Setup().SetTracing(false);
            setUp = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(setUp);
    }
    setup.join();
    EXPECT_TRUE(setUp);
}

TEST_F(JobLayerTest, SourcesRegionsAndPaperGiveThePagesAsked)
{
    using Source = lq::JobSettings::Source;
    struct Case {
        const char* what;
        Source source;
        double resolution;
        std::optional<lq::ScanRegion> region;
        int paperSize;
        int width, height, pages;
    };
    const Case cases[] = {
        {"platen region", Source::Platen, 100, lq::ScanRegion{0.5, 0.25, 2.5, 1.25}, 0, 200, 100, 1},
        {"region off the area's edge", Source::Platen, 50, lq::ScanRegion{11.0, 0, 13.0, 1}, 0, 34, 50, 1},
        {"whole area as opened", Source::AsOpened, 30, std::nullopt, 0, 350, 350, 1},
        {"A4 paper", Source::AsOpened, 40, std::nullopt, 1, 330, 467, 1},
        {"feeder, every page", Source::Feeder, 30, std::nullopt, 0, 350, 350, 10},
    };
    lq::ScannerLease lease;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lq::JobSettings settings;
        settings.scanner = "test:0";
        settings.source = c.source;
        settings.pixelType = lq::protocol::kPixelGray;
        settings.resolution = c.resolution;
        settings.region = c.region;
        settings.paperSize = c.paperSize;
        lq::PageJob job(settings);
        int acquiring = 0;
        job.OnAcquiring([&] { ++acquiring; });
        const auto hold = lease.TryAcquire(lq::ScannerLease::User::EsclJob);
        lq::ScannerUse use = hold.Use();
        ASSERT_TRUE(job.Start(use));
        int pages = 0;
        job.EachPage(use, [&](lq::ImageHandle& page) {
            if (!page) return false;
            ++pages;
            EXPECT_EQ(lq::ScannerLibrary::ImageWidth(*page), c.width);
            EXPECT_EQ(lq::ScannerLibrary::ImageHeight(*page), c.height);
            return true;
        });
        EXPECT_EQ(pages, c.pages);
        // A run ends when the device says it has no further page, never by a
        // page asked for in vain, except from a feeder that just emptied.
        EXPECT_EQ(acquiring, c.source == Source::Feeder ? pages : 1);
        use.Library().ReleaseScanner();
    }
}

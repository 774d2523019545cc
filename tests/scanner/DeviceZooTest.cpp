// The scanner library against devices unlike SANE's test backend: the option
// sets of real backends (tests/server/fakesane/zoo.conf), and SANE's own pnm
// backend, which has no scan mode at all. Each device is listed, opened and
// scanned in every pixel type, a region, at its lowest and highest
// resolution, and from its feeder, one side and both, where it has them.
#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "server/imagefiles/ScannerImage.h"
#include "server/scanner/ScannerFacts.h"
#include "server/scanner/ScannerLibrary.h"
#include "tests/scanner/ScannerTestSupport.h"
#include "tests/server/fakesane/ZooDevices.h"

namespace lq::test {
namespace {

using lqtest::zoo::ZooDevice;
const auto& kZoo = lqtest::zoo::kDevices;

// Enough for the scans of a device without a flatbed before its feeder runs.
constexpr int kFeederPages = 8;

class DeviceZooTest : public ScannerTest {
protected:
    // Scans one page; its depth, width and height, or depth 0.
    struct Page {
        int depth = 0, width = 0, height = 0;
    };
    Page Scan(ScannerLibrary& library)
    {
        ImageHandle image = library.AcquireImage();
        if (!image) return {};
        return {ScannerLibrary::ImageDepth(*image), ScannerLibrary::ImageWidth(*image),
                ScannerLibrary::ImageHeight(*image)};
    }
    // A feeder run on a fresh opening (a full feeder), small pages.
    int FeederRun(ScannerLibrary& library, const ZooDevice& device, bool duplex)
    {
        library.ReleaseScanner();
        if (!library.OpenScanner(device.listedName)) return -1;
        library.SetResolution(device.lowest);
        library.SetRegion(0, 0, 0.2, 0.2);
        library.PrepareFeeder(duplex);
        int pages = 0;
        while (pages < 3 * kFeederPages && Scan(library).depth != 0) {
            ++pages;
            if (library.GetLibraryState() != ScannerLibrary::kStatePagePending) break;
        }
        library.SetFeeder(false);
        return pages;
    }
};

TEST_F(DeviceZooTest, EveryDeviceScansEveryPixelTypeRegionResolutionAndFeederRun)
{
    if (!InProcessWithConfig({}, lqtest::zoo::FakeDeviceLines(kFeederPages))) return;
    ScannerLibrary library;
    library.SetTraceFile(Path("trace.log"));
    library.SetTracing(true);
    ASSERT_TRUE(library.BeginScannerEnumeration());
    std::vector<std::string> listed;
    for (std::string name; library.NextScannerName(name);) listed.push_back(name);

    for (const ZooDevice& device : kZoo) {
        SCOPED_TRACE(device.profile);
        EXPECT_NE(std::find(listed.begin(), listed.end(), device.listedName), listed.end());
        ASSERT_TRUE(library.OpenScanner(device.listedName)) << library.LibraryErrorText();
        ScannerFacts facts;
        ASSERT_TRUE(library.GetScannerFacts(facts));
        EXPECT_EQ(facts.flatbed, device.flatbed);
        EXPECT_EQ(facts.feeder, device.feeder);
        EXPECT_EQ(facts.duplex, device.duplex);
        // The device's own list, or the common steps its range allows.
        ASSERT_FALSE(facts.resolutions.empty());
        EXPECT_GE(facts.resolutions.front(), device.lowest);
        EXPECT_LE(facts.resolutions.back(), device.highest);
        const int dpi = facts.resolutions.front();
        EXPECT_GT(facts.widthInches, 8.0);
        EXPECT_GT(facts.heightInches, 10.9);

        // Every pixel type, on an inch square at the lowest resolution.
        library.SetFeeder(!device.flatbed);
        library.SetResolution(dpi);
        EXPECT_EQ(library.GetResolution(), dpi);
        const std::pair<int, int> types[] = {{2, 24}, {1, 8}, {0, 1}};
        for (const auto& [pixelType, depth] : types) {
            SCOPED_TRACE(pixelType);
            library.SetPixelType(pixelType);
            EXPECT_FALSE(library.HasLibraryError()) << library.LibraryErrorText();
            library.SetRegion(0, 0, 1, 1);
            const Page page = Scan(library);
            EXPECT_EQ(page.depth, depth) << library.LibraryErrorText();
            EXPECT_NEAR(page.width, dpi, 1);
            EXPECT_NEAR(page.height, dpi, 1);
        }
        // A region off the corner, in gray.
        library.SetPixelType(1);
        library.SetRegion(0.5, 1.0, 2.5, 2.0);
        const Page region = Scan(library);
        EXPECT_NEAR(region.width, 2 * dpi, 1);
        EXPECT_NEAR(region.height, dpi, 1);
        // The highest resolution, on a fifth of an inch; beyond it the
        // highest is kept.
        library.SetResolution(device.highest * 2.0);
        EXPECT_EQ(library.GetResolution(), device.highest);
        library.SetRegion(0, 0, 0.2, 0.2);
        const Page finest = Scan(library);
        EXPECT_NEAR(finest.width, 0.2 * device.highest, 1);
        library.SetResolution(1);
        EXPECT_EQ(library.GetResolution(), device.lowest);

        if (device.feeder) {
            EXPECT_EQ(FeederRun(library, device, false), kFeederPages);
            if (device.duplex) {
                EXPECT_EQ(FeederRun(library, device, true), 2 * kFeederPages);
            }
        }
        library.ReleaseScanner();
    }
}

// SANE's pnm backend scans /tmp/input.ppm and has no scan mode: gray is the
// page's luminance and black and white its threshold, made in software, and
// the trace says so.
TEST_F(DeviceZooTest, PnmBackendGivesEveryPixelTypeInSoftware)
{
    if (!InProcessWithConfig({}, "", {"pnm"})) return;
    if (!PrivateTmp()) GTEST_SKIP() << "no mount namespace for a private /tmp";
    // Left half pure red (luminance 76: black), right half light gray (200:
    // white), 120 x 80 pixels.
    {
        std::ofstream ppm("/tmp/input.ppm", std::ios::binary);
        ppm << "P6\n120 80\n255\n";
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 120; ++x) {
                const unsigned char pixel[3] = {static_cast<unsigned char>(x < 60 ? 255 : 200),
                                                static_cast<unsigned char>(x < 60 ? 0 : 200),
                                                static_cast<unsigned char>(x < 60 ? 0 : 200)};
                ppm.write(reinterpret_cast<const char*>(pixel), 3);
            }
        }
    }
    ScannerLibrary library;
    library.SetTraceFile(Path("trace.log"));
    library.SetTracing(true);
    ASSERT_TRUE(library.OpenScanner("pnm:0")) << library.LibraryErrorText();
    ScannerFacts facts;
    ASSERT_TRUE(library.GetScannerFacts(facts));
    EXPECT_TRUE(facts.flatbed);
    EXPECT_FALSE(facts.feeder);
    // The page it announces, at its resolution (75 dpi at first).
    EXPECT_NEAR(facts.widthInches, 120.0 / 75, 0.01);
    EXPECT_EQ(facts.resolutions.front(), 75);
    EXPECT_EQ(facts.resolutions.back(), 300);

    struct Case {
        int pixelType, depth;
        unsigned left, right;  // a pixel of each half
    };
    const Case cases[] = {{2, 24, 0xFF0000, 0xC8C8C8}, {1, 8, 76, 200}, {0, 1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixelType);
        library.SetPixelType(c.pixelType);
        EXPECT_FALSE(library.HasLibraryError()) << library.LibraryErrorText();
        ImageHandle image = library.AcquireImage();
        ASSERT_TRUE(image) << library.LibraryErrorText();
        EXPECT_EQ(ScannerLibrary::ImageDepth(*image), c.depth);
        EXPECT_EQ(ScannerLibrary::ImageWidth(*image), 120);
        EXPECT_EQ(ScannerLibrary::ImageHeight(*image), 80);
        EXPECT_EQ(ScannerLibrary::ImageXResolution(*image), 75);
        const auto pixel = [&](int x) {
            if (c.depth == 24) {
                const std::uint8_t* row = image->StoredRow(40);
                return static_cast<unsigned>(row[3 * x] << 16 | row[3 * x + 1] << 8 | row[3 * x + 2]);
            }
            l_uint32 value = 0;
            pixGetPixel(image->pix(), x, 40, &value);
            return static_cast<unsigned>(value);
        };
        EXPECT_NEAR(pixel(10), c.left, 1.0);
        EXPECT_EQ(pixel(100), c.right);
        // Saved and read back by a real decoder.
        ASSERT_TRUE(library.SaveImage(*image, Path("page.png")));
        const std::string mode = c.depth == 24 ? "RGB" : c.depth == 8 ? "L" : "1";
        EXPECT_EQ(ImageFacts(Path("page.png")), "120 80 " + mode + " 75 75");
    }
    const std::string trace = ReadFile(Path("trace.log"));
    EXPECT_NE(trace.find("The device has no scan mode to set"), std::string::npos);
    EXPECT_NE(trace.find("Page made in software: colour to gray (luminance)"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Page made in software: colour to black and white"), std::string::npos);
}

}  // namespace
}  // namespace lq::test

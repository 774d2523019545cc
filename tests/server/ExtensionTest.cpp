// The job extension against the real server: what it offers after the
// scanner list, regions to the pixel, a refused language, Blocks of other
// lengths. Recognition itself is tested with real pages in tests/documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/JobOffers.h"
#include "common/JobRequest.h"
#include "common/MemoryStream.h"
#include "common/Protocol.h"
#include "common/Wire.h"
#include "server/documents/OcrLanguages.h"
#include "tests/server/ImageCheck.h"
#include "tests/server/ProtocolClient.h"
#include "tests/server/ServerProcess.h"

using namespace lqtest;
namespace protocol = lq::protocol;

namespace {

bool contains(const std::vector<std::string>& log, const std::string& line)
{
    return std::find(log.begin(), log.end(), line) != log.end();
}

bool anyStartsWith(const std::vector<std::string>& log, const std::string& start)
{
    return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; });
}

std::string fileOf(ProtocolClient& client)
{
    const std::int32_t length = client.readInteger();
    if (length < 0) return "<none>";
    return client.readBytes(static_cast<std::size_t>(length));
}

lq::JobExtensionBlock regionOf(double left, double top, double width, double height)
{
    lq::JobExtensionBlock e;
    e.regionLeft = static_cast<std::int32_t>(left * 1000);
    e.regionTop = static_cast<std::int32_t>(top * 1000);
    e.regionWidth = static_cast<std::int32_t>(width * 1000);
    e.regionHeight = static_cast<std::int32_t>(height * 1000);
    return e;
}

class ExtensionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.stderrText(); }

    void finished(ProtocolClient& client)
    {
        EXPECT_TRUE(client.closedWithoutData());
        ASSERT_TRUE(server.waitForLog("============ End execution ============", ++sessions));
    }

    ServerProcess server;
    int sessions = 0;
};

}  // namespace

TEST_F(ExtensionTest, OffersFollowTheListOrComeAlone)
{
    const std::vector<std::string> installed = lq::OcrLanguages::Installed();
    for (const bool list : {true, false}) {
        SCOPED_TRACE(list ? "after the list" : "alone");
        ProtocolClient client(server.tcpPort());
        client.opening();
        client.line(protocol::kCommandToken);
        if (list) {
            EXPECT_FALSE(client.scannerList().empty());
        }
        client.integer(protocol::C_JobOffers);
        const lq::JobOffers offers = lq::JobOffers::read(client.stream());
        EXPECT_EQ(offers.version, 1);
        EXPECT_TRUE(offers.Has(lq::JobOffers::kRegions));
        EXPECT_TRUE(offers.Has(lq::JobOffers::kStraighten));
        EXPECT_EQ(offers.Has(lq::JobOffers::kTextLayer), !installed.empty());
        EXPECT_EQ(offers.Has(lq::JobOffers::kTextFormat), !installed.empty());
        EXPECT_EQ(offers.languages, installed);
        client.integer(protocol::kEndOfSession);
        finished(client);
        const auto log = server.lastSessionLog();
        EXPECT_TRUE(contains(log, "C_JobOffers"));
        EXPECT_TRUE(anyStartsWith(log, "\tOffers: regions, straightening"));
        EXPECT_FALSE(anyStartsWith(log, "Unknown command"));
    }
}

// A region of the area, in millimetres, at the asked resolution: the whole
// pixels its millimetres hold (a part of a pixel from 0.6 on counts, as the
// job layer takes a little less than half a pixel more at the far edge), the
// same pixels scanimage takes of that area.
TEST_F(ExtensionTest, RegionsAreExactToThePixel)
{
    // The test backend's area is 297 mm square.
    constexpr double kArea = 297;
    struct Case {
        int resolution;
        double left, top, width, height;  // mm
        const char* mode;
        int pixelType;
    };
    const Case cases[] = {
        {100, 10, 20, 50, 30, "Color", 2},
        {150, 0, 0, 25.4, 25.4, "Gray", 1},
        {300, 33.3, 47.1, 12.7, 80.05, "Color", 2},
        // Past the area's edges: cut at them.
        {75, 250, 260, 100, 100, "Gray", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.resolution) + " dpi at " + std::to_string(c.left) + "," + std::to_string(c.top));
        ProtocolClient client(server.tcpPort());
        client.opening();
        client.standard({.scanner = "test:0",
                         .resolution = c.resolution,
                         .pixelType = c.pixelType,
                         .format = "PNG",
                         .mode = 0,
                         .extension = regionOf(c.left, c.top, c.width, c.height)});
        ASSERT_EQ(client.readInteger(), 1);
        const std::string png = fileOf(client);
        finished(client);
        const double width = std::min(c.left + c.width, kArea) - c.left;
        const double height = std::min(c.top + c.height, kArea) - c.top;
        const auto pixels = [&](double mm) { return static_cast<int>(std::floor(mm / 25.4 * c.resolution + 0.4)); };
        const ImageFacts got = decodeImage(png);
        ASSERT_TRUE(got.decoded);
        // At the area's edge the page ends where the area does.
        if (c.left + c.width < kArea) {
            EXPECT_EQ(got.width, pixels(width));
        }
        if (c.top + c.height < kArea) {
            EXPECT_EQ(got.height, pixels(height));
        }
        const double slack = 0.4 / c.resolution * 25.4;
        const std::string reference =
            scanimagePnm(LANTERNQUILL_SANE_CONFIG_DIR,
                         {"-d", "test:0", "--mode", c.mode, "--resolution", std::to_string(c.resolution), "-l",
                          std::to_string(c.left), "-t", std::to_string(c.top), "-x",
                          std::to_string(std::min(width + slack, kArea - c.left)), "-y",
                          std::to_string(std::min(height + slack, kArea - c.top))});
        EXPECT_TRUE(samePixels(png, reference));
        EXPECT_TRUE(anyStartsWith(server.lastSessionLog(), "Job extension: region "));
    }
}

TEST_F(ExtensionTest, ALanguageNotInstalledIsRefusedBeforeTheScannerOpens)
{
    struct Case {
        const char* languages;
        const char* said;  // in the reason
    };
    const Case cases[] = {
        {"xx+eng", "no language xx (installed: "},
        // A name that could be a path is not repeated.
        {"../eng", "not written as Tesseract names them"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.languages);
        lq::JobExtensionBlock e;
        e.recognize = 1;
        e.languages = c.languages;
        ProtocolClient client(server.tcpPort());
        client.opening();
        client.standard({.scanner = "test:0", .format = "PDF", .mode = 0, .extension = e});
        EXPECT_EQ(client.readInteger(), protocol::kStepsRefused);
        const std::string reason = client.readLine();
        EXPECT_NE(reason.find(c.said), std::string::npos) << reason;
        EXPECT_EQ(reason.find(".."), std::string::npos) << reason;
        finished(client);
        const auto log = server.lastSessionLog();
        EXPECT_TRUE(contains(log, "Document steps refused: " + reason));
        EXPECT_FALSE(anyStartsWith(log, "Open "));
        EXPECT_TRUE(contains(log, "Closing connection"));
    }
}

// A shorter Block leaves the rest zero (no steps: today's page); a longer one
// is read to its end and its further bytes mean nothing.
TEST_F(ExtensionTest, BlocksOfOtherLengths)
{
    const std::string whole = scanimagePnm(
        LANTERNQUILL_SANE_CONFIG_DIR,
        {"-d", "test:0", "--mode", "Gray", "--resolution", "50", "-l", "0", "-t", "0", "-x", "297", "-y", "297"});
    const std::string region = scanimagePnm(
        LANTERNQUILL_SANE_CONFIG_DIR,
        {"-d", "test:0", "--mode", "Gray", "--resolution", "50", "-l", "10", "-t", "10", "-x", "20", "-y", "20"});
    const auto block = regionOf(10, 10, 20, 20).encode();
    struct Case {
        std::size_t length;
        int width;  // of the page that comes
    };
    const Case cases[] = {
        {0, decodeImage(whole).width}, {8, decodeImage(whole).width}, {500, decodeImage(region).width}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string bytes(c.length, '\x7f');
        std::memcpy(bytes.data(), block.data(), std::min(c.length, block.size()));
        ProtocolClient client(server.tcpPort());
        client.opening();
        lq::ByteStream& stream = client.stream();
        lq::wire::writeLine(stream, protocol::kExtendedToken);
        lq::JobRequest settings{"test:0", 0, 50, 75, 1, 0, 1, "PNG", 0, {}};
        lq::MemoryStream written;
        settings.write(written);
        // The settings as today's job sends them, after the token line.
        const std::string today = written.written().substr(std::string(protocol::kStandardToken).size() + 2);
        stream.write(today.data(), today.size());
        lq::wire::writeBlock(stream, bytes.data(), bytes.size());
        stream.flush();
        ASSERT_EQ(client.readInteger(), 1);
        const std::string png = fileOf(client);
        finished(client);
        ASSERT_TRUE(decodeImage(png).decoded);
        EXPECT_EQ(decodeImage(png).width, c.width);
    }
}

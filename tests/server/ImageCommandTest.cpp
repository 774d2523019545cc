// C_Params, C_Preview, C_Acquire, C_SaveDibToTemp and C_SendFile against the
// real server and SANE's test backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "common/Protocol.h"
#include "common/Wire.h"
#include "tests/server/ImageCheck.h"
#include "tests/server/ProtocolClient.h"
#include "tests/server/ServerProcess.h"

using namespace lqtest;
namespace protocol = lq::protocol;

namespace {

lq::ParameterBlock region(float left, float top, float right, float bottom, float resolution = 100,
                          std::int32_t pixelType = 2, std::int32_t feeder = 0)
{
    lq::ParameterBlock p;
    p.left = left;
    p.top = top;
    p.right = right;
    p.bottom = bottom;
    p.resolution = resolution;
    p.feeder = feeder;
    p.transferCount = 1;
    p.pixelType = pixelType;
    return p;
}

class ImageCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start()) << server.stderrText();
        client = std::make_unique<ProtocolClient>(server.tcpPort());
        client->opening();
        client->line(protocol::kCommandToken);
    }

    void open(const std::string& name = "test:0")
    {
        client->integer(protocol::C_OpenSelectedSource);
        client->line(name);
        ASSERT_EQ(client->readInteger(), 1);
    }

    std::vector<std::int32_t> params(const lq::ParameterBlock& p)
    {
        const auto bytes = p.encode();
        lq::wire::writeInteger(client->stream(), protocol::C_Params);
        lq::wire::writeBlock(client->stream(), bytes.data(), bytes.size());
        return {client->readInteger(), client->readInteger(), client->readInteger()};
    }

    std::int32_t acquire()
    {
        client->integer(protocol::C_Acquire);
        return client->readInteger();
    }

    std::int32_t save(bool compress)
    {
        client->integer(protocol::C_SaveDibToTemp);
        client->integer(compress ? 1 : 0);
        return client->readInteger();
    }

    std::string sendFile(std::int32_t length)
    {
        client->integer(protocol::C_SendFile);
        return length > 0 ? client->readBytes(static_cast<std::size_t>(length)) : std::string();
    }

    void end()
    {
        client->integer(protocol::kEndOfSession);
        EXPECT_TRUE(client->closedWithoutData());
        ASSERT_TRUE(server.waitForLog("============ End execution ============"));
    }

    ServerProcess server;
    std::unique_ptr<ProtocolClient> client;
};

bool contains(const std::vector<std::string>& log, const std::string& line)
{
    return std::find(log.begin(), log.end(), line) != log.end();
}

// The numbers of "Default Image layout: \tl | t | r | b".
std::vector<double> defaultLayout(const std::vector<std::string>& log)
{
    for (const auto& line : log) {
        if (line.rfind("Default Image layout: \t", 0) == 0) {
            std::vector<double> values;
            std::istringstream in(line.substr(23));
            std::string word;
            while (in >> word) {
                if (word != "|") values.push_back(std::stod(word));
            }
            return values;
        }
    }
    return {};
}

}  // namespace

TEST_F(ImageCommandTest, ParamsWithinAndBeyondThePhysicalSize)
{
    open();
    EXPECT_EQ(params(region(0, 0, 8.5f, 11)), (std::vector<std::int32_t>{1, 850000000, 1100000000}));
    EXPECT_EQ(params(region(0.5f, 1, 8.27f, 11.69f)), (std::vector<std::int32_t>{1, 777000045, 1068999958}));
    // Beyond the 11.69-inch area: the default layout's size comes back.
    const auto beyond = params(region(0, 0, 8.5f, 14));
    end();
    const auto log = server.lastSessionLog();
    const auto layout = defaultLayout(log);
    ASSERT_EQ(layout.size(), 4u);
    EXPECT_EQ(beyond, (std::vector<std::int32_t>{1, static_cast<std::int32_t>((layout[2] - layout[0]) * 1e8),
                                                 static_cast<std::int32_t>((layout[3] - layout[1]) * 1e8)}));
    EXPECT_TRUE(contains(log, "Received parameters are larger than physical size. Reset layout to default"));
    EXPECT_TRUE(contains(log, "ROI: \t0.5 | 1 | 8.27000045776367 | 11.6899995803833"));
    EXPECT_TRUE(contains(log, "Resolution: \t100"));
    EXPECT_TRUE(contains(log, "Units: \t0 was set to inches"));
    // The eleven settings in their order, then the layouts.
    const auto first = std::find(log.begin(), log.end(), "C_Params");
    ASSERT_NE(first, log.end());
    const std::vector<std::string> prefixes = {"Units: \t",
                                               "Feeder: \t0",
                                               "MultiTransfer: \t0",
                                               "Duplex: \t0",
                                               "Pixeltype: \t2",
                                               "Resolution: \t100",
                                               "Contrast: \t0",
                                               "Brightness: \t0",
                                               "XferCount: \t1",
                                               "AutoScan: \t0",
                                               "PaperSize: \t0",
                                               "ROI: \t0 | 0 | 8.5 | 11",
                                               "Image layout: \t",
                                               "Default Image layout: \t",
                                               "\tICAP_PHYSICALWIDTH: \t",
                                               "\tICAP_PHYSICALHEIGHT: \t",
                                               "C_Params"};
    for (std::size_t i = 0; i < prefixes.size(); ++i) {
        EXPECT_EQ(first[static_cast<std::ptrdiff_t>(i) + 1].rfind(prefixes[i], 0), 0u) << first[i + 1];
    }
}

TEST_F(ImageCommandTest, ParamsBlockShapes)
{
    open();
    // A region beyond 21.47 inches does not fit the unit: the limit is sent.
    lq::ParameterBlock wide = region(-30, 0, 0, 11);
    EXPECT_EQ(params(wide), (std::vector<std::int32_t>{1, 2147483647, 1100000000}));
    // A short block: the missing fields are zero.
    const auto bytes = region(0, 0, 8, 11).encode();
    lq::wire::writeInteger(client->stream(), protocol::C_Params);
    lq::wire::writeBlock(client->stream(), bytes.data(), 16);
    EXPECT_EQ((std::vector<std::int32_t>{client->readInteger(), client->readInteger(), client->readInteger()}),
              (std::vector<std::int32_t>{1, 800000000, 1100000000}));
    // A block longer than the area is read whole and the session goes on.
    std::string big(100000, '\0');
    std::copy(bytes.begin(), bytes.end(), big.begin());
    lq::wire::writeInteger(client->stream(), protocol::C_Params);
    lq::wire::writeBlock(client->stream(), big.data(), big.size());
    EXPECT_EQ((std::vector<std::int32_t>{client->readInteger(), client->readInteger(), client->readInteger()}),
              (std::vector<std::int32_t>{1, 800000000, 1100000000}));
    client->integer(protocol::C_State);
    EXPECT_EQ(client->readInteger(), 4);
    end();
    EXPECT_TRUE(contains(server.lastSessionLog(), "Resolution: \t0"));
}

TEST_F(ImageCommandTest, AcquireSaveSendMatchesScanimage)
{
    open();
    params(region(0, 0, 8, 11, 100, 2));
    EXPECT_EQ(acquire(), 1);
    const std::int32_t length = save(false);
    ASSERT_GT(length, 0);
    const std::string bmp = sendFile(length);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // 8 inches are 203.2 mm, which SANE's fixed point holds only as a hair
    // less (799 x 1099 pixels) or a hair more: the region goes outward, so
    // the cut gives exactly 800 x 1100, as scanimage does for a hair more.
    const std::string reference =
        scanimagePnm(LANTERNQUILL_SANE_CONFIG_DIR, {"-d", "test:0", "--mode", "Color", "--resolution", "100", "-l", "0",
                                                    "-t", "0", "-x", "203.2001", "-y", "279.4001"});
    const ImageFacts facts = decodeImage(bmp), expected = decodeImage(reference);
    EXPECT_TRUE(facts.decoded);
    EXPECT_EQ(facts.width, expected.width);
    EXPECT_EQ(facts.height, expected.height);
    EXPECT_EQ(facts.width, 800);
    EXPECT_EQ(facts.height, 1100);
    EXPECT_TRUE(samePixels(bmp, reference));

    // A second image, compressed: one zlib stream that inflates to exactly the BMP.
    EXPECT_EQ(acquire(), 1);
    const std::int32_t packedLength = save(true);
    ASSERT_GT(packedLength, 0);
    const std::string packed = sendFile(packedLength);
    EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x9C);
    EXPECT_TRUE(inflateAll(packed) == bmp);
    end();
    const auto log = server.lastSessionLog();
    EXPECT_TRUE(contains(log, "Successfully acquired"));
    EXPECT_TRUE(contains(log, "File size: " + std::to_string(length) + " bits"));
    EXPECT_TRUE(contains(log, "Compressing output..."));
    EXPECT_TRUE(contains(log, "Compressed to: " + std::to_string(packedLength) + " bits"));
    EXPECT_TRUE(server.waitForNoTempFiles());
}

TEST_F(ImageCommandTest, TwoCompressedSavesChainToZipZip)
{
    open();
    params(region(0, 0, 2, 2, 50, 1));
    EXPECT_EQ(acquire(), 1);
    const std::int32_t bmpLength = save(false);
    const std::string bmp = sendFile(bmpLength);
    ASSERT_TRUE(decodeImage(bmp).decoded);
    EXPECT_EQ(acquire(), 1);
    const std::int32_t first = save(true);
    ASSERT_GT(first, 0);
    const std::int32_t second = save(true);
    ASSERT_GT(second, 0);
    const auto files = server.tempFiles();
    EXPECT_EQ(std::count_if(
                  files.begin(), files.end(),
                  [](const std::string& f) { return f.size() > 16 && f.substr(f.size() - 16) == "temp.bmp.zip.zip"; }),
              1);
    const std::string twice = sendFile(second);
    const std::string once = inflateAll(twice);
    ASSERT_FALSE(once.empty());
    const std::string plain = once.substr(0, 2) == "BM" ? once : inflateAll(once);
    EXPECT_TRUE(plain == bmp);
    // After the send the next save goes to temp.bmp again.
    EXPECT_EQ(acquire(), 1);
    EXPECT_EQ(save(false), bmpLength);
    EXPECT_TRUE(sendFile(bmpLength) == bmp);
    end();
}

TEST_F(ImageCommandTest, AcquiredImageIsWrittenUnderTheZipName)
{
    // After a compressed save of image A (100 x 100) the next save goes to
    // temp.bmp.zip: image B (50 x 50) is written there as a bitmap, which is
    // compressed to temp.bmp.zip.zip -- B once compressed, not A twice.
    open();
    params(region(0, 0, 2, 2, 50, 1));
    EXPECT_EQ(acquire(), 1);
    ASSERT_GT(save(true), 0);
    params(region(0, 0, 1, 1, 50, 1));
    EXPECT_EQ(acquire(), 1);
    const std::int32_t length = save(true);
    ASSERT_GT(length, 0);
    const std::string plain = inflateAll(sendFile(length));
    const ImageFacts facts = decodeImage(plain);
    ASSERT_TRUE(facts.decoded);
    EXPECT_EQ(plain.substr(0, 2), "BM");
    EXPECT_NEAR(facts.width, 50, 1);
    EXPECT_NEAR(facts.height, 50, 1);
    // Once the send is over (the next reply proves it), only temp.bmp.zip
    // (image B) is left: image A in temp.bmp went with the second save, since
    // no send could reach it any more.
    client->integer(protocol::C_State);
    EXPECT_GE(client->readInteger(), 4);
    const auto files = server.tempFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].substr(files[0].size() - 13), "/temp.bmp.zip");
    end();
}

TEST_F(ImageCommandTest, CompressedSavesWithoutSendsKeepAtMostTwoFiles)
{
    // Each round stores its image under the last round's ".zip" name and
    // compresses it under one more ".zip"; what earlier rounds stored goes.
    open();
    std::vector<std::int32_t> lengths;
    for (int round = 1; round <= 3; ++round) {
        params(region(0, 0, static_cast<float>(round), 1, 50, 2));
        ASSERT_EQ(acquire(), 1);
        lengths.push_back(save(true));
        ASSERT_GT(lengths.back(), 0);
        const auto files = server.tempFiles();
        EXPECT_LE(files.size(), 2u) << "round " << round;
    }
    std::string name = "temp.bmp";
    for (int i = 0; i < 2; ++i) name += ".zip";
    auto files = server.tempFiles();
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].substr(files[0].find('/') + 1), name);
    EXPECT_EQ(files[1].substr(files[1].find('/') + 1), name + ".zip");
    // What is sent is the third image, once compressed.
    const ImageFacts facts = decodeImage(inflateAll(sendFile(lengths.back())));
    ASSERT_TRUE(facts.decoded);
    EXPECT_NEAR(facts.width, 150, 1);
    end();
}

TEST_F(ImageCommandTest, SaveWithoutImageAndSendWithoutFile)
{
    open();
    // Nothing acquired: the length is -1 and C_SendFile sends nothing.
    EXPECT_EQ(save(false), -1);
    client->integer(protocol::C_SendFile);
    client->integer(protocol::C_State);
    EXPECT_EQ(client->readInteger(), 4);
    // Without C_Params the region is empty: the acquisition is reported failed.
    EXPECT_EQ(acquire(), 0);
    end();
    EXPECT_TRUE(contains(server.lastSessionLog(), "[Fatal error] Exception occurred during acquiring"));
}

TEST_F(ImageCommandTest, PreviewSendsAFullAreaColourImageAndKeepsTheSession)
{
    client->integer(protocol::C_Preview);
    client->line("test:1");
    EXPECT_EQ(client->readInteger(), 1);
    const std::int32_t resolution = client->readInteger();
    EXPECT_EQ(resolution, 100);
    const std::int32_t length = client->readInteger();
    ASSERT_GT(length, 0);
    const std::string image = client->readBytes(static_cast<std::size_t>(length));
    const ImageFacts facts = decodeImage(image);
    EXPECT_TRUE(facts.decoded);
    // The test device's whole area is 297 x 297 mm.
    EXPECT_EQ(facts.width, 1169);
    EXPECT_EQ(facts.height, 1169);
    EXPECT_EQ(facts.depth, 32);
    EXPECT_TRUE(samePixels(
        image, scanimagePnm(LANTERNQUILL_SANE_CONFIG_DIR, {"-d", "test:1", "--mode", "Color", "--resolution", "100",
                                                           "-l", "0", "-t", "0", "-x", "297", "-y", "297"})));
    // The scanner was closed; the session goes on.
    client->integer(protocol::C_State);
    EXPECT_EQ(client->readInteger(), 3);
    client->integer(protocol::C_Preview);
    client->line("no such scanner");
    EXPECT_EQ(client->readInteger(), -10);
    client->integer(protocol::C_State);
    EXPECT_EQ(client->readInteger(), 3);
    end();
    const auto log = server.lastSessionLog();
    EXPECT_TRUE(contains(log, "Preview resolution: 100"));
    EXPECT_TRUE(contains(log, "Sending image. Size: " + std::to_string(length)));
    EXPECT_TRUE(contains(log, "Failed to open DS"));
}

// SANE's test device is 297 mm high, which no 32-bit float meets exactly; the
// fake device is 8.5 x 11 inches, and it has a paper sensor.
TEST(ImageCommandFake, ParamsAtThePhysicalEdgeAndFeederStatus)
{
    TempTree sane;
    ServerProcess server(
        ServerProcess::withFakeScanners(sane.path(), {"three;Feeder;Three;3;pattern", "empty;Feeder;Empty;0;pattern"}));
    ASSERT_TRUE(server.start());
    ProtocolClient client(server.tcpPort());
    client.opening();
    client.line(protocol::kCommandToken);
    auto openByName = [&](const std::string& name) {
        client.integer(protocol::C_OpenSelectedSource);
        client.line(name);
        EXPECT_EQ(client.readInteger(), 1) << name;
    };
    auto params = [&](const lq::ParameterBlock& p) {
        const auto bytes = p.encode();
        lq::wire::writeInteger(client.stream(), protocol::C_Params);
        lq::wire::writeBlock(client.stream(), bytes.data(), bytes.size());
        return std::vector<std::int32_t>{client.readInteger(), client.readInteger(), client.readInteger()};
    };
    const float above11 = std::nextafter(11.0f, 12.0f);
    const float above8_5 = std::nextafter(8.5f, 9.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        lq::ParameterBlock block;
        std::vector<std::int32_t> replies;
        bool reset;
    };
    const Case cases[] = {
        // Right and bottom exactly at the physical size are not larger.
        {region(1, 1, 8.5f, 11), {1, 750000000, 1000000000}, false},
        {region(1, 1, 8.5f, above11), {1, 850000000, 1100000000}, true},
        {region(1, 1, above8_5, 11), {1, 850000000, 1100000000}, true},
        // Comparisons with a value that is not a number are not "larger";
        // a size that is not a number is sent as 0.
        {region(1, 1, 8.5f, nan), {1, 750000000, 0}, false},
        {region(1, 1, nan, nan), {1, 0, 0}, false},
        // The feeder has paper: status 1.
        {region(0, 0, 8.5f, 11, 100, 2, 1), {1, 850000000, 1100000000}, false},
    };
    openByName("lqfake:three");
    for (const Case& c : cases) {
        EXPECT_EQ(params(c.block), c.replies) << c.block.right << " x " << c.block.bottom;
    }
    // An empty feeder: status 0 when the feeder is asked for, 1 when it is not.
    client.integer(protocol::C_CloseSource);
    EXPECT_NE(client.readInteger(), 0);
    openByName("lqfake:empty");
    EXPECT_EQ(params(region(0, 0, 8.5f, 11, 100, 2, 1)), (std::vector<std::int32_t>{0, 850000000, 1100000000}));
    EXPECT_EQ(params(region(0, 0, 8.5f, 11, 100, 2, 0)), (std::vector<std::int32_t>{1, 850000000, 1100000000}));
    client.integer(protocol::kEndOfSession);
    EXPECT_TRUE(client.closedWithoutData());
    ASSERT_TRUE(server.waitForLog("============ End execution ============"));

    const auto log = server.lastSessionLog();
    EXPECT_TRUE(contains(log, "\tICAP_PHYSICALWIDTH: \t8.5"));
    EXPECT_TRUE(contains(log, "\tICAP_PHYSICALHEIGHT: \t11"));
    EXPECT_TRUE(contains(log, "ROI: \t1 | 1 | 8.5 | NAN"));
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "Received parameters are larger than physical size. Reset layout to default"),
              2);
    // The feeder line follows the default layout and comes only once.
    const auto notLoaded = std::find(log.begin(), log.end(), "Feeder is not loaded...");
    ASSERT_NE(notLoaded, log.end());
    EXPECT_EQ((notLoaded - 1)->rfind("Default Image layout: \t", 0), 0u);
    EXPECT_EQ(*(notLoaded + 1), "\tICAP_PHYSICALWIDTH: \t8.5");
    EXPECT_EQ(std::count(log.begin(), log.end(), "Feeder is not loaded..."), 1);
}

TEST(ImageCommandStepTest, ARegionIsCutToExactlyItsSizeOnAScannerWithCoarseSteps)
{
    // A scanner whose area moves in whole millimetres: 11 inches (279.4 mm)
    // would become 279 mm, 2 rows short of 1100 at 100 dpi. The region goes
    // outward to 280 mm instead, and the cut gives exactly what was asked.
    TempTree tree;
    ServerProcess::Options options;
    options.saneConfigDir = saneConfigCopy(tree.sub("sane"), {{"geometry_quant", "1.0"}});
    ServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.stderrText();
    ProtocolClient client(server.tcpPort());
    client.opening();
    client.line(protocol::kCommandToken);
    client.integer(protocol::C_OpenSelectedSource);
    client.line("test:0");
    ASSERT_EQ(client.readInteger(), 1);
    struct Case {
        float right, bottom, resolution;
        int width, height;
    };
    for (const Case& c :
         {Case{8.5f, 11, 100, 850, 1100}, Case{4, 6, 150, 600, 900}, Case{8.27f, 11.69f, 72, 595, 841}}) {
        const auto bytes = region(0, 0, c.right, c.bottom, c.resolution, 1).encode();
        lq::wire::writeInteger(client.stream(), protocol::C_Params);
        lq::wire::writeBlock(client.stream(), bytes.data(), bytes.size());
        for (int i = 0; i < 3; ++i) client.readInteger();
        client.integer(protocol::C_Acquire);
        ASSERT_EQ(client.readInteger(), 1);
        client.integer(protocol::C_SaveDibToTemp);
        client.integer(0);
        const std::int32_t length = client.readInteger();
        ASSERT_GT(length, 0);
        client.integer(protocol::C_SendFile);
        const ImageFacts facts = decodeImage(client.readBytes(static_cast<std::size_t>(length)));
        EXPECT_EQ(facts.width, c.width) << c.right << " x " << c.bottom;
        EXPECT_EQ(facts.height, c.height) << c.right << " x " << c.bottom;
    }
}

// Standard-mode jobs: every mode, the exact Integers on the wire, the files
// opened by real decoders, the log lines in order.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <memory>

#include "common/Protocol.h"
#include "common/Wire.h"
#include "tests/server/ImageCheck.h"
#include "tests/server/ProtocolClient.h"
#include "tests/server/ServerProcess.h"

using namespace lqtest;

namespace {

// Runs standard-mode jobs through ProtocolClient::standard and reads each mode's integers in the
// order the server sends them. The returned files are decoded, and lossless ones are compared
// pixel for pixel with SANE's scanimage output for the same device, mode, resolution and area. The
// fixture counts finished sessions, so each waitForLog call waits for one more end marker than the
// last, and jobLog then reads the log of the job just finished. Feeder tests use fake devices
// whose page count and content come from their spec strings. Failure tests alter the SANE test
// backend's configuration, limit the server's file size or use a jamming fake device, and most
// tests also check that no temp files remain.
bool contains(const std::vector<std::string>& log, const std::string& line)
{
    return std::find(log.begin(), log.end(), line) != log.end();
}

// The session log from "Open ..." up to the end, without the opening lines.
std::vector<std::string> jobLog(const ServerProcess& server)
{
    const auto log = server.lastSessionLog();
    // min keeps a log shorter than the three opening lines from producing an iterator past the
    // end.
    return std::vector<std::string>(log.begin() + std::min<std::size_t>(3, log.size()), log.end());
}

std::string fileOf(ProtocolClient& client)
{
    const std::int32_t length = client.readInteger();
    if (length < 0) return "<none>";
    return client.readBytes(static_cast<std::size_t>(length));
}

// 297 × 297 mm. At 50 dpi, 297 / 25.4 × 50 = 584.6, which gives the 584-pixel sides checked in
// EveryFormatDecodes.
const std::vector<std::string> kFullArea = {"-l", "0", "-t", "0", "-x", "297", "-y", "297"};

std::vector<std::string> scanArgs(const std::string& device, const std::string& mode, int resolution,
                                  std::vector<std::string> more = {})
{
    std::vector<std::string> args = {"-d", device, "--mode", mode, "--resolution", std::to_string(resolution)};
    args.insert(args.end(), kFullArea.begin(), kFullArea.end());
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Mode 3: the page numbers up to and including 65535.
std::vector<std::int32_t> pageNumbers(ProtocolClient& client)
{
    std::vector<std::int32_t> numbers;
    do {
        numbers.push_back(client.readInteger());
    } while (numbers.back() != 65535 && numbers.size() < 40);
    return numbers;
}

class StandardJobTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.stderrText(); }

    // The returned client has already sent the opening and the job request. The caller reads the
    // open result next.
    std::unique_ptr<ProtocolClient> job(const StandardRequest& request)
    {
        auto client = std::make_unique<ProtocolClient>(server.tcpPort());
        client->opening();
        client->standard(request);
        return client;
    }

    void finished(ProtocolClient& client)
    {
        EXPECT_TRUE(client.closedWithoutData());
        // The increment comes first, so the nth job waits for the nth end marker and not for an
        // earlier one.
        ASSERT_TRUE(server.waitForLog("============ End execution ============", ++sessions));
    }

    ServerProcess server;
    int sessions = 0;
};

}  // namespace

TEST_F(StandardJobTest, ModeZeroSendsOneFileAndLogsInOrder)
{
    // pixelType 2 pairs with scanimage's "Color" mode, which is the reference for the pixel
    // comparison.
    auto client = job({.scanner = "test:0", .resolution = 100, .pixelType = 2, .format = "BMP", .mode = 0});
    EXPECT_EQ(client->readInteger(), 1);
    const std::string bmp = fileOf(*client);
    finished(*client);
    EXPECT_TRUE(samePixels(bmp, scanimagePnm(LANTERNQUILL_SANE_CONFIG_DIR, scanArgs("test:0", "Color", 100))));
    // The exact order for a single page: open, reset layout and region, settings, acquire, save,
    // send, close.
    EXPECT_EQ(jobLog(server), (std::vector<std::string>{"Open test:0", "Source test:0 is open", "Layout was reset",
                                                        "Region was reset", "Pixel type: 2", "Resolution: 100",
                                                        "ScanMode: 0", "Acquiring...", "Image acquired", "Image saved",
                                                        "Starting send file", "File was sent", "Closing connection",
                                                        "Disconnected", "============ End execution ============"}));
    EXPECT_TRUE(server.waitForNoTempFiles());
    // BlankMeter was created with its default in the service account's config home.
    EXPECT_EQ(readFile(server.configHome() + "/Brightfen/LanternquillSRV.conf"), "[General]\nBlankMeter=2\n");
}

TEST_F(StandardJobTest, EveryFormatDecodes)
{
    struct Case {
        std::string format;
        std::int32_t pixelType;
        std::int32_t tiff;
        bool lossless;
    };
    // The fourth field marks formats whose pixels must match the reference exactly. JPG, GIF and
    // PDF are only checked to decode or for their page count.
    const Case cases[] = {
        {"bmp", 1, 1, true}, {"PNG", 2, 1, true},     {"Png", 0, 1, true},  {"JPG", 2, 1, false}, {"TIF", 2, 5, true},
        {"tif", 0, 4, true}, {"TIF", 1, 32773, true}, {"GIF", 2, 1, false}, {"PDF", 2, 1, false}, {"PDF", 0, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format + " pixel type " + std::to_string(c.pixelType));
        auto client = job({.scanner = "test:1",
                           .resolution = 50,
                           .tiffCompression = c.tiff,
                           .pixelType = c.pixelType,
                           .format = c.format,
                           .mode = 0});
        EXPECT_EQ(client->readInteger(), 1);
        const std::string file = fileOf(*client);
        finished(*client);
        ASSERT_NE(file, "<none>");
        if (c.format == "PDF") {
            EXPECT_EQ(pdfPages(file), 1);
            continue;
        }
        const ImageFacts facts = decodeImage(file);
        EXPECT_TRUE(facts.decoded);
        EXPECT_EQ(facts.width, 584);
        EXPECT_EQ(facts.height, 584);
        if (c.lossless) {
            // Pixel type 2 is compared against Color. Types 0 and 1 are compared against Gray,
            // with type 0 at depth 1.
            const std::string mode = c.pixelType == 2 ? "Color" : "Gray";
            std::vector<std::string> more;
            if (c.pixelType == 0) more = {"--depth", "1"};
            EXPECT_TRUE(
                samePixels(file, scanimagePnm(LANTERNQUILL_SANE_CONFIG_DIR, scanArgs("test:1", mode, 50, more))));
        }
    }
    EXPECT_TRUE(server.waitForNoTempFiles());
}

TEST_F(StandardJobTest, ModeOneBuildsAFilePageByPage)
{
    // No scanner is named, so the request's default scanner is used.
    auto client = job({.resolution = 50, .pixelType = 1, .format = "TIF", .mode = 1});
    EXPECT_EQ(client->readInteger(), 1);
    for (int page = 0; page < 3; ++page) {
        // Each "y" asks for one page, and the server confirms each one with a "havepage" line.
        lq::wire::writeCharacters(client->stream(), "y");
        EXPECT_EQ(client->readLine(), "havepage");
    }
    lq::wire::writeCharacters(client->stream(), "n");
    const std::string tif = fileOf(*client);
    finished(*client);
    EXPECT_EQ(tiffPages(tif), 3);
    const auto log = jobLog(server);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Image saved"), 3);
    // "Start multipage file" comes directly after the mode line, and the file is sent directly
    // after "End multipage file".
    EXPECT_EQ(std::find(log.begin(), log.end(), "ScanMode: 1") + 1,
              std::find(log.begin(), log.end(), "Start multipage file"));
    EXPECT_EQ(std::find(log.begin(), log.end(), "End multipage file") + 1,
              std::find(log.begin(), log.end(), "Starting send file"));

    // A PDF, and a first answer "n": no page at all.
    auto pdfClient = job({.resolution = 50, .pixelType = 2, .format = "PDF", .mode = 1});
    EXPECT_EQ(pdfClient->readInteger(), 1);
    // "x" ends the file the same way "n" does, after two pages.
    lq::wire::writeCharacters(pdfClient->stream(), "yyx");
    EXPECT_EQ(pdfClient->readLine(), "havepage");
    EXPECT_EQ(pdfClient->readLine(), "havepage");
    EXPECT_EQ(pdfPages(fileOf(*pdfClient)), 2);
    finished(*pdfClient);

    auto none = job({.resolution = 50, .format = "TIF", .mode = 1});
    EXPECT_EQ(none->readInteger(), 1);
    lq::wire::writeCharacters(none->stream(), "n");
    const std::int32_t length = none->readInteger();
    // An empty file may come back with a positive length. Its bytes are drained so that
    // closedWithoutData sees only the close.
    if (length > 0) none->readBytes(static_cast<std::size_t>(length));
    finished(*none);
    const auto noneLog = jobLog(server);
    EXPECT_TRUE(contains(noneLog, "Start multipage file"));
    EXPECT_TRUE(contains(noneLog, "End multipage file"));
    // A first answer of "n" opens and closes the multipage file without acquiring anything.
    EXPECT_FALSE(contains(noneLog, "Acquiring..."));
    EXPECT_TRUE(server.waitForNoTempFiles());
}

TEST_F(StandardJobTest, ModeTwoSendsEveryFeederPage)
{
    // SANE's test feeder gives ten pages after the device is opened.
    auto client = job({.scanner = "test:0", .resolution = 40, .pixelType = 2, .format = "PNG", .mode = 2});
    EXPECT_EQ(client->readInteger(), 1);
    // The reference is scanned from the feeder source so that it matches the pages mode 2 pulls.
    const std::string reference = scanimagePnm(
        LANTERNQUILL_SANE_CONFIG_DIR, scanArgs("test:0", "Color", 40, {"--source", "Automatic Document Feeder"}));
    for (std::int32_t page = 1; page <= 10; ++page) {
        ASSERT_EQ(client->readInteger(), 1) << page;
        EXPECT_EQ(client->readInteger(), page);
        const std::string png = fileOf(*client);
        EXPECT_TRUE(samePixels(png, reference)) << page;
    }
    EXPECT_EQ(client->readInteger(), 0);
    finished(*client);
    const auto log = jobLog(server);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Image saved"), 10);
    // Mode 2 sends each page as it comes, so the single-file send lines never appear.
    EXPECT_FALSE(contains(log, "Starting send file"));
    EXPECT_TRUE(server.waitForNoTempFiles());
}

TEST_F(StandardJobTest, ModeFiveScansNothingAndSendsMinusOne)
{
    auto client = job({.format = "JPG", .mode = 5});
    EXPECT_EQ(client->readInteger(), 1);
    // Mode 5 answers the open with 1 and then sends only the length -1.
    EXPECT_EQ(client->readInteger(), -1);
    finished(*client);
    const auto log = jobLog(server);
    // Index 6 skips the open, source, reset, pixel-type and resolution lines, so the comparison
    // starts at the mode line.
    EXPECT_EQ(std::vector<std::string>(log.begin() + 6, log.end()),
              (std::vector<std::string>{"ScanMode: 5", "Starting send file", "File was sent", "Closing connection",
                                        "Disconnected", "============ End execution ============"}));
}

TEST_F(StandardJobTest, FailedOpen)
{
    auto client = job({.scanner = "nothing here", .mode = 0});
    // A failed open in standard mode answers -10, where the command loop answers 0.
    EXPECT_EQ(client->readInteger(), -10);
    finished(*client);
    EXPECT_EQ(jobLog(server),
              (std::vector<std::string>{"Open nothing here", "Error opening DataSource", "Closing connection",
                                        "Disconnected", "============ End execution ============"}));
}

TEST_F(StandardJobTest, FeederRunEndsWithThePagesSoFarWhenTheFileTakesNoMore)
{
    // A file size limit on the server stands in for a full disk: one 50 dpi
    // colour page of the test scanner fits, a second does not.
    const rlimit limit{1'200'000, 1'200'000};
    ASSERT_EQ(::prlimit(server.pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
    auto client = job({.scanner = "test:0", .resolution = 50, .pixelType = 2, .format = "TIF", .mode = 3});
    EXPECT_EQ(client->readInteger(), 1);
    // Page 2 is still numbered when it cannot be stored, and the file holds only page 1.
    EXPECT_EQ(pageNumbers(*client), (std::vector<std::int32_t>{1, 2, 65535}));
    EXPECT_EQ(tiffPages(fileOf(*client)), 1);
    finished(*client);
    EXPECT_TRUE(server.tempFiles().empty());
}

TEST_F(StandardJobTest, FeederRunStopsOnceTheClientHasGone)
{
    // Pages large enough to take a while, so that the client's leaving
    // reaches the server within a page even on a busy machine.
    auto client = job({.scanner = "test:0", .resolution = 150, .pixelType = 2, .format = "TIF", .mode = 3});
    // The first 1 is the open result and the second is the first page number. Dropping the client
    // right after them leaves the server mid-feed.
    EXPECT_EQ(client->readInteger(), 1);
    EXPECT_EQ(client->readInteger(), 1);
    client.reset();
    // The client is gone, so the test waits for the end marker instead of calling finished.
    ASSERT_TRUE(server.waitForLog("============ End execution ============", ++sessions));
    // The page being stored when the client left, perhaps one more; no
    // further sheet is pulled through.
    const auto log = jobLog(server);
    EXPECT_LE(std::count(log.begin(), log.end(), "Acquiring..."), 2);
    EXPECT_TRUE(server.tempFiles().empty());
}

TEST_F(StandardJobTest, FormatCodesThatCannotNameAFile)
{
    for (const std::string format : {"../", "a/b", "..\\", "\xc3\xa9x", "a b"}) {
        // Each format string is exactly three bytes, so substr leaves it whole.
        auto client = job({.resolution = 30, .format = format.substr(0, 3), .mode = 0});
        EXPECT_EQ(client->readInteger(), 1);
        // The image is still acquired, but no file is kept, so the length is -1.
        EXPECT_EQ(client->readInteger(), -1) << format;
        finished(*client);
        EXPECT_TRUE(server.tempFiles().empty());
        const auto log = jobLog(server);
        const auto acquired = std::find(log.begin(), log.end(), "Image acquired");
        ASSERT_NE(acquired, log.end());
        // "Image saved" is logged even when the format cannot name a file.
        EXPECT_EQ(*std::next(acquired), "Image saved") << format;
    }
    // The server serves the next job normally.
    auto client = job({.resolution = 30, .format = "png", .mode = 0});
    EXPECT_EQ(client->readInteger(), 1);
    EXPECT_TRUE(decodeImage(fileOf(*client)).decoded);
    finished(*client);
}

TEST(StandardJobSettings, ForceA4AsksForA4)
{
    ServerProcess::Options options;
    options.server = {"ForceA4=1"};
    ServerProcess server(options);
    ASSERT_TRUE(server.start());
    ProtocolClient client(server.tcpPort());
    client.opening();
    client.standard({.resolution = 100, .format = "PNG", .mode = 0});
    EXPECT_EQ(client.readInteger(), 1);
    const ImageFacts facts = decodeImage(fileOf(client));
    EXPECT_EQ(facts.width, 826);    // 210 mm
    EXPECT_EQ(facts.height, 1169);  // 297 mm
}

TEST(StandardJobFeeder, ThreePagesExactly)
{
    TempTree sane;
    ServerProcess server(ServerProcess::withFakeScanners(
        sane.path(), {"three;Feeder;Three;3;pattern", "white;Feeder;White;3;white", "empty;Feeder;Empty;0;pattern"}));
    ASSERT_TRUE(server.start());
    {
        ProtocolClient client(server.tcpPort());
        client.opening();
        client.standard({.scanner = "lqfake:three", .resolution = 30, .pixelType = 1, .format = "PNG", .mode = 2});
        EXPECT_EQ(client.readInteger(), 1);
        std::vector<std::int32_t> integers;
        for (int page = 0; page < 3; ++page) {
            integers.push_back(client.readInteger());
            integers.push_back(client.readInteger());
            const std::int32_t length = client.readInteger();
            // Positive lengths are stored as 1 so that the expected list does not depend on file
            // sizes.
            integers.push_back(length > 0 ? 1 : length);
            EXPECT_TRUE(decodeImage(client.readBytes(static_cast<std::size_t>(length))).decoded);
        }
        integers.push_back(client.readInteger());
        // Three groups of open-or-page flag, page number and file marker, then the closing 0:
        // 1,1,1 / 1,2,1 / 1,3,1 / 0.
        EXPECT_EQ(integers, (std::vector<std::int32_t>{1, 1, 1, 1, 2, 1, 1, 3, 1, 0}));
        EXPECT_TRUE(client.closedWithoutData());
    }
    // Mode 3: page numbers, 65535, one TIFF with the three pages.
    auto multipage = [&](const std::string& scanner, std::int32_t skipBlank, std::vector<std::int32_t>& numbers) {
        ProtocolClient client(server.tcpPort());
        client.opening();
        client.standard(
            {.scanner = scanner, .skipBlank = skipBlank, .resolution = 30, .pixelType = 1, .format = "TIF", .mode = 3});
        EXPECT_EQ(client.readInteger(), 1);
        numbers = pageNumbers(client);
        const std::string file = fileOf(client);
        EXPECT_TRUE(client.closedWithoutData());
        return file;
    };
    std::vector<std::int32_t> numbers;
    EXPECT_EQ(tiffPages(multipage("lqfake:three", 0, numbers)), 3);
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{1, 2, 3, 65535}));
    // Skip blank keeps the pattern pages and drops the white ones.
    EXPECT_EQ(tiffPages(multipage("lqfake:three", 1, numbers)), 3);
    const std::string white = multipage("lqfake:white", 1, numbers);
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{1, 2, 3, 65535}));
    // A run where every page was dropped gives either no file or a TIFF with no pages.
    EXPECT_TRUE(white == "<none>" || tiffPages(white) <= 0) << white.size();
    EXPECT_EQ(tiffPages(multipage("lqfake:white", 0, numbers)), 3);
    // An empty feeder: the attempt's number, 65535, then the file transfer.
    multipage("lqfake:empty", 0, numbers);
    // An empty feeder still numbers its one attempt before the 65535 terminator.
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{1, 65535}));
    // Mode 2 on an empty feeder: 1, 1, 0.
    ProtocolClient client(server.tcpPort());
    client.opening();
    client.standard({.scanner = "lqfake:empty", .resolution = 30, .format = "PNG", .mode = 2});
    EXPECT_EQ(client.readInteger(), 1);
    EXPECT_EQ((std::vector<std::int32_t>{client.readInteger(), client.readInteger(), client.readInteger()}),
              (std::vector<std::int32_t>{1, 1, 0}));
    EXPECT_TRUE(client.closedWithoutData());
    // Seven sessions: the mode-2 block, five multipage calls and this mode-2 client.
    ASSERT_TRUE(server.waitForLog("============ End execution ============", 7));
    EXPECT_TRUE(server.tempFiles().empty());
}

TEST(StandardJobFeeder, LogLinesOfEveryMode)
{
    TempTree sane;
    ServerProcess server(
        ServerProcess::withFakeScanners(sane.path(), {"two;Feeder;Two;2;pattern", "empty;Feeder;Empty;0;pattern"}));
    ASSERT_TRUE(server.start());
    const std::vector<std::string> page = {"Acquiring...", "Image acquired", "Image saved"};
    auto head = [](const std::string& scanner, int mode) {
        return std::vector<std::string>{"Open " + scanner,
                                        "Source " + scanner + " is open",
                                        "Layout was reset",
                                        "Region was reset",
                                        "Pixel type: 1",
                                        "Resolution: 30",
                                        "ScanMode: " + std::to_string(mode)};
    };
    // The file-sending modes end with these lines.
    const std::vector<std::string> sendAndEnd = {"Starting send file", "File was sent", "Closing connection",
                                                 "Disconnected", "============ End execution ============"};
    // Mode 2 sends its pages inline, so its log ends without the send lines.
    const std::vector<std::string> end = {"Closing connection", "Disconnected",
                                          "============ End execution ============"};
    auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    struct Case {
        std::string scanner;
        int mode;
        std::string answers;  // mode 1: the page characters
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"lqfake:two", 1, "yyn",
         join({head("lqfake:two", 1), {"Start multipage file"}, page, page, {"End multipage file"}, sendAndEnd})},
        {"lqfake:two", 2, "", join({head("lqfake:two", 2), page, page, end})},
        {"lqfake:two", 3, "",
         join({head("lqfake:two", 3), {"Start multipage file"}, page, page, {"End multipage file"}, sendAndEnd})},
        {"lqfake:empty", 2, "", join({head("lqfake:empty", 2), {"Acquiring..."}, end})},
        {"lqfake:empty", 3, "",
         join({head("lqfake:empty", 3), {"Start multipage file", "Acquiring...", "End multipage file"}, sendAndEnd})},
    };
    int sessions = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scanner + " mode " + std::to_string(c.mode));
        ProtocolClient client(server.tcpPort());
        client.opening();
        client.standard({.scanner = c.scanner, .resolution = 30, .pixelType = 1, .format = "TIF", .mode = c.mode});
        // Only mode 1 reads answers. Other modes get no extra bytes.
        if (!c.answers.empty()) lq::wire::writeCharacters(client.stream(), c.answers);
        client.stream().flush();
        // Read everything up to the server's close.
        char byte;
        // Draining every byte up to the close lets the session end without the test parsing each
        // mode's output.
        while (client.stream().read(&byte, 1) == 1) {}
        ASSERT_TRUE(server.waitForLog("============ End execution ============", ++sessions));
        EXPECT_EQ(jobLog(server), c.log);
    }
}

TEST(StandardJobFeeder, BlankMeterScalesTheThreshold)
{
    // BlankMeter 150 makes every page blank (threshold 1.5).
    TempTree sane;
    ServerProcess server(ServerProcess::withFakeScanners(sane.path(), {"three;Feeder;Three;3;pattern"}));
    const std::string conf = server.configHome() + "/Brightfen";
    // The directory and the store are written before start so that the server reads BlankMeter 150
    // instead of creating its default.
    ASSERT_EQ(::system(("mkdir -p '" + conf + "'").c_str()), 0);
    writeFile(conf + "/LanternquillSRV.conf", "[General]\nBlankMeter=150\n");
    ASSERT_TRUE(server.start());
    ProtocolClient client(server.tcpPort());
    client.opening();
    client.standard({.scanner = "lqfake:three", .skipBlank = 1, .resolution = 30, .format = "TIF", .mode = 3});
    EXPECT_EQ(client.readInteger(), 1);
    EXPECT_EQ(pageNumbers(client), (std::vector<std::int32_t>{1, 2, 3, 65535}));
    const std::string file = fileOf(client);
    // With every page judged blank, there is either no file or a TIFF with no pages.
    EXPECT_TRUE(file == "<none>" || tiffPages(file) <= 0);
}

TEST(StandardJobFeeder, DefaultBlankMeterIsTwoHundredths)
{
    // Pages with about 1% dark pixels: blank under the default BlankMeter 2
    // (threshold 0.02), kept under BlankMeter 0 (threshold 0).
    TempTree sane;
    ServerProcess server(ServerProcess::withFakeScanners(sane.path(), {"speck;Feeder;Speck;3;speck"}));
    ASSERT_TRUE(server.start());
    const std::string conf = server.configHome() + "/Brightfen/LanternquillSRV.conf";
    struct Case {
        std::string stored;  // empty: no store yet, created with 2
        int pages;
    };
    // The first case leaves the store absent, so the server creates it with 2. The later cases
    // overwrite it before their jobs.
    const Case cases[] = {{"", 0}, {"[General]\nBlankMeter=0\n", 3}, {"[General]\nBlankMeter=2\n", 0}};
    for (const Case& c : cases) {
        if (!c.stored.empty()) writeFile(conf, c.stored);
        // Three pixel types per case, nine jobs in all. Blank detection must agree at depth 1,
        // gray and colour.
        for (const std::int32_t pixelType : {0, 1, 2}) {
            SCOPED_TRACE(c.stored + " pixel type " + std::to_string(pixelType));
            ProtocolClient client(server.tcpPort());
            client.opening();
            client.standard({.scanner = "lqfake:speck",
                             .skipBlank = 1,
                             .resolution = 30,
                             .pixelType = pixelType,
                             .format = "TIF",
                             .mode = 3});
            EXPECT_EQ(client.readInteger(), 1);
            // Dropped pages still get their numbers, so the page list is the same in every case.
            EXPECT_EQ(pageNumbers(client), (std::vector<std::int32_t>{1, 2, 3, 65535}));
            const std::string file = fileOf(client);
            EXPECT_TRUE(client.closedWithoutData());
            if (c.pages == 0) {
                EXPECT_TRUE(file == "<none>" || tiffPages(file) <= 0) << file.size();
            } else {
                EXPECT_EQ(tiffPages(file), c.pages);
            }
        }
    }
    // The store still holds what the last case wrote; the jobs did not rewrite it.
    EXPECT_EQ(readFile(conf), "[General]\nBlankMeter=2\n");
}

TEST(StandardJobFailures, ModeOnePageWithoutImageSaysNopage)
{
    TempTree sane;
    ServerProcess::Options options;
    // The SANE test backend is set to fail reads, so an acquired page yields no image.
    options.saneConfigDir = saneConfigCopy(sane.path(), {{"read-status-code", "\"SANE_STATUS_IO_ERROR\""}});
    ServerProcess server(options);
    ASSERT_TRUE(server.start());
    ProtocolClient client(server.tcpPort());
    client.opening();
    client.standard({.resolution = 30, .format = "TIF", .mode = 1});
    EXPECT_EQ(client.readInteger(), 1);
    lq::wire::writeCharacters(client.stream(), "y");
    // A page that yields no image answers "nopage" instead of "havepage".
    EXPECT_EQ(client.readLine(), "nopage");
    lq::wire::writeCharacters(client.stream(), "n");
    const std::int32_t length = client.readInteger();
    if (length > 0) client.readBytes(static_cast<std::size_t>(length));
    EXPECT_TRUE(client.closedWithoutData());
    // Mode 0 without an image: length -1, no bytes.
    ProtocolClient second(server.tcpPort());
    second.opening();
    second.standard({.resolution = 30, .format = "PNG", .mode = 0});
    EXPECT_EQ(second.readInteger(), 1);
    // Mode 0 with no image sends length -1 and no bytes.
    EXPECT_EQ(second.readInteger(), -1);
    EXPECT_TRUE(second.closedWithoutData());
}

TEST(StandardJobFeeder, SkipBlankWithSolidWhitePages)
{
    TempTree sane;
    ServerProcess::Options options;
    // Solid white pages from the test backend's ten-page feeder.
    options.saneConfigDir = saneConfigCopy(sane.path(), {{"test-picture", "\"Solid white\""}});
    ServerProcess server(options);
    ASSERT_TRUE(server.start());
    for (const std::int32_t skipBlank : {0, 1}) {
        ProtocolClient client(server.tcpPort());
        client.opening();
        client.standard({.skipBlank = skipBlank, .resolution = 20, .pixelType = 1, .format = "TIF", .mode = 3});
        EXPECT_EQ(client.readInteger(), 1);
        EXPECT_EQ(pageNumbers(client), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 65535}));
        const std::string file = fileOf(client);
        EXPECT_TRUE(client.closedWithoutData());
        if (skipBlank) {
            // Every page is blank: none is kept.
            EXPECT_TRUE(file == "<none>" || tiffPages(file) <= 0) << file.size();
        } else {
            EXPECT_EQ(tiffPages(file), 10);
        }
    }
    ASSERT_TRUE(server.waitForLog("============ End execution ============", 2));
    const auto log = server.logMessages();
    // "Image saved" is logged for kept and dropped pages alike.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Image saved"), 20);
}

// A scanner that jams in the middle of every page: no mode may tell the client
// that a page arrived, and nothing is left behind. At 42 dpi the gray rows of
// the fake device need no padding, so the page is handed out after its first
// row and fails only while it is being stored.
TEST(StandardJobFailures, PageFailingPartwayGivesNoPageInEveryMode)
{
    TempTree sane;
    // A feeder of three pattern pages that fails while each page is being stored.
    ServerProcess server(ServerProcess::withFakeScanners(sane.path(), {"jam;Feeder;Jam;3;pattern;20000;jammed"}));
    ASSERT_TRUE(server.start());
    // Opens a job of the given mode on the jamming scanner; the open result is 1.
    auto job = [&](std::int32_t mode, const char* format) {
        auto client = std::make_unique<ProtocolClient>(server.tcpPort());
        client->opening();
        client->standard({.scanner = "lqfake:jam", .resolution = 42, .pixelType = 1, .format = format, .mode = mode});
        EXPECT_EQ(client->readInteger(), 1);
        return client;
    };

    auto single = job(0, "TIF");
    // Mode 0 sends -1 instead of a file.
    EXPECT_EQ(single->readInteger(), -1);
    EXPECT_TRUE(single->closedWithoutData());

    auto pages = job(1, "TIF");
    lq::wire::writeCharacters(pages->stream(), "y");
    EXPECT_EQ(pages->readLine(), "nopage");
    lq::wire::writeCharacters(pages->stream(), "n");
    EXPECT_EQ(pages->readInteger(), -1);  // a file without pages is not kept
    EXPECT_TRUE(pages->closedWithoutData());

    auto perImage = job(2, "PNG");
    EXPECT_EQ((std::vector<std::int32_t>{perImage->readInteger(), perImage->readInteger(), perImage->readInteger()}),
              (std::vector<std::int32_t>{1, 1, 0}));
    EXPECT_TRUE(perImage->closedWithoutData());

    auto multipage = job(3, "TIF");
    // Mode 3 numbers only the first attempt, then sends the terminator and -1 for the file.
    EXPECT_EQ(pageNumbers(*multipage), (std::vector<std::int32_t>{1, 65535}));
    EXPECT_EQ(multipage->readInteger(), -1);
    EXPECT_TRUE(multipage->closedWithoutData());
    // Four sessions, one per mode. All must have ended before the temp directory is checked.
    ASSERT_TRUE(server.waitForLog("============ End execution ============", 4));
    EXPECT_TRUE(server.tempFiles().empty());
}

// The pure pieces of the server: number texts, name lists, settings rules,
// the client access list, verdicts, job file names, region units, the blank meter store, compression.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <limits>
#include <random>

#include "common/FloatText.h"
#include "server/imagefiles/FileFolder.h"
#include "server/jobs/PageJob.h"
#include "server/service/ClientAccessList.h"
#include "server/service/ServerLimits.h"
#include "server/service/StartupReport.h"
#include "server/session/BlankMeterStore.h"
#include "server/session/CommandProcessor.h"
#include "server/session/FileCompressor.h"
#include "server/session/ScanParameters.h"
#include "server/session/StandardJob.h"
#include "server/settings/DisabledScannerList.h"
#include "server/settings/ServerSettings.h"
#include "tests/server/ServerProcess.h"

using namespace lqtest;

// Pins GeneralFloatText to at most fifteen significant digits with no trailing zeros, plain
// notation from 0.00001 up to 123456789012345, and otherwise an exponent with a capital E and no
// padding, as in 1E15 and 1E-6.
TEST(GeneralFloatText, FifteenSignificantDigits)
{
    // Float literals are widened to double before formatting, so 8.27f shows its float error as
    // 8.27000045776367, while the double 11.69 prints as 11.69.
    const std::pair<double, std::string> cases[] = {
        {8.27f, "8.27000045776367"},
        {11.7f, "11.6999998092651"},
        {8.5f, "8.5"},
        {0, "0"},
        {300, "300"},
        {-2.5, "-2.5"},
        {11.69, "11.69"},
        {1.0 / 3, "0.333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {-1.5e-7, "-1.5E-7"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(lq::GeneralFloatText(value), text) << value;
}

TEST(DisabledScannerList, SplittingAndMatching)
{
    struct Case {
        std::string raw;
        std::vector<std::string> names;
    };
    // Names are split on commas, quotes group, and "" inside quotes stands for one quote. Only the
    // single space after a comma is dropped, so "A,  B" keeps " B". A trailing comma adds an empty
    // name, and a string of only spaces is one name.
    const Case cases[] = {
        {"", {}},
        {"A, B", {"A", "B"}},
        {"A,B", {"A", "B"}},
        {"A,  B", {"A", " B"}},
        {" A ,B", {" A ", "B"}},
        // ", " becomes "," everywhere, inside quotes too.
        {"\"x, y\",z", {"x,y", "z"}},
        {"\"x,y\",z", {"x,y", "z"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"A,", {"A", ""}},
        {"   ", {"   "}},
    };
    for (const Case& c : cases) EXPECT_EQ(lq::DisabledScannerList(c.raw).names(), c.names) << c.raw;

    // contains matches whole names with letter case ignored, so "Scanner Two" finds "scanner TWO",
    // while a prefix ("Scanner") or an extra trailing space does not match.
    const lq::DisabledScannerList list("Scanner One, scanner TWO");
    EXPECT_TRUE(list.contains("SCANNER ONE"));
    EXPECT_TRUE(list.contains("Scanner Two"));
    EXPECT_FALSE(list.contains("Scanner"));
    EXPECT_FALSE(list.contains("Scanner One "));
}

TEST(ServerSettings, PresenceAndIntegerRules)
{
    TempTree tree;
    const std::string path = tree.path() + "/Settings.ini";
    // Shows integer(section, key, third, fourth): a missing key gives the third argument, and a
    // present key that is empty or not a number gives the fourth. Section and key names match with
    // case ignored ("server", "PORT"), and of two keys the first wins.
    writeFile(path,
              "[server]\n"
              "PORT=9100\n"
              "Mode=\n"
              "AllowUDP=abc\n"
              "ForceA4=$10\n"
              "Port=1\n"
              "[Scanners]\n"
              "Disabled=  A, B  \n");
    lq::ServerSettings s;
    ASSERT_TRUE(s.load(path));
    EXPECT_EQ(s.integer("Server", "Port", 8900, 8900), 9100);  // the first of two wins
    EXPECT_EQ(s.integer("Server", "Mode", 0, 7), 7);           // present but empty
    EXPECT_EQ(s.integer("Server", "AllowUDP", 1, 0), 0);       // present, not a number
    // "$10" is hexadecimal, so 16.
    EXPECT_EQ(s.integer("Server", "ForceA4", 0, 0), 16);
    EXPECT_EQ(s.integer("Server", "Missing", 42, 0), 42);
    // value trims spaces around the value, so "  A, B  " reads as "A, B".
    EXPECT_EQ(s.value("Scanners", "Disabled"), "A, B");
    // A failed load also clears what the earlier load read: exists turns false.
    EXPECT_FALSE(s.load(tree.path() + "/absent.ini"));
    EXPECT_FALSE(s.exists());

    // parseInteger takes an optional sign and decimal, 0x or $ hexadecimal text. Hexadecimal fills
    // 32 bits, so $FFFFFFFF is -1, while decimal past 2147483647 fails. A leading space, trailing
    // letters, a lone sign or a bare prefix all fail.
    const std::pair<std::string, std::optional<std::int32_t>> numbers[] = {
        {"0", 0},
        {"-12", -12},
        {"+7", 7},
        {"0x1F", 31},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"12a", std::nullopt},
        {"", std::nullopt},
        {" 1", std::nullopt},
        {"-", std::nullopt},
        {"0x", std::nullopt},
    };
    for (const auto& [text, expected] : numbers) {
        std::int32_t value = 0;
        const bool ok = lq::ServerSettings::parseInteger(text, value);
        EXPECT_EQ(ok ? std::optional<std::int32_t>(value) : std::nullopt, expected) << text;
    }
}

TEST(ServerSettings, ProfileFileLines)
{
    TempTree tree;
    const std::string path = tree.path() + "/Settings.ini";
    const std::string names = std::string(400, 'n') + ",Last Scanner";
    // The text mixes CRLF and LF endings, has spaces inside the section brackets and around key
    // and value, a line starting with ';', a line with no '=', and no newline after the last line.
    writeFile(path,
              "\xEF\xBB\xBFLoose=1\r\n"
              "[ Server ]\r\n"
              "; Port=1\r\n"
              "Mode=1\r\n"
              "  Port = 9100 \r\n"
              "\tAllowUDP=0\r\n"
              "ForceA4=1 ; not a comment\r\n"
              "no equals sign here\r\n"
              "[Scanners]\n"
              "Disabled=" +
                  names +
                  "\n"
                  "Quoted=\"a\",\"b\"");
    lq::ServerSettings s;
    ASSERT_TRUE(s.load(path));
    // A line of any length is read whole.
    EXPECT_EQ(s.value("Scanners", "Disabled"), names);
    // An indented key is a key of its own, not the continuation of the line above.
    EXPECT_EQ(s.value("Server", "Mode"), "1");
    // "; Port=1" sets nothing, and "  Port = 9100 " is read with its key and value trimmed, under
    // a section named from "[ Server ]".
    EXPECT_EQ(s.integer("Server", "Port", 8900, 8900), 9100);
    EXPECT_EQ(s.integer("Server", "AllowUDP", 1, 0), 0);
    // Text after ";" on a key's line is part of its value, as in profile files.
    EXPECT_EQ(s.value("Server", "ForceA4"), "1 ; not a comment");
    // Quotes in a value are kept as written, not removed.
    EXPECT_EQ(s.value("Scanners", "Quoted"), "\"a\",\"b\"");
    // A line before the first section belongs to none.
    EXPECT_EQ(s.value("", "Loose"), std::nullopt);
}

// Waits for a client are bounded unless a site says 0; a value that is no
// number of seconds keeps the default.
TEST(ServerLimits, SessionWaitLimits)
{
    struct Case {
        std::string lines;
        std::int32_t idle;
        std::int32_t prompt;
    };
    // With neither key, the limits are 60 and 900 seconds; 0 is kept as given, while -1 and "soon"
    // fall back to those defaults.
    const Case cases[] = {
        {"", 60, 900},
        {"SessionIdleLimit=0\nPagePromptLimit=0\n", 0, 0},
        {"SessionIdleLimit=5\nPagePromptLimit=120\n", 5, 120},
        {"SessionIdleLimit=-1\nPagePromptLimit=soon\n", 60, 900},
    };
    for (const Case& c : cases) {
        lq::ServerSettings settings;
        // parse reads text directly, here with the lines placed under a [Server] header.
        settings.parse("[Server]\n" + c.lines);
        const lq::ServerLimits limits = lq::ServerLimits::Read(settings);
        EXPECT_EQ(limits.idleSeconds, c.idle) << c.lines;
        EXPECT_EQ(limits.pagePromptSeconds, c.prompt) << c.lines;
    }
}

TEST(VersionVerdict, Rule)
{
    // The verdict depends on the client's major. A client major of 2 compares its minor with the
    // server's minor (21). A client major of 3 compares its minor with the server's third number
    // (4), so 3.4 is Same, 3.3 is older and 3.21 is newer. Any other major cannot be compared, and
    // the client's lower numbers are ignored.
    const lq::VersionNumbers server{2, 21, 4, 0};
    using V = lq::protocol::VersionVerdict;
    struct Case {
        lq::VersionBlock client;
        V verdict;
    };
    const Case cases[] = {
        {{2, 21, 9, 9}, V::Same},         {{2, 20, 0, 0}, V::ClientOlder},  {{2, 22, 0, 0}, V::ServerOlder},
        {{3, 4, 0, 0}, V::Same},          {{3, 3, 0, 0}, V::ClientOlder},   {{3, 21, 0, 0}, V::ServerOlder},
        {{1, 21, 0, 0}, V::NoComparison}, {{4, 21, 0, 0}, V::NoComparison},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lq::CommandProcessor::VersionVerdict(c.client, server), c.verdict)
            << c.client.major << "." << c.client.minor;
    }
}

TEST(StandardJob, JobFileNames)
{
    // A code of exactly three ASCII letters or digits becomes "temp." plus its lowercase form;
    // dots, slashes, spaces, non-ASCII bytes, an embedded NUL, or a length of two or four give an
    // empty name.
    const std::pair<std::string, std::string> cases[] = {
        {"JPG", "temp.jpg"}, {"Tif", "temp.tif"}, {"bmp", "temp.bmp"}, {"X1Z", "temp.x1z"},
        {"../", ""},         {"a/b", ""},         {"..", ""},          {"\xc3\xa9x", ""},
        {"a b", ""},         {"ab", ""},          {"abcd", ""},        {std::string("a\0b", 3), ""},
    };
    for (const auto& [code, name] : cases) EXPECT_EQ(lq::StandardJob::JobFileName(code), name) << code;
}

TEST(ScanParameters, RegionUnitsAndPageJobFloor2)
{
    // RegionUnits scales by 100000000, keeps the whole part and saturates at the int32 limits: 22
    // would give 2200000000, so it returns 2147483647. NaN gives 0.
    EXPECT_EQ(lq::ScanParameters::RegionUnits(8.5L), 850000000);
    EXPECT_EQ(lq::ScanParameters::RegionUnits(11.0L), 1100000000);
    // 8.27f widens to 8.27000045776367, and times 10^8 that is 827000045.776…, which becomes
    // 827000045, so the fraction is dropped, not rounded.
    EXPECT_EQ(lq::ScanParameters::RegionUnits(static_cast<long double>(8.27f)), 827000045);
    EXPECT_EQ(lq::ScanParameters::RegionUnits(21.47483647L), 2147483647);
    EXPECT_EQ(lq::ScanParameters::RegionUnits(22.0L), 2147483647);
    EXPECT_EQ(lq::ScanParameters::RegionUnits(-30.0L), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(lq::ScanParameters::RegionUnits(std::nanl("")), 0);
    // Floor2 keeps two decimals: 11.6929 gives 11.69, and 8.5 stays 8.5.
    EXPECT_DOUBLE_EQ(lq::PageJob::Floor2(11.6929), 11.69);
    EXPECT_DOUBLE_EQ(lq::PageJob::Floor2(8.5), 8.5);
}

TEST(BlankMeterStore, ReadOrCreate)
{
    TempTree tree;
    const std::string path = tree.path() + "/cfg/Brightfen/LanternquillSRV.conf";
    // With no file, the value is 2 and the file is created along with its missing folders
    // (cfg/Brightfen is not made beforehand).
    EXPECT_EQ(lq::BlankMeterStore(path).ReadOrCreate(), 2);
    EXPECT_EQ(readFile(path), "[General]\nBlankMeter=2\n");
    writeFile(path, "[General]\nBlankMeter=150\n");
    EXPECT_EQ(lq::BlankMeterStore(path).ReadOrCreate(), 150);
    writeFile(path, "[Other]\nx=1\n");
    EXPECT_EQ(lq::BlankMeterStore(path).ReadOrCreate(), 2);
    // When the key is absent, a [General] section with BlankMeter=2 and a blank line is put in
    // front, and the existing sections follow unchanged.
    EXPECT_EQ(readFile(path), "[General]\nBlankMeter=2\n\n[Other]\nx=1\n");
    writeFile(path, "[General]\nBlankMeter=lots\n");
    EXPECT_EQ(lq::BlankMeterStore(path).ReadOrCreate(), 2);
    // A value that is not a number gives 2 without rewriting the file.
    EXPECT_EQ(readFile(path), "[General]\nBlankMeter=lots\n");
}

TEST(FileCompressor, OneZlibStreamOfTheWholeFile)
{
    TempTree tree;
    std::string data(3 * 1024 * 1024 + 17, '\0');
    std::mt19937 random(7);
    // Within each 251-byte cycle, the first 100 bytes are random and the rest the low byte of the
    // index, so the data compresses only in part; its size is 3 MiB plus 17 bytes.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251 < 100 ? random() : i);
    writeFile(tree.path() + "/in", data);
    ASSERT_TRUE(lq::FileCompressor::CompressFile(lq::FileFolder{}, tree.path() + "/in", tree.path() + "/in.zip"));
    const std::string packed = readFile(tree.path() + "/in.zip");
    ASSERT_GE(packed.size(), 2u);
    // The file starts with zlib's header bytes, and uncompress into a buffer of exactly the
    // original size must succeed and restore every byte, which holds only for one complete zlib
    // stream of the whole input.
    EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x9C);
    std::string unpacked(data.size(), '\0');
    uLongf length = unpacked.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(unpacked.data()), &length,
                         reinterpret_cast<const Bytef*>(packed.data()), packed.size()),
              Z_OK);
    EXPECT_EQ(length, data.size());
    EXPECT_TRUE(unpacked == data);
    // A missing input fails and leaves no output file behind.
    EXPECT_FALSE(
        lq::FileCompressor::CompressFile(lq::FileFolder{}, tree.path() + "/absent", tree.path() + "/absent.zip"));
    EXPECT_FALSE(fileExists(tree.path() + "/absent.zip"));
}

TEST(ClientAccessListTest, AddressesAndRangesOfBothFamilies)
{
    struct Case {
        const char* list;
        const char* peer;
        bool allowed;
    };
    const Case cases[] = {
        {"", "203.0.113.9", true},
        {" , ", "203.0.113.9", true},
        {"127.0.0.1", "127.0.0.1", true},
        {"127.0.0.1", "127.0.0.2", false},
        {"127.0.0.0/8", "127.255.1.2", true},
        {"10.1.0.0/16, 127.0.0.1", "10.1.200.3", true},
        {"10.1.0.0/16, 127.0.0.1", "10.2.0.1", false},
        {"192.168.1.128/25", "192.168.1.127", false},
        {"192.168.1.128/25", "192.168.1.255", true},
        {"0.0.0.0/0", "8.8.8.8", true},
        {"0.0.0.0/0", "::1", false},
        {"::1", "::1", true},
        {"fe80::/10", "fe80::1234", true},
        {"fe80::/10", "fec0::1", false},
        {"127.0.0.1", "::ffff:127.0.0.1", true},
        {"::ffff:10.0.0.0/104", "10.9.9.9", true},
        {"not-an-address", "127.0.0.1", false},
        {"127.0.0.1/33, ::1/129, 1.2.3.4/x", "127.0.0.1", false},
        {"127.0.0.1", "garbage", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " / " + c.peer);
        EXPECT_EQ(lq::ClientAccessList::Parse(c.list).Allows(std::string_view(c.peer)), c.allowed);
    }
}

TEST(ClientAccessListTest, NamesTheEntriesItCannotRead)
{
    std::vector<std::string> rejected;
    // Rejected entries come back trimmed and in list order; the readable ones still apply, so the
    // list is not open to everyone.
    const auto list = lq::ClientAccessList::Parse("127.0.0.1, bad, 10.0.0.0/40 ,::1", &rejected);
    EXPECT_EQ(rejected, (std::vector<std::string>{"bad", "10.0.0.0/40"}));
    EXPECT_FALSE(list.AllowsEveryone());
    EXPECT_TRUE(list.Allows(std::string_view("::1")));
}

TEST(StartupReport, LogFileLineSaysWhyThereIsNoLog)
{
    TempTree tree;
    const std::string folder = tree.path() + "/Brightfen/Lanternquill Server";
    // LogFileLine looks under base/Brightfen/Lanternquill Server. A missing folder is reported as
    // such; once the folder exists, the log path is given. A LanternquillService.log that is a
    // folder (sub creates one) is reported as not a file.
    EXPECT_EQ(lq::StartupReport::LogFileLine(tree.path()),
              "Log file: not written, the folder " + folder + " does not exist (the server creates none)");
    tree.sub("Brightfen/Lanternquill Server");
    EXPECT_EQ(lq::StartupReport::LogFileLine(tree.path()), "Log file: " + folder + "/LanternquillService.log");
    tree.sub("Brightfen/Lanternquill Server/LanternquillService.log");
    EXPECT_EQ(lq::StartupReport::LogFileLine(tree.path()),
              "Log file: not written, " + folder + "/LanternquillService.log is not a file");
}

TEST(StartupReport, ScannerLinesWhenSaneListsNoneOrFails)
{
    // A first argument of true with no names says SANE lists none; false puts the third argument,
    // the error text, after the colon.
    EXPECT_EQ(lq::StartupReport::ScannerLines(true, {}, "", ""), std::vector<std::string>{"Scanners: SANE lists none"});
    EXPECT_EQ(lq::StartupReport::ScannerLines(false, {}, "Out of memory", ""),
              std::vector<std::string>{"Scanners: SANE could not list them: Out of memory"});
}

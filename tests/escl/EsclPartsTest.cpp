// The eSCL side's parts without a server: what it reads, what it writes, its
// identities, the filter against itself, and the scanner lease.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <chrono>
#include <random>
#include <thread>

#include "server/escl/CapabilitiesWriter.h"
#include "server/escl/EsclJob.h"
#include "server/escl/EsclScanner.h"
#include "server/escl/FeederStateCache.h"
#include "server/escl/MdnsAdvertiser.h"
#include "server/escl/OwnDeviceFilter.h"
#include "server/escl/ScanJobTable.h"
#include "server/escl/ScanSettingsReader.h"
#include "server/escl/ScannerUuid.h"
#include "server/escl/StatusWriter.h"
#include "server/jobs/ScannerLease.h"
#include "server/scanner/ScannerLibrary.h"
#include "tests/escl/EsclTestKit.h"
#include "tests/server/ServerProcess.h"

namespace lqtest {
namespace {

using lq::EsclScanRequest;

// Builds a ScanSettings document around inner. scan and pwg are prefixes: an empty scan gives an
// unprefixed root with no xmlns declarations, and an empty pwg leaves out the pwg declaration.
// Settings("<a/>") gives <scan:ScanSettings xmlns:scan="x" xmlns:pwg="y"><a/></scan:ScanSettings>.
// Every test passes with these URIs, so the reader must not depend on the namespace URIs.
std::string Settings(const std::string& inner, const std::string& scan = "scan", const std::string& pwg = "pwg")
{
    // s is the prefix with its colon, or empty, and it is used for both the opening and closing
    // tag.
    const std::string s = scan.empty() ? "" : scan + ":";
    return "<" + s + "ScanSettings" + (scan.empty() ? "" : " xmlns:" + scan + "=\"x\"") +
           (pwg.empty() ? "" : " xmlns:" + pwg + "=\"y\"") + ">" + inner + "</" + s + "ScanSettings>";
}

// The expected values follow the recorded request file, so changing that file means changing these
// numbers.
TEST(ScanSettingsReader, WhatSaneAirscanSends)
{
    std::string failure;
    const auto request = lq::ScanSettingsReader::Read(testData("escl/airscan-scansettings.xml"), failure);
    ASSERT_TRUE(request) << failure;
    EXPECT_EQ(request->source, EsclScanRequest::Source::Feeder);
    EXPECT_EQ(request->colorMode, EsclScanRequest::ColorMode::Grayscale);
    EXPECT_EQ(request->resolution, 150);
    EXPECT_EQ(request->format, "image/png");
    EXPECT_FALSE(request->duplex);
    ASSERT_TRUE(request->region);
    EXPECT_EQ(request->region->x, 0);
    EXPECT_EQ(request->region->width, 1181);
    EXPECT_EQ(request->region->height, 945);
}

TEST(ScanSettingsReader, ElementsAreKnownByTheirLocalNames)
{
    // {s} and {p} are placeholders for the scan and pwg prefixes, filled in per case below. Both
    // resolutions and both formats are present, so the test also checks which one wins.
    const std::string inner =
        "<{p}InputSource>Feeder</{p}InputSource><{s}ColorMode>BlackAndWhite1</{s}ColorMode>"
        "<{s}YResolution>600</{s}YResolution><{s}XResolution> 200 </{s}XResolution>"
        "<{s}DocumentFormatExt>application/pdf</{s}DocumentFormatExt>"
        "<{p}DocumentFormat>image/jpeg</{p}DocumentFormat><{s}Duplex>true</{s}Duplex>";
    // The cases are the usual prefixes, no prefixes at all, arbitrary prefixes, and one prefix
    // shared by both namespaces.
    for (const auto& [scan, pwg] :
         std::vector<std::pair<std::string, std::string>>{{"scan", "pwg"}, {"", ""}, {"s1", "p2"}, {"escl", "escl"}}) {
        SCOPED_TRACE(scan + "/" + pwg);
        std::string text = inner;
        // at is assigned inside the condition, and each pass replaces one placeholder until none
        // is left.
        for (std::size_t at; (at = text.find("{s}")) != std::string::npos;)
            text.replace(at, 3, scan.empty() ? "" : scan + ":");
        for (std::size_t at; (at = text.find("{p}")) != std::string::npos;)
            text.replace(at, 3, pwg.empty() ? "" : pwg + ":");
        std::string failure;
        // When both prefixes are the same, pwg is passed as empty. Declaring xmlns:escl twice on
        // one element would be malformed XML, and the reader would refuse it for that reason
        // alone.
        const auto request = lq::ScanSettingsReader::Read(Settings(text, scan, pwg == scan ? "" : pwg), failure);
        ASSERT_TRUE(request) << failure;
        EXPECT_EQ(request->source, EsclScanRequest::Source::Feeder);
        EXPECT_EQ(request->colorMode, EsclScanRequest::ColorMode::BlackAndWhite);
        // X decides over Y, and the Ext format over the plain one.
        EXPECT_EQ(request->resolution, 200);
        EXPECT_EQ(request->format, "application/pdf");
        EXPECT_TRUE(request->duplex);
        // Without any ScanRegion element the region stays empty rather than defaulting to the full
        // bed.
        EXPECT_FALSE(request->region);
    }
}

TEST(ScanSettingsReader, DefaultsAndWhatIsLeftOut)
{
    std::string failure;
    // An empty ScanSettings must still succeed; every field then takes the reader's default.
    auto request = lq::ScanSettingsReader::Read(Settings(""), failure);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->source, EsclScanRequest::Source::Platen);
    EXPECT_EQ(request->colorMode, EsclScanRequest::ColorMode::Color);
    EXPECT_EQ(request->resolution, 300);
    EXPECT_EQ(request->format, "image/jpeg");
    EXPECT_FALSE(request->region);
    // Duplex means nothing on the platen; unknown elements are passed over;
    // only the first region counts.
    request = lq::ScanSettingsReader::Read(
        Settings("<scan:Duplex>1</scan:Duplex><scan:Intent>Photo</scan:Intent><scan:Brightness>9</scan:Brightness>"
                 "<pwg:ScanRegions><pwg:ScanRegion><pwg:Width>10</pwg:Width><pwg:Height>20</pwg:Height>"
                 "<pwg:XOffset>3</pwg:XOffset></pwg:ScanRegion><pwg:ScanRegion><pwg:Width>99</pwg:Width>"
                 "<pwg:Height>99</pwg:Height></pwg:ScanRegion></pwg:ScanRegions>"),
        failure);
    // This request names no InputSource, so the source is the platen, and a duplex request of 1 is
    // dropped. Of the two regions, only the one with width 10, height 20 and XOffset 3 is used.
    ASSERT_TRUE(request) << failure;
    EXPECT_FALSE(request->duplex);
    ASSERT_TRUE(request->region);
    EXPECT_EQ(request->region->x, 3);
    EXPECT_EQ(request->region->width, 10);
    EXPECT_EQ(request->region->height, 20);
}

// Clients write the XML boolean in more than one way (NAPS2: "True").
TEST(ScanSettingsReader, DuplexInEveryWritingOfABoolean)
{
    // Matching is case-insensitive and trims surrounding whitespace, as " 1 " shows; both 1 and 0
    // are accepted.
    const std::pair<const char*, bool> cases[] = {{"true", true},   {"True", true},   {"TRUE", true}, {" 1 ", true},
                                                  {"false", false}, {"False", false}, {"0", false}};
    for (const auto& [text, duplex] : cases) {
        SCOPED_TRACE(text);
        std::string failure;
        const auto request = lq::ScanSettingsReader::Read(
            Settings("<pwg:InputSource>Feeder</pwg:InputSource><scan:Duplex>" + std::string(text) + "</scan:Duplex>"),
            failure);
        ASSERT_TRUE(request) << failure;
        EXPECT_EQ(request->duplex, duplex);
    }
    std::string failure;
    // "Truth" fails even though it begins with "True", so the whole trimmed text must match. The
    // request has no Feeder source, so the value is checked on the platen as well, even though
    // duplex is ignored there.
    EXPECT_FALSE(lq::ScanSettingsReader::Read(Settings("<scan:Duplex>Truth</scan:Duplex>"), failure));
}

TEST(ScanSettingsReader, RefusesWhatItCannotServe)
{
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"no XML", "ScanSettings"},
        {"cut short", "<scan:ScanSettings><scan:ColorMode>RGB24</scan:Col"},
        {"another document", "<scan:ScannerStatus/>"},
        {"a camera", Settings("<pwg:InputSource>Camera</pwg:InputSource>")},
        {"a colour mode", Settings("<scan:ColorMode>CMYK32</scan:ColorMode>")},
        {"a format", Settings("<pwg:DocumentFormat>image/tiff</pwg:DocumentFormat>")},
        {"no resolution", Settings("<scan:XResolution>0</scan:XResolution>")},
        {"a negative resolution", Settings("<scan:XResolution>-300</scan:XResolution>")},
        {"a huge resolution", Settings("<scan:XResolution>99999999999999999999</scan:XResolution>")},
        {"a resolution that is no number", Settings("<scan:XResolution>300dpi</scan:XResolution>")},
        {"a region without height",
         Settings("<pwg:ScanRegions><pwg:ScanRegion><pwg:Width>10</pwg:Width></pwg:ScanRegion></pwg:ScanRegions>")},
        {"an empty region", Settings("<pwg:ScanRegion><pwg:Width>0</pwg:Width><pwg:Height>5</pwg:Height>"
                                     "</pwg:ScanRegion>")},
        {"a region in pixels", Settings("<pwg:ScanRegion><pwg:ContentRegionUnits>escl:Pixels</pwg:ContentRegionUnits>"
                                        "<pwg:Width>10</pwg:Width><pwg:Height>5</pwg:Height></pwg:ScanRegion>")},
        {"a duplex that is no yes or no", Settings("<scan:Duplex>perhaps</scan:Duplex>")},
    };
    // Every refusal must also leave a non-empty failure text, which the caller can report back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string failure;
        EXPECT_FALSE(lq::ScanSettingsReader::Read(c.text, failure));
        EXPECT_FALSE(failure.empty());
    }
}

// Hostile input: deep nesting, and seeded random damage to a real request.
TEST(ScanSettingsReader, SurvivesHostileDocuments)
{
    // 200000 unclosed nested elements test a deep document. The first Read's result is ignored; it
    // only has to return without exhausting the stack.
    std::string deep = "<ScanSettings>";
    for (int i = 0; i < 200000; ++i) deep += "<a>";
    std::string failure;
    lq::ScanSettingsReader::Read(deep, failure);
    for (int i = 0; i < 200000; ++i) deep += "</a>";
    deep += "</ScanSettings>";
    // Once the tags are closed, the same depth of unknown elements is skipped and the defaults are
    // returned.
    EXPECT_TRUE(lq::ScanSettingsReader::Read(deep, failure));

    const std::string original = testData("escl/airscan-scansettings.xml");
    // The fixed seed 12 makes the 3000 damaged documents the same on every run, so a crash can be
    // reproduced.
    std::mt19937 random(12);
    for (int round = 0; round < 3000; ++round) {
        std::string text = original;
        // Each round applies 1 to 8 changes to a fresh copy: overwrite one byte, erase 1 to 16
        // bytes, or insert a copy of 1 to 32 bytes taken from elsewhere in the text.
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < changes; ++i) {
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
                case 0: text[at] = static_cast<char>(random()); break;
                case 1: text.erase(at, 1 + random() % 16); break;
                // substr clamps a length that runs past the end, so a position near the end copies
                // fewer bytes.
                default: text.insert(at, text.substr(random() % text.size(), 1 + random() % 32)); break;
            }
            // A string emptied by erases would make the next random() % text.size() divide by
            // zero, so it is refilled with one byte.
            if (text.empty()) text = "<";
        }
        // The result is not checked; the round passes as long as Read returns.
        lq::ScanSettingsReader::Read(text, failure);
    }
}

// The name and model contain & and <, so the writers' XML escaping is exercised. The hyphenated
// uuid reappears as the serial number.
lq::EsclScanner Scanner(bool flatbed, bool feeder, bool duplex)
{
    lq::EsclScanner scanner;
    scanner.name = "Maker & Sons <Model 9>";
    scanner.path = "eSCL";
    scanner.uuid = "3f1c2a44-8a6b-5d3e-9c11-0123456789ab";
    scanner.facts.vendor = "Maker & Sons";
    scanner.facts.model = "<Model 9>";
    scanner.facts.flatbed = flatbed;
    scanner.facts.feeder = feeder;
    scanner.facts.duplex = duplex;
    scanner.facts.widthInches = 8.5;
    scanner.facts.heightInches = 11.69;
    scanner.facts.resolutions = {100, 300, 600};
    return scanner;
}

TEST(CapabilitiesWriter, SourcesSizesAndResolutions)
{
    struct Case {
        bool flatbed, feeder, duplex;
    };
    // The three cases are flatbed only, flatbed with feeder, and feeder with duplex and no
    // flatbed.
    for (const Case c : {Case{true, false, false}, Case{true, true, false}, Case{false, true, true}}) {
        SCOPED_TRACE(std::to_string(c.flatbed) + std::to_string(c.feeder) + std::to_string(c.duplex));
        pugi::xml_document caps;
        ASSERT_TRUE(caps.load_string(
            lq::CapabilitiesWriter::Write(Scanner(c.flatbed, c.feeder, c.duplex), "http://[::1]:8901").c_str()));
        const pugi::xml_node root = caps.child("scan:ScannerCapabilities");
        ASSERT_TRUE(root);
        EXPECT_STREQ(root.child_value("pwg:MakeAndModel"), "Maker & Sons <Model 9>");
        // A trailing slash is appended to the base URL passed to Write.
        EXPECT_STREQ(root.child_value("scan:AdminURI"), "http://[::1]:8901/");
        // A serial number, as scan dialogs show one; no pwg:ModelName, which
        // the schema does not have.
        EXPECT_STREQ(root.child_value("pwg:SerialNumber"), "3f1c2a448a6b5d3e9c110123456789ab");
        EXPECT_FALSE(root.child("pwg:ModelName"));
        EXPECT_EQ(bool(root.child("scan:Platen")), c.flatbed);
        const pugi::xml_node adf = root.child("scan:Adf");
        EXPECT_EQ(bool(adf), c.feeder);
        // Duplex must show up in two places at once: the AdfDuplexInputCaps element and a Duplex
        // AdfOption.
        EXPECT_EQ(bool(adf.child("scan:AdfDuplexInputCaps")), c.duplex);
        bool duplexOption = false;
        for (const auto& option : adf.child("scan:AdfOptions").children("scan:AdfOption"))
            duplexOption = duplexOption || std::string(option.child_value()) == "Duplex";
        EXPECT_EQ(duplexOption, c.duplex);
        const pugi::xml_node caps0 =
            c.flatbed ? root.child("scan:Platen").child("scan:PlatenInputCaps") : adf.child("scan:AdfSimplexInputCaps");
        // The sizes are in three-hundredths of an inch: 8.5 × 300 = 2550 and 11.69 × 300 = 3507.
        EXPECT_STREQ(caps0.child_value("scan:MaxWidth"), "2550");
        EXPECT_STREQ(caps0.child_value("scan:MaxHeight"), "3507");
        const pugi::xml_node profile = caps0.child("scan:SettingProfiles").child("scan:SettingProfile");
        int resolutions = 0;
        for (const auto& r : profile.child("scan:SupportedResolutions").child("scan:DiscreteResolutions").children()) {
            EXPECT_STREQ(r.child_value("scan:XResolution"), r.child_value("scan:YResolution"));
            ++resolutions;
        }
        // Three entries, one per value in facts.resolutions, each with equal X and Y.
        EXPECT_EQ(resolutions, 3);
        int formats = 0;
        for (const auto& f : profile.child("scan:DocumentFormats").children()) {
            (void)f;
            ++formats;
        }
        EXPECT_EQ(formats, 6);  // each as pwg:DocumentFormat and scan:DocumentFormatExt
    }
}

TEST(CapabilitiesWriter, TextXmlCannotCarryBecomesQuestionMarks)
{
    lq::EsclScanner scanner = Scanner(true, false, false);
    // Each fragment tests a different bad input: a control byte, a byte that is never valid UTF-8,
    // a valid two-byte é, an encoded surrogate, and plain text with a tab.
    scanner.name =
        "A\x01"
        "B\xff"
        "\xc3\xa9"
        "\xed\xa0\x80"
        " \t!";
    pugi::xml_document caps;
    ASSERT_TRUE(caps.load_string(lq::CapabilitiesWriter::Write(scanner, "http://h").c_str()));
    EXPECT_STREQ(caps.child("scan:ScannerCapabilities").child_value("pwg:MakeAndModel"), "A?B?\xc3\xa9??? \t!");
}

TEST(StatusWriter, StateFeederAndJobs)
{
    pugi::xml_document status;
    // The first argument picks the scanner state: true gives Processing and false gives Idle. The
    // AdfState text is copied as given.
    ASSERT_TRUE(status.load_string(
        lq::StatusWriter::Write(true, "ScannerAdfJam",
                                {{"/eSCL/ScanJobs/u1", "u1", 12, 2, "Processing", "JobScanning"},
                                 {"/eSCL/ScanJobs/u2", "u2", 40, 1, "Completed", "JobCompletedSuccessfully"}})
            .c_str()));
    const pugi::xml_node root = status.child("scan:ScannerStatus");
    EXPECT_STREQ(root.child_value("pwg:State"), "Processing");
    EXPECT_STREQ(root.child_value("scan:AdfState"), "ScannerAdfJam");
    const pugi::xml_node first = root.child("scan:Jobs").child("scan:JobInfo");
    EXPECT_STREQ(first.child_value("pwg:JobUri"), "/eSCL/ScanJobs/u1");
    EXPECT_STREQ(first.child_value("pwg:ImagesCompleted"), "2");
    EXPECT_STREQ(first.child_value("pwg:ImagesToTransfer"), "1");
    EXPECT_STREQ(first.next_sibling().child_value("pwg:JobState"), "Completed");
    ASSERT_TRUE(status.load_string(lq::StatusWriter::Write(false, "", {}).c_str()));
    EXPECT_STREQ(status.child("scan:ScannerStatus").child_value("pwg:State"), "Idle");
    // An empty AdfState string leaves the element out entirely.
    EXPECT_FALSE(status.child("scan:ScannerStatus").child("scan:AdfState"));
    // The job list is there without jobs too.
    EXPECT_TRUE(status.child("scan:ScannerStatus").child("scan:Jobs"));
    EXPECT_FALSE(status.child("scan:ScannerStatus").child("scan:Jobs").first_child());
}

TEST(ScannerUuid, StablePerMachineAndName)
{
    // The UUID is derived only from the machine identity and the scanner name, so it is the same
    // across restarts and differs if either input changes.
    const std::string a = lq::ScannerUuid::Make("machine-1", "Noname frontend-tester (test:0)");
    EXPECT_EQ(a, lq::ScannerUuid::Make("machine-1", "Noname frontend-tester (test:0)"));
    EXPECT_NE(a, lq::ScannerUuid::Make("machine-1", "Noname frontend-tester (test:1)"));
    EXPECT_NE(a, lq::ScannerUuid::Make("machine-2", "Noname frontend-tester (test:0)"));
    // 36 characters is the hyphenated 8-4-4-4-12 form. Index 14 is the version digit and index 19
    // carries the variant, which must be 8, 9, a or b.
    ASSERT_EQ(a.size(), 36u);
    EXPECT_EQ(a[14], '5');  // version 5: name-based
    EXPECT_NE(std::string("89ab").find(a[19]), std::string::npos);
    EXPECT_FALSE(lq::ScannerUuid::MachineIdentity().empty());
}

TEST(OwnDeviceFilter, UrlsOfThisComputerAtThePort)
{
    // Own URLs use any 127.x address, localhost, ::1 or the IPv4-mapped loopback. The scheme may
    // be http or https in any case. The port must equal the given one, and a URL without a port is
    // not own.
    const struct {
        const char* url;
        bool own;
    } cases[] = {
        {"http://127.0.0.1:8901/eSCL", true},  {"http://localhost:8901/eSCL-12345678", true},
        {"http://[::1]:8901/eSCL", true},      {"http://[::ffff:127.0.0.1]:8901/", true},
        {"HTTP://127.0.0.2:8901", true},       {"http://127.0.0.1:8902/eSCL", false},
        {"http://127.0.0.1/eSCL", false},      {"https://127.0.0.1:8901/eSCL", true},
        {"http://192.0.2.7:8901/eSCL", false}, {"http://printer.example:8901/eSCL", false},
        {"ftp://127.0.0.1:8901/", false},      {"127.0.0.1:8901", false},
        {"http://[::1/eSCL", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(lq::OwnDeviceFilter::IsOwnUrl(c.url, 8901), c.own);
    }
    // Port 0 means no port is known, and then no URL counts as own.
    EXPECT_FALSE(lq::OwnDeviceFilter::IsOwnUrl("http://127.0.0.1:8901/eSCL", 0));
}

TEST(OwnDeviceFilter, HidesTheServersOwnEsclDevices)
{
    TempTree tree;
    // The airscan configuration lists one device at the server's own URL and one elsewhere.
    // SANE_CONFIG_DIR is pointed at the temporary tree so the filter reads this file.
    writeFile(tree.path() + "/airscan.conf",
              "[devices]\n\"Here\" = http://127.0.0.1:8901/eSCL, eSCL\n"
              "There = http://192.0.2.1:8901/eSCL\n[options]\ndiscovery = enable\n");
    setenv("SANE_CONFIG_DIR", tree.path().c_str(), 1);
    lq::OwnDeviceFilter filter;
    filter.SetPort(8901);
    // Announced names must match the whole discovered name, so the same model "@ other" is not
    // hidden.
    filter.SetAnnouncedNames({"Noname frontend-tester (test:0) @ host"});
    const struct {
        const char* name;
        bool hidden;
    } cases[] = {
        {"airscan:e0:Here", true},
        {"airscan:e1:There", false},
        {"airscan:e3:Noname frontend-tester (test:0) @ host", true},
        {"airscan:w4:Noname frontend-tester (test:0) @ other", false},
        {"escl:http://127.0.0.1:8901", true},
        {"escl:http://192.0.2.1:8901", false},
        {"escl:unix:/run/x:http://127.0.0.1:8901", false},
        {"test:0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(filter.Hides(lq::SaneDeviceInfo{c.name, "eSCL", "m", "t"}), c.hidden);
    }
    // After the port is cleared, even a configured own device is shown again.
    filter.SetPort(0);
    EXPECT_FALSE(filter.Hides(lq::SaneDeviceInfo{"airscan:e0:Here", "eSCL", "m", "t"}));
    // Restores the configuration directory so later tests see the build's SANE configuration.
    setenv("SANE_CONFIG_DIR", LANTERNQUILL_SANE_CONFIG_DIR, 1);
}

TEST(MdnsAdvertiser, TxtKeysAndNames)
{
    lq::MdnsAdvertiser::Service service;
    service.resource = "eSCL-1a2b3c4d";
    service.model = "Noname frontend-tester (test:1)";
    service.uuid = "u";
    service.note = "Room 2, second floor";
    service.platen = true;
    service.feeder = true;
    // The host and port feed the adminurl and representation entries.
    const auto txt = lq::MdnsAdvertiser::TxtRecord(service, "host.local", 8901);
    // txtvers=1 must come first; the remaining entries are checked by presence in any order.
    EXPECT_EQ(txt.front(), "txtvers=1");
    for (const char* entry :
         {"rs=eSCL-1a2b3c4d", "ty=Noname frontend-tester (test:1)", "uuid=u", "is=platen,adf", "duplex=F",
          "cs=color,grayscale,binary", "pdl=image/jpeg,image/png,application/pdf", "adminurl=http://host.local:8901/",
          "representation=http://host.local:8901/icon.png", "vers=2.63", "note=Room 2, second floor"}) {
        EXPECT_NE(std::find(txt.begin(), txt.end(), entry), txt.end()) << entry;
    }
    EXPECT_EQ(lq::MdnsAdvertiser::InstanceName("Scanner", "host"), "Scanner @ host");
    // A DNS label holds 63 bytes; a cut never splits a character.
    const std::string longName = lq::MdnsAdvertiser::InstanceName(std::string(60, 'x') + "\xC3\xA9\xC3\xA9", "h");
    EXPECT_EQ(longName, std::string(60, 'x') + "\xC3\xA9");
}

// Scan dialogs poll the status every few seconds; the device is looked at
// once a minute at most, and not at all while a job's reading is fresh.
TEST(FeederStateCache, PollsAnswerFromWhatWasRead)
{
    using Clock = lq::FeederStateCache::Clock;
    // The cache reads the time through the clock callback, so the test moves now by hand. looks
    // counts device reads, and sensor is what each read returns, where empty means the read
    // failed.
    Clock::time_point now{};
    int looks = 0;
    std::optional<bool> sensor = false;
    lq::FeederStateCache cache(
        [&](const std::string&) {
            ++looks;
            return sensor;
        },
        [&] { return now; });
    // Ten polls 3.5 s apart: one look.
    for (int poll = 0; poll < 10; ++poll, now += std::chrono::milliseconds(3500)) EXPECT_FALSE(cache.Loaded("S"));
    EXPECT_EQ(looks, 1);
    // A minute after the look, the next poll looks again.
    now = Clock::time_point{} + std::chrono::seconds(61);
    sensor = true;
    EXPECT_TRUE(cache.Loaded("S"));
    EXPECT_EQ(looks, 2);
    // A job that ends brings a reading: no look for a minute after it.
    now += std::chrono::seconds(120);
    // Record at 181 s counts as a fresh reading, so polls up to 226 s are answered from it.
    cache.Record("S", false);
    for (int poll = 0; poll < 10; ++poll, now += std::chrono::seconds(5)) EXPECT_FALSE(cache.Loaded("S"));
    EXPECT_EQ(looks, 2);
    // A look that could not be taken (the scanners in use) keeps what was
    // known and is not tried again within the minute; nothing known counts
    // as paper.
    sensor.reset();
    // At 351 s the read fails: S keeps its last known false, and the second call within the minute
    // does not read. T has never been known, so after its failed read it reports paper. That makes
    // four reads in total.
    now += std::chrono::seconds(120);
    EXPECT_FALSE(cache.Loaded("S"));
    EXPECT_FALSE(cache.Loaded("S"));
    EXPECT_TRUE(cache.Loaded("T"));
    EXPECT_EQ(looks, 4);
}

TEST(ScannerLease, OneUserAtATime)
{
    using User = lq::ScannerLease::User;
    lq::ScannerLease lease;
    // TryAcquire returns a Hold that tests true when it holds the lease. Holder reports which kind
    // of user holds it.
    auto job = lease.TryAcquire(User::EsclJob);
    ASSERT_TRUE(job);
    EXPECT_EQ(lease.Holder(), User::EsclJob);
    // A job is not waited for, not even when asked to wait for the catalog.
    const auto before = std::chrono::steady_clock::now();
    // A request that meets an eSCL job fails at once instead of using its 5 s wait; the 2 s bound
    // checks that it did not wait.
    EXPECT_FALSE(lease.TryAcquire(User::Session, std::chrono::seconds(5)));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    job.release();
    EXPECT_FALSE(lease.Busy());

    // The server's own short look is waited out.
    auto catalog = lease.TryAcquire(User::Catalog);
    ASSERT_TRUE(catalog);
    // The catalog hold is released after 100 ms on another thread, while the session waits for up
    // to 20 s.
    std::thread ends([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        catalog.release();
    });
    auto session = lease.TryAcquire(User::Session, std::chrono::seconds(20));
    ends.join();
    EXPECT_TRUE(session);
    EXPECT_EQ(lease.Holder(), User::Session);
    // A moved hold releases once.
    lq::ScannerLease::Hold moved = std::move(session);
    EXPECT_FALSE(session);
    moved.release();
    EXPECT_FALSE(lease.Busy());
}

// A client that vanishes must not keep the scanners: a job no request has
// touched for the idle limit ends and frees them; one whose page is being
// taken is not touched.
TEST(ScanJobTable, DropsJobsLeftAlone)
{
    using User = lq::ScannerLease::User;
    lq::ScannerLease lease;
    // The first argument is the one-second idle limit that the job below exceeds.
    lq::ScanJobTable table(std::chrono::seconds(1), std::chrono::milliseconds(50));
    lq::EsclScanner scanner = Scanner(true, true, false);
    scanner.name = "test:0";
    EsclScanRequest request;
    request.format = "image/png";
    request.resolution = 75;

    // The job's scanner is test:0, and it holds the eSCL lease for as long as it lives.
    const auto alone = table.Add(
        std::make_unique<lq::EsclJob>(lease.TryAcquire(User::EsclJob), scanner, request, "192.0.2.1", "eSCL"));
    EXPECT_EQ(lease.Holder(), User::EsclJob);
    // The wait lasts at most 200 × 50 ms = 10 s, enough for the table to notice a job left alone
    // for a second.
    for (int i = 0; i < 200 && !alone->Finished(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(alone->Finished());
    EXPECT_EQ(alone->GetStatus().state, lq::EsclJob::State::Aborted);
    EXPECT_FALSE(lease.Busy());
    // A dropped job has no pages left to offer.
    EXPECT_EQ(alone->NextPage(), lq::EsclJob::Next::NoMorePages);

    const auto taking = table.Add(
        std::make_unique<lq::EsclJob>(lease.TryAcquire(User::EsclJob), scanner, request, "192.0.2.1", "eSCL"));
    // Asking for the next page starts taking it, so the 1.5 s pause past the idle limit must not
    // end this job.
    ASSERT_EQ(taking->NextPage(), lq::EsclJob::Next::Page);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(taking->Finished());
    std::string bytes;
    // The callback appends each chunk and returns true so sending goes on. Once the last page is
    // sent, the job completes and the lease is free.
    EXPECT_TRUE(taking->SendPage([&](const void* data, std::size_t size) {
        bytes.append(static_cast<const char*>(data), size);
        return true;
    }));
    EXPECT_TRUE(taking->Finished());
    EXPECT_EQ(taking->GetStatus().state, lq::EsclJob::State::Completed);
    int w = 0, h = 0, samples = 0;
    // imageSize must parse the received bytes as an image, which shows a whole page arrived.
    EXPECT_TRUE(imageSize(bytes, w, h, samples));
    EXPECT_FALSE(lease.Busy());
}

}  // namespace
}  // namespace lqtest

// The device zoo through the real server: every device of
// tests/server/fakesane/zoo.conf and SANE's pnm backend scans every pixel type
// through the session protocol and over eSCL, a region over eSCL, and its
// feeder on one side and both where it has them.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "server/escl/ScannerUuid.h"
#include "tests/escl/HttpTestClient.h"
#include "tests/server/ImageCheck.h"
#include "tests/server/ProtocolClient.h"
#include "tests/server/ServerProcess.h"
#include "tests/server/fakesane/ZooDevices.h"

namespace lqtest {
namespace {

// Pages each fake feeder gives; a duplex job expects twice as many files.
constexpr int kFeederPages = 3;
// Listed name of SANE's pnm device. It is flatbed only and is left out of the region test.
const char* const kPnm = "Noname PNM file reader (pnm:0)";

struct Device {
    // flatbed, feeder and duplex choose which of the tests below each device gets.
    std::string name;  // as listed
    bool flatbed, feeder, duplex;
};

// The zoo's devices as listed, with the pnm device added last.
std::vector<Device> Devices()
{
    std::vector<Device> devices;
    for (const zoo::ZooDevice& device : zoo::kDevices)
        devices.push_back({device.listedName, device.flatbed, device.feeder, device.duplex});
    devices.push_back({kPnm, true, false, false});
    return devices;
}

std::string EsclPath(const std::string& name)
{
    // The server's eSCL root per scanner takes the first eight characters of a uuid made from the
    // machine identity and the scanner's name. The same call here gives the same path.
    return "/eSCL-" + lq::ScannerUuid::Make(lq::ScannerUuid::MachineIdentity(), name).substr(0, 8);
}

// The PNG's decoded depth for each pixel type: black and white, gray, colour.
constexpr int kDecodedDepth[] = {1, 8, 32};
// Indexed by pixel type like kDecodedDepth: 0 black and white, 1 gray, 2 colour.
const char* const kColorModes[] = {"BlackAndWhite1", "Grayscale8", "RGB24"};

class DeviceZooServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fake scanners with feeders giving kFeederPages each. Adding pnm to dll.conf makes SANE
        // load that backend too.
        ServerProcess::Options options =
            ServerProcess::withFakeScanners(sane_.path(), {zoo::FakeDeviceLines(kFeederPages)});
        std::ofstream(sane_.path() + "/dll.conf", std::ios::app) << "pnm\n";
        options.escl = true;
        options.privateTmp = true;
        server_ = std::make_unique<ServerProcess>(options);
        // The page is written under the server's root before the server starts.
        WritePage(server_->root() + "/input.ppm");
        ASSERT_TRUE(server_->start()) << server_->stderrText();
        http_ = std::make_unique<HttpTestClient>("127.0.0.1", server_->esclPort());
    }

    // A colour page for the pnm backend: 300 x 200 pixels of a gradient.
    static void WritePage(const std::string& path)
    {
        // A binary P6 header followed by 300 x 200 RGB triples.
        std::ofstream ppm(path, std::ios::binary);
        ppm << "P6\n300 200\n255\n";
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 300; ++x) {
                // The char casts keep the low eight bits, so the values wrap. At x = 299, y = 199
                // the blue byte is 498 modulo 256 = 242.
                const char pixel[3] = {static_cast<char>(x), static_cast<char>(y), static_cast<char>(x + y)};
                ppm.write(pixel, 3);
            }
        }
    }

    // The job before may still be ending on the server's side (its client has
    // had everything): one user of the scanners at a time.
    void WaitIdle(const Device& device)
    {
        // About 10 s at most (200 x 50 ms). If the scanner never shows as idle, it returns anyway
        // and leaves the next job to fail visibly.
        for (int tries = 0; tries < 200; ++tries) {
            const auto status = http_->Get(EsclPath(device.name) + "/ScannerStatus");
            if (status && status->body.find("<pwg:State>Idle<") != std::string::npos) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // One standard-mode job; the files it sent (one for mode 0, one per page
    // for mode 2).
    std::vector<std::string> Session(const Device& device, int pixelType, int mode, int duplex = 0)
    {
        WaitIdle(device);
        ProtocolClient client(server_->tcpPort());
        client.opening();
        client.standard({.scanner = device.name,
                         .resolution = 75,
                         .duplex = duplex,
                         .pixelType = pixelType,
                         .format = "PNG",
                         .mode = mode});
        std::vector<std::string> files;
        // The first integer is 1 for an accepted job; anything else gives no files.
        if (client.readInteger() != 1) return files;
        if (mode == 0) {
            const std::int32_t length = client.readInteger();
            // Mode 0 sends a single length and file; a length of zero or less means no file.
            if (length > 0) files.push_back(client.readBytes(static_cast<std::size_t>(length)));
            return files;
        }
        // Mode 2: per page 1, its number and its file; 0 at the end.
        while (files.size() < 20 && client.readInteger() == 1) {
            // The page's number is read and not checked.
            client.readInteger();
            const std::int32_t length = client.readInteger();
            if (length <= 0) break;
            files.push_back(client.readBytes(static_cast<std::size_t>(length)));
        }
        return files;
    }

    // One eSCL job; the pages it gave.
    std::vector<std::string> Escl(const Device& device, const std::string& settings)
    {
        const std::string path = EsclPath(device.name);
        WaitIdle(device);
        // Every job asks for PNG; the caller's settings supply source, colour mode, resolution and
        // region.
        const auto created = http_->Post(
            path + "/ScanJobs",
            "<scan:ScanSettings xmlns:scan=\"http://schemas.hp.com/imaging/escl/2011/05/03\""
            " xmlns:pwg=\"http://www.pwg.org/schemas/2010/12/sm\">" +
                settings + "<scan:DocumentFormatExt>image/png</scan:DocumentFormatExt>" + "</scan:ScanSettings>",
            "text/xml");
        std::vector<std::string> pages;
        if (!created || created->status != 201) {
            // ADD_FAILURE records the reason but returns empty, so the caller's ASSERT on the
            // result stops the test.
            ADD_FAILURE() << "ScanJobs: " << (created ? created->status : 0) << " "
                          << (created ? created->body : std::string());
            return pages;
        }
        const std::string location = created->Header("Location");
        // Location is a full URL; the client takes paths, so only the part from /eSCL on is kept.
        const std::string job = location.substr(location.find("/eSCL"));
        // NextDocument is asked until it stops answering 200, which ends the job; the 20-page cap
        // bounds the loop.
        while (pages.size() < 20) {
            const auto page = http_->Get(job + "/NextDocument");
            if (!page || page->status != 200) break;
            pages.push_back(page->body);
        }
        return pages;
    }

    TempTree sane_;
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<HttpTestClient> http_;
};

TEST_F(DeviceZooServer, EveryDeviceThroughSessionsAndEscl)
{
    for (const Device& device : Devices()) {
        SCOPED_TRACE(device.name);
        // Flatbed devices scan from the platen, the others from their feeder.
        const std::string source =
            std::string("<pwg:InputSource>") + (device.flatbed ? "Platen" : "Feeder") + "</pwg:InputSource>";
        for (int pixelType = 0; pixelType < 3; ++pixelType) {
            SCOPED_TRACE(pixelType);
            const auto files = Session(device, pixelType, 0);
            ASSERT_EQ(files.size(), 1u);
            // The session and eSCL paths for the same pixel type must decode to the same depth.
            EXPECT_EQ(decodeImage(files[0]).depth, kDecodedDepth[pixelType]);
            const auto pages = Escl(device, source + "<scan:ColorMode>" + kColorModes[pixelType] +
                                                "</scan:ColorMode><scan:XResolution>75</scan:XResolution>");
            ASSERT_FALSE(pages.empty());
            EXPECT_EQ(decodeImage(pages[0]).depth, kDecodedDepth[pixelType]);
        }
        if (device.name != kPnm) {
            // Two inches by one, an inch in from the corner, at 150 dpi.
            const auto region = Escl(device, source +
                                                 "<scan:XResolution>150</scan:XResolution><pwg:ScanRegions>"
                                                 "<pwg:ScanRegion><pwg:XOffset>300</pwg:XOffset><pwg:YOffset>300"
                                                 "</pwg:YOffset><pwg:Width>600</pwg:Width><pwg:Height>300</pwg:Height>"
                                                 "</pwg:ScanRegion></pwg:ScanRegions>");
            ASSERT_FALSE(region.empty());
            const ImageFacts facts = decodeImage(region[0]);
            EXPECT_NEAR(facts.width, 300, 2);
            EXPECT_NEAR(facts.height, 150, 2);
        }
        if (device.feeder) {
            // Mode 2 sends one file per page, so a one-sided feeder job gives kFeederPages files.
            EXPECT_EQ(Session(device, 1, 2).size(), static_cast<std::size_t>(kFeederPages));
            EXPECT_EQ(
                Escl(device, "<pwg:InputSource>Feeder</pwg:InputSource><scan:XResolution>75</scan:XResolution>").size(),
                static_cast<std::size_t>(kFeederPages));
        }
        if (device.duplex) {
            // Duplex doubles the count: each sheet gives a front and a back.
            EXPECT_EQ(Session(device, 1, 2, 1).size(), static_cast<std::size_t>(2 * kFeederPages));
            EXPECT_EQ(Escl(device,
                           "<pwg:InputSource>Feeder</pwg:InputSource><scan:Duplex>true</scan:Duplex>"
                           "<scan:XResolution>75</scan:XResolution>")
                          .size(),
                      static_cast<std::size_t>(2 * kFeederPages));
        }
    }
}

}  // namespace
}  // namespace lqtest

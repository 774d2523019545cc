/*
 * Checks how ScannerLibrary finds, names, opens and releases SANE devices, and how it keeps the
 * scan area, units, resolution, paper sizes, error flag and trace.
 * DeviceDirectory::MakeListedNames is tested alone on a fixed device list; the other tests run
 * against the two devices of SANE's test backend through ScannerTest. Several checks depend on
 * state kept between calls on one library: the default layout taken at an opening, the units that
 * later capability and layout reads use, and the error flag that each operation able to fail
 * resets while plain reads leave it.
 */
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <regex>
#include <sstream>

#include "server/device/DeviceDirectory.h"
#include "server/scanner/ScannerLibrary.h"
#include "tests/scanner/ScannerTestSupport.h"

namespace lq::test {
namespace {

// Millimetres per inch, used to turn the test backend's millimetre sizes into the inches the
// library reports.
constexpr double kMmPerInch = 25.4;

// Collects names until NextScannerName returns false; BeginScannerEnumeration must have been
// called first.
std::vector<std::string> ListAll(ScannerLibrary& library)
{
    std::vector<std::string> names;
    std::string name;
    while (library.NextScannerName(name)) names.push_back(name);
    return names;
}

// Two devices with the same vendor and model get their SANE device name in parentheses. A vendor
// and model pair no other device shares stays plain, an empty vendor and model fall back to the
// device name, and a long name is kept whole, even past 64 characters.
TEST(ListedNames, SharedNamesGetTheirDeviceNameAndOthersStayPlain)
{
    const std::vector<SaneDeviceInfo> devices = {
        {"test:0", "Noname", "frontend-tester", "virtual device"},
        {"plustek:libusb:001:004", "Canon", "LiDE 25", "flatbed scanner"},
        {"test:1", "Noname", "frontend-tester", "virtual device"},
        {"odd:0", "", "", "virtual device"},
        {"long:0", "A vendor whose name is far longer than sixty-four characters altogether", "and its model", ""},
    };
    const std::vector<std::string> expected = {
        "Noname frontend-tester (test:0)",
        "Canon LiDE 25",
        "Noname frontend-tester (test:1)",
        "odd:0",
        "A vendor whose name is far longer than sixty-four characters altogether and its model",
    };
    EXPECT_EQ(DeviceDirectory::MakeListedNames(devices), expected);
}

using DeviceTest = ScannerTest;

TEST_F(DeviceTest, ListsTheTwoTestDevicesWithTheirDeviceNames)
{
    ScannerLibrary library;
    ASSERT_TRUE(library.BeginScannerEnumeration());
    EXPECT_EQ(ListAll(library),
              (std::vector<std::string>{"Noname frontend-tester (test:0)", "Noname frontend-tester (test:1)"}));
    std::string name = "unchanged";
    // Past the last name, NextScannerName returns false and leaves its argument unchanged.
    EXPECT_FALSE(library.NextScannerName(name));
    EXPECT_EQ(name, "unchanged");
    // A new enumeration starts from the first name again.
    ASSERT_TRUE(library.BeginScannerEnumeration());
    // Beginning again gives both devices once more.
    EXPECT_EQ(ListAll(library).size(), 2u);
}

TEST_F(DeviceTest, OpensByListedNameDeviceNameOrSharedNameAndRefusesUnknownNames)
{
    ScannerLibrary library;
    EXPECT_EQ(library.GetLibraryState(), 3);
    // A listed name, a SANE device name, and the vendor and model that both test devices share all
    // open a device; each close goes back to state 3.
    for (const char* name : {"Noname frontend-tester (test:1)", "test:0", "Noname frontend-tester"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(library.OpenScanner(name)) << library.LibraryErrorText();
        EXPECT_FALSE(library.HasLibraryError());
        EXPECT_EQ(library.GetLibraryState(), 4);
        EXPECT_TRUE(library.CloseScanner());
        EXPECT_EQ(library.GetLibraryState(), 3);
    }
    // An unknown device number, a vendor alone, an empty name and a path-like name are each
    // refused as "Unknown scanner", and the state stays at 3.
    for (const char* name : {"test:7", "Noname", "", "../../etc/passwd:0"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(library.OpenScanner(name));
        EXPECT_TRUE(library.HasLibraryError());
        EXPECT_NE(library.LibraryErrorText().find("Unknown scanner"), std::string::npos);
        EXPECT_EQ(library.GetLibraryState(), 3);
    }
}

TEST_F(DeviceTest, ADeviceInUseRefusesASecondOpenUntilItIsReleased)
{
    ScannerLibrary first;
    ScannerLibrary second;
    ASSERT_TRUE(first.OpenScanner("test:1"));
    // While first holds test:1, the second library gets "Device busy" and stays closed.
    EXPECT_FALSE(second.OpenScanner("test:1"));
    EXPECT_NE(second.LibraryErrorText().find("Device busy"), std::string::npos) << second.LibraryErrorText();
    EXPECT_EQ(second.GetLibraryState(), 3);
    first.ReleaseScanner();
    EXPECT_TRUE(second.OpenScanner("test:1"));
}

TEST_F(DeviceTest, ReleaseIsSafeInEveryStateAndRepeatable)
{
    ScannerLibrary library;
    library.ReleaseScanner();
    library.ReleaseScanner();
    // ReleaseScanner has just been called twice with nothing open, and CloseScanner then returns
    // false.
    EXPECT_FALSE(library.CloseScanner());
    ASSERT_TRUE(library.OpenScanner("test:0"));
    library.ReleaseScanner();
    EXPECT_EQ(library.GetLibraryState(), 3);
    // The device is free again: it opens once more.
    ASSERT_TRUE(library.OpenScanner("test:0"));
    ImageHandle image = library.AcquireImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(library.GetLibraryState(), 5);
    // Releasing from state 5, then releasing again, ends at 3.
    library.ReleaseScanner();
    library.ReleaseScanner();
    EXPECT_EQ(library.GetLibraryState(), 3);
}

TEST_F(DeviceTest, OpensTheDefaultDeviceFromTheEnvironmentOrTheFirstOne)
{
    const std::string trace = Path("trace.log");
    ScannerLibrary library;
    library.SetTraceFile(trace);
    library.SetTracing(true);
    // With SANE_DEFAULT_DEVICE unset, the first device, test:0, is opened.
    ASSERT_TRUE(library.OpenDefaultScanner());
    library.ReleaseScanner();
    // The final argument 1 replaces any value already set; the variable is unset again before the
    // trace is read.
    setenv("SANE_DEFAULT_DEVICE", "test:1", 1);
    ASSERT_TRUE(library.OpenDefaultScanner());
    library.ReleaseScanner();
    unsetenv("SANE_DEFAULT_DEVICE");
    const std::string text = ReadFile(trace);
    const std::size_t first = text.find("Opened scanner test:0");
    const std::size_t second = text.find("Opened scanner test:1");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    // The trace must show test:0 opened before test:1.
    EXPECT_LT(first, second);
}

TEST_F(DeviceTest, ReportsThePhysicalSizeAndKeepsRegionsInInches)
{
    // The test backend keeps option values across opens within a process;
    // the default layout is checked on a device nobody has touched.
    if (!InProcessWithConfig({})) return;
    ScannerLibrary library;
    // Before any opening, capabilities read 0.
    EXPECT_EQ(library.GetCapability(ScannerLibrary::ICAP_PHYSICALWIDTH), 0.0);
    ASSERT_TRUE(library.OpenScanner("test:0"));
    // Units 0 reports inches: the 297 mm width is 297 / 25.4 = 11.69.
    EXPECT_EQ(library.GetUnits(), 0);
    EXPECT_NEAR(library.GetCapability(ScannerLibrary::ICAP_PHYSICALWIDTH), 297 / kMmPerInch, 1e-6);
    EXPECT_NEAR(library.GetCapability(ScannerLibrary::ICAP_PHYSICALHEIGHT), 297 / kMmPerInch, 1e-6);
    // A capability the library does not answer reads 0.
    EXPECT_EQ(library.GetCapability(static_cast<ScannerLibrary::Capability>(0x1234)), 0.0);

    double l = -1, t = -1, r = -1, b = -1;
    // The default layout is A4: 0, 0, 8.27 and 11.69 inches.
    library.GetDefaultLayout(l, t, r, b);
    EXPECT_EQ(l, 0.0);
    EXPECT_EQ(t, 0.0);
    EXPECT_NEAR(r, 210 / kMmPerInch, 1e-6);
    EXPECT_NEAR(b, 297 / kMmPerInch, 1e-6);

    // SANE keeps 1/65536 mm; the layout still reads back the inches set.
    library.SetRegion(0.5, 0.25, 8.5, 11.0);
    library.GetLayout(l, t, r, b);
    EXPECT_EQ(l, 0.5);
    EXPECT_EQ(t, 0.25);
    EXPECT_EQ(r, 8.5);
    EXPECT_EQ(b, 11.0);

    library.ResetLayout();
    library.GetLayout(l, t, r, b);
    EXPECT_NEAR(r, 210 / kMmPerInch, 1e-6);

    // Units 6 reports millimetres: the width reads 297.0, and a region from 10 to 110 by 20 to 220
    // reads back as 100 by 200.
    library.SetUnits(6);
    EXPECT_NEAR(library.GetCapability(ScannerLibrary::ICAP_PHYSICALWIDTH), 297.0, 1e-4);
    library.SetRegion(10, 20, 110, 220);
    library.GetLayout(l, t, r, b);
    EXPECT_NEAR(r - l, 100.0, 1e-4);
    EXPECT_NEAR(b - t, 200.0, 1e-4);
    library.SetUnits(5);
    // Units 5 reports hundredths of an inch: 297 / 25.4 * 100 = 1169.3.
    EXPECT_NEAR(library.GetCapability(ScannerLibrary::ICAP_PHYSICALHEIGHT), 297 / kMmPerInch * 100, 1e-3);
    library.SetUnits(42);
    EXPECT_TRUE(library.HasLibraryError());
    // Units 42 is refused, and the units stay at 5.
    EXPECT_EQ(library.GetUnits(), 5);
}

TEST_F(DeviceTest, TheDefaultLayoutIsTheAreaOfTheFirstOpening)
{
    // The test backend keeps the last area across openings, as some real
    // backends do; the next session's default must not be that area.
    ScannerLibrary library;
    ASSERT_TRUE(library.OpenScanner("test:0"));
    double l, t, r, b;
    library.GetDefaultLayout(l, t, r, b);
    const std::array<double, 4> first = {l, t, r, b};
    const std::array<double, 4> small = {0.5, 0.5, 2.0, 3.0};
    // The check after reopening proves something only if the small area differs from the first
    // one.
    ASSERT_NE(first, small);
    library.SetRegion(small[0], small[1], small[2], small[3]);
    library.GetLayout(l, t, r, b);
    ASSERT_EQ((std::array<double, 4>{l, t, r, b}), small);
    // The backend keeps the small area when the device is reopened, yet the default layout must
    // still be the first one.
    library.ReleaseScanner();
    ASSERT_TRUE(library.OpenScanner("test:0"));
    library.GetDefaultLayout(l, t, r, b);
    EXPECT_EQ((std::array<double, 4>{l, t, r, b}), first);
    library.ResetLayout();
    library.GetLayout(l, t, r, b);
    // ResetLayout restores that first area, not the area the device held when reopened.
    EXPECT_EQ((std::array<double, 4>{l, t, r, b}), first);
}

TEST_F(DeviceTest, EveryOperationThatCanFailClearsTheErrorOfTheOneBefore)
{
    ScannerLibrary library;
    ASSERT_TRUE(library.OpenScanner("test:0"));
    library.SetResolution(25);
    ImageHandle image = library.AcquireImage();
    ASSERT_TRUE(image);
    // These are the operations that can fail. The image acquired above feeds the image and
    // multipage ones, BeginMultipageFile runs before AppendPage and EndMultipageFile, and
    // CloseScanner runs before OpenScanner so the reopen finds the device free.
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"SetUnits", [&] { library.SetUnits(0); }},
        {"SetTransferCount", [&] { library.SetTransferCount(1); }},
        {"SetRegion", [&] { library.SetRegion(0, 0, 2, 2); }},
        {"ResetLayout", [&] { library.ResetLayout(); }},
        {"ResetRegion", [&] { library.ResetRegion(); }},
        {"SetPaperSize", [&] { library.SetPaperSize(0); }},
        {"SetPixelType", [&] { library.SetPixelType(1); }},
        {"SetResolution", [&] { library.SetResolution(25); }},
        {"SetFeeder", [&] { library.SetFeeder(false); }},
        {"SetBrightness", [&] { library.SetBrightness(0); }},
        {"SetTiffCompression", [&] { library.SetTiffCompression(1, 5); }},
        {"SetImageResolution", [&] { library.SetImageResolution(*image, 100, 100); }},
        {"CropImage", [&] { library.CropImage(*image, 0, 0, 10, 10); }},
        {"SaveImage", [&] { library.SaveImage(*image, Path("page.png")); }},
        {"BeginMultipageFile", [&] { library.BeginMultipageFile(Path("pages.pdf")); }},
        {"AppendPage", [&] { library.AppendPage(*image); }},
        {"EndMultipageFile", [&] { library.EndMultipageFile(); }},
        {"AcquireImage", [&] { library.AcquireImage(); }},
        {"PrepareFeeder", [&] { library.PrepareFeeder(false); }},
        {"SetMultiTransfer", [&] { library.SetMultiTransfer(true); }},
        {"SetAutoScan", [&] { library.SetAutoScan(true); }},
        {"SetJpegQuality", [&] { library.SetJpegQuality(75); }},
        {"DisableScanner", [&] { library.DisableScanner(); }},
        {"BeginScannerEnumeration", [&] { library.BeginScannerEnumeration(); }},
        {"CloseScanner", [&] { library.CloseScanner(); }},
        {"OpenScanner", [&] { library.OpenScanner("test:0"); }},
    };
    for (const auto& [name, operation] : operations) {
        // Units 42 sets an error before each operation, and the operation must clear it.
        library.SetUnits(42);
        ASSERT_TRUE(library.HasLibraryError());
        operation();
        EXPECT_FALSE(library.HasLibraryError()) << name << ": " << library.LibraryErrorText();
    }
    // Reads and the trace keep the error for the caller to fetch.
    library.SetUnits(42);
    double l, t, r, b;
    library.GetLibraryState();
    library.GetLayout(l, t, r, b);
    library.GetResolution();
    library.IsFeederLoaded();
    library.TraceText("still failed");
    EXPECT_TRUE(library.HasLibraryError());
}

TEST_F(DeviceTest, RegionsOfNoNumbersAreRefusedAndHugeOnesEndAtTheArea)
{
    // Region lengths reach the library from the network unchecked.
    ScannerLibrary library;
    ASSERT_TRUE(library.OpenScanner("test:0"));
    library.SetRegion(0.5, 0.5, 2.0, 3.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    double l, t, r, b;
    // A NaN or infinite coordinate is refused and leaves the earlier region as it was.
    for (const std::array<double, 4>& region :
         {std::array<double, 4>{nan, 0, 8.5, 11}, {0, 0, inf, 11}, {0, -inf, 8, 8}}) {
        library.SetRegion(region[0], region[1], region[2], region[3]);
        EXPECT_TRUE(library.HasLibraryError());
        library.GetLayout(l, t, r, b);
        EXPECT_EQ((std::array<double, 4>{l, t, r, b}), (std::array<double, 4>{0.5, 0.5, 2.0, 3.0}));
    }
    // Huge finite values are clamped to the device's area: 0 up to the physical width and height.
    library.SetRegion(-1e30, -1e30, 1e30, 1e30);
    library.GetLayout(l, t, r, b);
    EXPECT_EQ(l, 0.0);
    EXPECT_EQ(t, 0.0);
    EXPECT_NEAR(r, library.GetCapability(ScannerLibrary::ICAP_PHYSICALWIDTH), 1e-6);
    EXPECT_NEAR(b, library.GetCapability(ScannerLibrary::ICAP_PHYSICALHEIGHT), 1e-6);
    library.ResetLayout();
}

TEST_F(DeviceTest, PaperSizesSetTheAreaWhenTheyFit)
{
    ScannerLibrary library;
    // With no scanner open, no paper size is set.
    EXPECT_FALSE(library.SetPaperSize(0));
    ASSERT_TRUE(library.OpenScanner("test:0"));
    double l, t, r, b;
    struct Case {
        int code;
        bool fits;
        double width;  // inches
        double height;
    };
    // Codes 0 (the full 297 mm square), 1 (A4), 5 (A5, 148 x 210 mm) and 3 (US Letter) fit; the
    // refused codes keep the Letter area set just before them.
    const Case cases[] = {
        {0, true, 297 / kMmPerInch, 297 / kMmPerInch},
        {1, true, 210 / kMmPerInch, 297 / kMmPerInch},
        {5, true, 148 / kMmPerInch, 210 / kMmPerInch},
        {3, true, 8.5, 11.0},
        // Sizes that do not fit leave the area as it was.
        {4, false, 8.5, 11.0},   // US Legal is 14 inches high
        {11, false, 8.5, 11.0},  // A3
        {99, false, 8.5, 11.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(library.SetPaperSize(c.code), c.fits);
        EXPECT_EQ(library.HasLibraryError(), !c.fits);
        library.GetLayout(l, t, r, b);
        EXPECT_NEAR(r - l, c.width, 1e-6);
        EXPECT_NEAR(b - t, c.height, 1e-6);
    }
}

TEST_F(DeviceTest, ResolutionBecomesTheNearestTheDeviceAllows)
{
    if (!InProcessWithConfig({})) return;
    ScannerLibrary library;
    ASSERT_TRUE(library.OpenScanner("test:0"));
    // A device nobody has touched starts at 100 dpi.
    EXPECT_EQ(library.GetResolution(), 100.0);
    // Asked values round to the nearest allowed one (150.4 to 150) and are kept within 1 to 1200
    // (5000 to 1200, 0.2 to 1).
    const std::pair<double, double> cases[] = {{300.0, 300.0}, {150.4, 150.0}, {5000.0, 1200.0}, {0.2, 1.0}};
    for (const auto& [asked, held] : cases) {
        library.SetResolution(asked);
        EXPECT_EQ(library.GetResolution(), held) << asked;
    }
    library.SetResolution(-5.0);
    // A negative resolution is refused; the resolution reads 1, the value left by the last case.
    EXPECT_TRUE(library.HasLibraryError());
    EXPECT_EQ(library.GetResolution(), 1.0);
}

TEST_F(DeviceTest, TraceHasTimeStampedLinesOfWhatTheLibraryDid)
{
    const std::string trace = Path("trace.log");
    {
        ScannerLibrary library;
        library.SetApplicationName("LanternquillServer");
        library.SetTraceFile(trace);
        // Text traced before SetTracing(true) is not written, as the first check below shows.
        library.TraceText("before tracing is on");
        library.SetTracing(true);
        library.SetSessionOptions(1, 0, 1);
        ASSERT_TRUE(library.OpenScanner("test:0"));
        library.SetPixelType(2);
        library.SetPaperSize(1);
        library.SetResolution(50);
        ImageHandle image = library.AcquireImage();
        ASSERT_TRUE(image);
        ASSERT_TRUE(library.SaveImage(*image, Path("page.png")));
        // An unknown extension fails, and the trace records "No image format is known".
        EXPECT_FALSE(library.SaveImage(*image, Path("page.xyz")));
        // The newline in the caller's text becomes a space in the trace.
        library.TraceText("a line\nof the caller");
        library.ReleaseScanner();
    }
    const std::string text = ReadFile(trace);
    EXPECT_EQ(text.find("before tracing is on"), std::string::npos);
    std::istringstream lines(text);
    // Each line holds a date, a time to the millisecond, a tab, and then the text.
    const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\t.+)");
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) EXPECT_TRUE(std::regex_match(line, stamped)) << line;
    EXPECT_GT(count, 8);
    // A4 at 50 dpi gives the 413 x 584 frame, and 50 dpi asked is held as 50.
    for (const char* expected :
         {"Tracing on for LanternquillServer", "Session options: 1, 0, 1", "Opened scanner test:0",
          "Resolution 50 asked, device holds 50", "Frame 1: RGB, 8 bits, 413 x 584", "Wrote PNG file",
          "Error: No image format is known", "a line of the caller", "Closed scanner test:0"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

}  // namespace
}  // namespace lq::test

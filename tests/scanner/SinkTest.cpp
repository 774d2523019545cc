// Pages streamed into a sink (as they go out over a connection), what a
// device offers, and devices kept out of the listings.
#include <fstream>

#include "server/scanner/ScannerLibrary.h"
#include "tests/scanner/ScannerTestSupport.h"

namespace lq::test {
namespace {

class SinkTest : public ScannerTest {
protected:
    void SetUp() override
    {
        ScannerTest::SetUp();
        // A fatal failure in SetUp skips the test body, so every test below may assume test:0 is
        // open at paper size 1 and 75 dpi before it starts.
        ASSERT_TRUE(library_.OpenScanner("test:0"));
        library_.SetPaperSize(1);
        library_.SetResolution(75);
    }

    // The page streamed as `extension` into a file of the test's folder.
    std::string Stream(const std::string& extension, bool& ok)
    {
        // When no page comes, `image` is empty and the `&&` below skips StreamImage, so `ok` ends
        // false while an empty file is still left at the returned path.
        ImageHandle image = library_.AcquireImage();
        EXPECT_TRUE(image);
        const std::string path = Path("streamed." + extension);
        // The stream is closed when Stream returns, so callers that read the file afterwards see
        // every byte the sink wrote.
        std::ofstream out(path, std::ios::binary);
        // The sink never stops the stream, so a false result here comes from the library alone.
        ok = image && library_.StreamImage(*image, extension, [&](const void* data, std::size_t size) {
            out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
            return true;
        });
        return path;
    }

    ScannerLibrary library_;
};

TEST_F(SinkTest, StreamedPagesEqualPagesSavedToFiles)
{
    // Each format streams one page and then saves a second page acquired from the same device, so
    // the comparison depends on the test device giving identical pages. Pixels are not compared
    // for jpg because lossy encoding need not give equal pixels.
    for (const char* extension : {"png", "jpg", "gif"}) {
        SCOPED_TRACE(extension);
        bool ok = false;
        const std::string streamed = Stream(extension, ok);
        ASSERT_TRUE(ok) << library_.LibraryErrorText();
        ImageHandle image = library_.AcquireImage();
        ASSERT_TRUE(image);
        const std::string saved = Path(std::string("saved.") + extension);
        ASSERT_TRUE(library_.SaveImage(*image, saved));
        EXPECT_EQ(ImageFacts(streamed), ImageFacts(saved));
        if (std::string(extension) != "jpg") {
            EXPECT_TRUE(SamePixels(streamed, saved));
        }
    }
}

TEST_F(SinkTest, AStreamedPdfIsAWholeDocument)
{
    bool ok = false;
    const std::string path = Stream("pdf", ok);
    ASSERT_TRUE(ok) << library_.LibraryErrorText();
    // qpdf exits 0 only when the file's structure checks out, and the pdfinfo line must read
    // exactly one page with pdfinfo's column spacing.
    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(path)).exitCode, 0);
    EXPECT_NE(RunCommand("pdfinfo " + ShellQuote(path)).output.find("Pages:           1"), std::string::npos);
}

TEST_F(SinkTest, ASinkThatStopsFailsThePageAndTheDeviceGoesOn)
{
    ImageHandle image = library_.AcquireImage();
    ASSERT_TRUE(image);
    std::size_t taken = 0;
    // `taken` adds up each chunk's size, and the sink returns false once 1000 or more bytes have
    // been handed over. StreamImage must then fail and leave a library error.
    EXPECT_FALSE(library_.StreamImage(*image, "png", [&](const void*, std::size_t size) {
        taken += size;
        return taken < 1000;
    }));
    EXPECT_TRUE(library_.HasLibraryError());
    library_.FreeImage(image);
    // BMP and TIFF pages are not written front to back.
    for (const char* extension : {"bmp", "tif"}) {
        image = library_.AcquireImage();
        ASSERT_TRUE(image);
        EXPECT_FALSE(library_.StreamImage(*image, extension, [](const void*, std::size_t) { return true; }));
    }
    bool ok = false;
    // A normal png stream after the stopped sink and the refused formats shows that the device
    // still delivers pages.
    Stream("png", ok);
    EXPECT_TRUE(ok);
}

TEST_F(SinkTest, WhatTheTestDeviceOffers)
{
    ScannerFacts facts;
    ASSERT_TRUE(library_.GetScannerFacts(facts));
    EXPECT_EQ(facts.deviceName, "test:0");
    EXPECT_EQ(facts.vendor, "Noname");
    EXPECT_EQ(facts.model, "frontend-tester");
    EXPECT_TRUE(facts.flatbed);
    EXPECT_TRUE(facts.feeder);
    EXPECT_FALSE(facts.duplex);
    // 297 mm divided by 25.4 is about 11.69 inches. The width and the height are both expected at
    // that value, within 0.01.
    EXPECT_NEAR(facts.widthInches, 297 / 25.4, 0.01);
    EXPECT_NEAR(facts.heightInches, 297 / 25.4, 0.01);
    // The test device's range 1..1200 in steps of 1, as the common steps.
    EXPECT_EQ(facts.resolutions, (std::vector<int>{75, 100, 150, 200, 240, 300, 400, 600, 1200}));
    library_.CloseScanner();
    // Once the scanner is closed, no facts can be read.
    EXPECT_FALSE(library_.GetScannerFacts(facts));
}

TEST_F(SinkTest, AFilteredDeviceIsNeitherListedNorOpened)
{
    library_.CloseScanner();
    // The filter returns true only for test:1, and the test expects that device to be missing from
    // the listing and refused by OpenScanner.
    library_.SetDeviceFilter([](const SaneDeviceInfo& device) { return device.name == "test:1"; });
    ASSERT_TRUE(library_.BeginScannerEnumeration());
    std::vector<std::string> names;
    std::string name;
    while (library_.NextScannerName(name)) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Noname frontend-tester"}));
    EXPECT_FALSE(library_.OpenScanner("test:1"));
    EXPECT_TRUE(library_.OpenScanner("test:0"));
}

}  // namespace
}  // namespace lq::test

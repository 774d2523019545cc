#include "ScannerLibrary.h"
#include "ScannerTestSupport.h"

namespace lq::test {
namespace {

using AcquireTest = ScannerTest;

TEST_F(AcquireTest, PixelTypesGiveOneEightAndTwentyFourBitPages)
{
    ScannerLibrary library;
    ASSERT_TRUE(library.OpenScanner("test:0"));
    const std::pair<int, int> cases[] = {{2, 24}, {1, 8}, {0, 1}, {2, 24}};
    for (const auto& [pixelType, depth] : cases) {
        SCOPED_TRACE(pixelType);
        library.SetPixelType(pixelType);
        EXPECT_FALSE(library.HasLibraryError()) << library.LibraryErrorText();
        ImageHandle image = library.AcquireImage();
        ASSERT_TRUE(image) << library.LibraryErrorText();
        EXPECT_EQ(ScannerLibrary::ImageDepth(*image), depth);
        EXPECT_EQ(ScannerLibrary::ImageWidth(*image), 826);
        EXPECT_EQ(ScannerLibrary::ImageHeight(*image), 1169);
        EXPECT_EQ(ScannerLibrary::ImageXResolution(*image), 100);
        library.FreeImage(image);
        EXPECT_FALSE(image);
    }
    library.SetPixelType(3);
    EXPECT_TRUE(library.HasLibraryError());
    ImageHandle image = library.AcquireImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(ScannerLibrary::ImageDepth(*image), 24);
}

TEST_F(AcquireTest, SavedGrayAndColourPagesReadBackWithTheirSizeAndResolution)
{
    ScannerLibrary library;
    ASSERT_TRUE(library.OpenScanner("test:0"));
    library.SetResolution(75);
    for (int pixelType : {1, 2}) {
        library.SetPixelType(pixelType);
        ImageHandle image = library.AcquireImage();
        ASSERT_TRUE(image);
        const std::string mode = pixelType == 1 ? "L" : "RGB";
        for (const char* extension : {"bmp", "png", "jpg", "tif"}) {
            SCOPED_TRACE(extension);
            const std::string path = Path(std::string("page.") + extension);
            ASSERT_TRUE(library.SaveImage(*image, path)) << library.LibraryErrorText();
            EXPECT_EQ(ImageFacts(path), "620 876 " + mode + " 75 75");
        }
    }
}

TEST_F(AcquireTest, AcquireWithoutAnOpenScannerGivesNoImage)
{
    ScannerLibrary library;
    EXPECT_FALSE(library.AcquireImage());
    EXPECT_TRUE(library.HasLibraryError());
    EXPECT_EQ(library.AcquireToFile(Path("page.png")), 1);
}

}  // namespace
}  // namespace lq::test

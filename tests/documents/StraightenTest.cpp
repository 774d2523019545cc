// Straightening pages fed askew, measured on the rule in the page's margin.
#include <cmath>

#include <leptonica/allheaders.h>

#include "server/documents/PageStraightener.h"
#include "server/imagefiles/ScannerImage.h"
#include "tests/documents/DocumentTestSupport.h"

namespace lq::test {
namespace {

// Resolution the rendered pages are loaded at; the straightened page must report it unchanged.
constexpr int kDpi = 300;

class StraightenTest : public ScannerTest {
protected:
    // Writes a page as PNM for the measures.
    std::string Save(const ScannerImage& page, const std::string& name)
    {
        // PNM path inside the fixture's folder.
        const std::string path = Path(name);
        Pix* pix = page.pix();
        // A 24-bit page is converted to Leptonica's 32-bit RGB layout before writing. Other depths
        // are written straight from the page's own Pix, and PixPtr then holds nothing.
        PixPtr full(page.Depth() == 24 ? pixConvert24To32(pix) : nullptr);
        EXPECT_EQ(pixWrite(path.c_str(), full ? full.get() : pix, IFF_PNM), 0);
        return path;
    }

    // Runs the page script's "dark" measure and reads two numbers: the dark pixel count and, as
    // the tests use it, the dark pixels on the image's edge. Both stay -1 if the output does not
    // parse.
    std::pair<long, long> Dark(const std::string& image)
    {
        const CommandResult result =
            RunCommand("/usr/bin/python3 " + ShellQuote(LQ_TEXT_PAGE_SCRIPT) + " dark " + ShellQuote(image));
        long count = -1;
        long border = -1;
        std::sscanf(result.output.c_str(), "%ld %ld", &count, &border);
        return {count, border};
    }
};

TEST_F(StraightenTest, APageFedAskewComesBackStraightAtItsSize)
{
    struct Case {
        const char* mode;
        const char* extension;
        double angle;
    };
    // Gray, colour and 1-bit pages, both directions of tilt and a smaller angle. Each goes through
    // its own PNM flavour.
    for (const Case& c : {Case{"L", "pgm", 3}, Case{"RGB", "ppm", -3}, Case{"1", "pbm", 3}, Case{"L", "pgm", -1.5}}) {
        SCOPED_TRACE(std::string(c.mode) + " at " + std::to_string(c.angle) + " degrees");
        const std::string input = RenderPage(
            Path(std::string("askew.") + c.extension),
            "--size 105x148 --lines 10 --rule --mode " + std::string(c.mode) + " --angle " + std::to_string(c.angle));
        const ImageHandle page = LoadPage(input, kDpi);
        ASSERT_TRUE(page);
        Straightening found;
        std::string failure;
        // Straighten returns an empty handle when it leaves the page alone. found reports whether
        // it turned and by how much.
        const ImageHandle straight = PageStraightener::Straighten(*page, found, failure);
        ASSERT_TRUE(straight) << failure;
        EXPECT_TRUE(found.turned);
        // The detected tilt must be within 0.3 degrees of the angle the page was rendered at.
        EXPECT_NEAR(found.degrees, c.angle, 0.3);
        EXPECT_EQ(straight->Width(), page->Width());
        EXPECT_EQ(straight->Height(), page->Height());
        EXPECT_EQ(straight->Depth(), page->Depth());
        EXPECT_EQ(straight->XResolution(), kDpi);
        // RuleAngle measures the margin rule on the saved result, checking the output is level and
        // not merely that an angle was reported.
        EXPECT_LT(std::fabs(RuleAngle(Save(*straight, "straight.pnm"))), 0.3);
    }
}

TEST_F(StraightenTest, ContentNearTheEdgesMakesThePageGrowRatherThanBeCut)
{
    const std::string input = RenderPage(Path("framed.pgm"), "--size 148x210 --lines 8 --frame 2 --angle 3");
    // Precondition: the rendered frame touches the border, so straightening in place would cut it.
    const auto [before, onEdge] = Dark(input);
    ASSERT_GT(onEdge, 0) << "the frame should reach the scan's edges";
    const ImageHandle page = LoadPage(input, kDpi);
    Straightening found;
    std::string failure;
    const ImageHandle straight = PageStraightener::Straighten(*page, found, failure);
    ASSERT_TRUE(straight) << failure;
    EXPECT_GT(found.grownWidth, 0);
    EXPECT_GT(found.grownHeight, 0);
    // The page grows by exactly the amounts reported in found, never shrinks back to the input
    // size.
    EXPECT_EQ(straight->Width(), page->Width() + found.grownWidth);
    EXPECT_EQ(straight->Height(), page->Height() + found.grownHeight);
    const auto [after, onEdgeAfter] = Dark(Save(*straight, "straight.pnm"));
    // After growing, no dark pixel lies on the edge. The dark count stays within 3% of the
    // input's, so content was turned, not clipped.
    EXPECT_EQ(onEdgeAfter, 0);
    EXPECT_NEAR(static_cast<double>(after), static_cast<double>(before), before * 0.03);
}

TEST_F(StraightenTest, AStraightOrEmptyPageStaysAsItIs)
{
    // A level page, a blank page with a 0.05 degree tilt, and a third render option set.
    for (const char* options :
         {"--size 148x210 --lines 10", "--size 148x210 --lines 0 --seed 2 --angle 0.05", "--size 148x210 --lines -1"}) {
        SCOPED_TRACE(options);
        const ImageHandle page = LoadPage(RenderPage(Path("page.pgm"), options), kDpi);
        Straightening found;
        std::string failure;
        // Leaving a page as it is shows as an empty handle with an empty failure, which tells it
        // apart from an error.
        EXPECT_FALSE(PageStraightener::Straighten(*page, found, failure));
        EXPECT_FALSE(found.turned);
        EXPECT_EQ(failure, "");
    }
}

}  // namespace
}  // namespace lq::test

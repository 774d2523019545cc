// The page pipeline: pages in scan order through straightening and text
// recognition on workers, out in order into one PDF and one text file.
#include <algorithm>
#include <cmath>
#include <limits>
#include <regex>

#include "server/documents/PagePipeline.h"
#include "server/documents/TextFile.h"
#include "server/imagefiles/EncoderSettings.h"
#include "server/imagefiles/FileFolder.h"
#include "server/imagefiles/MultipageFile.h"
#include "server/imagefiles/ScannerImage.h"
#include "server/imagefiles/TraceWriter.h"
#include "tests/documents/DocumentTestSupport.h"

namespace lq::test {
namespace {

constexpr int kDpi = 300;

class PipelineTest : public ScannerTest {
protected:
    // Runs pages through a pipeline into one PDF (and a text file when
    // recognising); returns the pages as delivered.
    std::vector<ProcessedPage> Run(const DocumentSteps& steps, const std::vector<std::string>& files,
                                   const std::string& pdfName, PagePipeline::Limits limits = {})
    {
        TraceWriter trace;
        EncoderSettings settings;
        // The PDF and the text file are both begun before the pipeline exists, because the
        // delivery callback appends to them while pages are still being added.
        MultipageFile pdf(settings, folder_, trace);
        TextFile text;
        std::string failure;
        EXPECT_TRUE(pdf.Begin(Path(pdfName), failure)) << failure;
        EXPECT_TRUE(text.Begin(folder_, Path(pdfName + ".txt"), failure)) << failure;
        std::vector<ProcessedPage> delivered;
        {
            // The callback gets each page in scan order. A page whose recognition failed still
            // goes into the PDF, but with no text layer. The page is moved into delivered only
            // after pdf and text have used it.
            PagePipeline pipeline(steps, limits, [&](ProcessedPage& page) {
                EXPECT_TRUE(pdf.Append(*page.image, failure, page.recognised ? &page.text : nullptr)) << failure;
                if (steps.Recognizes()) {
                    EXPECT_TRUE(text.AddPage(page.text, failure)) << failure;
                }
                delivered.push_back(std::move(page));
            });
            // Pages are numbered from 1 in the order Add is called, so a page's number is its
            // position in files plus one.
            for (const std::string& file : files) pipeline.Add(LoadPage(file, kDpi));
            // Finish waits for the added pages. The inner scope then destroys the pipeline before
            // End is called on either file.
            pipeline.Finish();
        }
        EXPECT_TRUE(pdf.End(failure)) << failure;
        EXPECT_TRUE(text.End(failure)) << failure;
        EXPECT_TRUE(CleanPdf(Path(pdfName)));
        return delivered;
    }

    FileFolder folder_;
};

TEST_F(PipelineTest, AColourPageFedAskewIsStraightenedThenRead)
{
    const std::string truth = Path("truth.txt");
    const std::string input =
        RenderPage(Path("askew.ppm"), "--size 148x210 --lines 12 --rule --mode RGB --angle 3", truth);
    // Straighten with eng recognition; an empty language string, as in later tests, means no page
    // is read.
    const std::vector<ProcessedPage> pages = Run(DocumentSteps{true, "eng"}, {input}, "askew.pdf");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].straightening.turned);
    EXPECT_TRUE(pages[0].recognised) << pages[0].failure;
    const WordCount found = WordsFound(truth, PdfToText(Path("askew.pdf")));
    EXPECT_GE(found.Share(), 0.95) << found.found << "/" << found.total << " " << found.missing;
    // The rule, measured on the image inside the PDF.
    ASSERT_EQ(RunCommand("pdfimages -png " + ShellQuote(Path("askew.pdf")) + " " + ShellQuote(Path("image"))).exitCode,
              0);
    // pdfimages names the first image it extracts image-000.png after the given prefix. A rule
    // angle under 0.3 degrees shows that the 3 degree skew was removed before the image went into
    // the PDF.
    EXPECT_LT(std::fabs(RuleAngle(Path("image-000.png"))), 0.3);
}

TEST_F(PipelineTest, FeederPagesBecomeOneSearchablePdfAndOneTextFile)
{
    std::vector<std::string> files;
    std::vector<std::string> truths;
    // One page at each depth LoadPage accepts: gray, 1-bit turned by -2 degrees, and colour with
    // German words. The file extension above is picked to match each mode: pgm, pbm, ppm.
    const char* kinds[] = {"--mode L", "--mode 1 --angle -2", "--mode RGB --lang deu"};
    for (int i = 0; i < 3; ++i) {
        truths.push_back(Path("truth" + std::to_string(i + 1) + ".txt"));
        files.push_back(RenderPage(
            Path("page" + std::to_string(i + 1) +
                 (i == 1   ? ".pbm"
                  : i == 2 ? ".ppm"
                           : ".pgm")),
            std::string("--size 148x105 --lines 5 --seed ") + std::to_string(i + 7) + " " + kinds[i], truths.back()));
    }
    // Straightening is off, so the -2 degree page is read as it lies. The two languages let one
    // setup read both the German page and the English ones.
    const std::vector<ProcessedPage> pages = Run(DocumentSteps{false, "deu+eng"}, files, "feeder.pdf");
    ASSERT_EQ(pages.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        EXPECT_EQ(pages[i].number, i + 1);
        EXPECT_TRUE(pages[i].recognised) << pages[i].failure;
        const WordCount found = WordsFound(truths[i], PdfToText(Path("feeder.pdf"), i + 1));
        EXPECT_GE(found.Share(), 0.95) << found.found << "/" << found.total << " " << found.missing;
    }
    const std::string text = ReadFile(Path("feeder.pdf.txt"));
    // Three pages in the text file give two form feeds, one between each pair of pages.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 2) << text;
    EXPECT_TRUE(
        std::regex_search(RunCommand("pdfinfo " + ShellQuote(Path("feeder.pdf"))).output, std::regex("Pages: +3\n")));
}

TEST_F(PipelineTest, WithoutRecognitionAPdfHasNoTextLayer)
{
    const std::string input = RenderPage(Path("askew.pgm"), "--size 148x105 --lines 5 --angle 2");
    // The same askew file twice, straightened but with no languages, so the second page turns yet
    // carries no text.
    const std::vector<ProcessedPage> pages = Run(DocumentSteps{true, ""}, {input, input}, "plain.pdf");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(pages[1].straightening.turned);
    EXPECT_FALSE(pages[1].recognised);
    const std::string fonts = RunCommand("pdffonts " + ShellQuote(Path("plain.pdf"))).output;
    // The text layer's font must not be in pdffonts' list, and pdftotext must find nothing but
    // form feeds, newlines and spaces.
    EXPECT_EQ(fonts.find("LanternquillText"), std::string::npos) << fonts;
    EXPECT_EQ(ReadFile(PdfToText(Path("plain.pdf"))).find_first_not_of("\f\n "), std::string::npos);
}

TEST_F(PipelineTest, PagesComeOutInScanOrderWhileFewAreHeld)
{
    const std::string askew = RenderPage(Path("askew.pgm"), "--size 105x148 --lines 6 --angle 3");
    const std::string straight = RenderPage(Path("straight.pgm"), "--size 105x148 --lines 2");
    std::vector<int> order;
    int added = 0;
    {
        // With these limits, the number of pages added but not yet delivered is checked after
        // every Add and must never pass 3, so Add has to wait while that many are in flight.
        PagePipeline pipeline(DocumentSteps{true, ""}, {2, 3}, [&](ProcessedPage& page) {
            order.push_back(page.number);
            EXPECT_TRUE(page.image);
        });
        for (int i = 0; i < 9; ++i) {
            // Askew and straight pages are mixed, so pages need different work, yet delivery must
            // still follow the order of Add.
            pipeline.Add(LoadPage(i % 3 == 0 ? askew : straight, kDpi));
            ++added;
            EXPECT_LE(added - static_cast<int>(order.size()), 3);
        }
        pipeline.Finish();
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // With no steps a page passes as it came, unread.
    ScannerImage* given = nullptr;
    ScannerImage* got = nullptr;
    // With empty steps the callback must run within Add itself, since no Finish is called. It must
    // get the very ScannerImage that was added, compared by address.
    PagePipeline passing(DocumentSteps{}, {}, [&](ProcessedPage& page) { got = page.image.get(); });
    ImageHandle page = LoadPage(straight, kDpi);
    given = page.get();
    passing.Add(std::move(page));
    EXPECT_EQ(got, given);
}

TEST_F(PipelineTest, DroppingAPipelineStopsItsWork)
{
    const std::string input = RenderPage(Path("page.pgm"), "--size 148x210 --lines 20");
    int delivered = 0;
    {
        // Three pages are added and the pipeline is then dropped without Finish. Its destructor
        // must stop the work so that no page reaches the callback.
        PagePipeline pipeline(DocumentSteps{true, "eng"}, {1, 3}, [&](ProcessedPage&) { ++delivered; });
        for (int i = 0; i < 3; ++i) pipeline.Add(LoadPage(input, kDpi));
    }
    EXPECT_EQ(delivered, 0);
}

}  // namespace
}  // namespace lq::test

// Text recognition with Tesseract on pages the tests render: the languages,
// the engine's threads, and words read back from the PDFs it makes. Few and
// small pages: each costs a second or so of recognition.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>

#include "server/device/FrameReader.h"
#include "server/device/SaneDevice.h"
#include "server/device/SaneRuntime.h"
#include "server/documents/OcrLanguages.h"
#include "server/documents/PagePipeline.h"
#include "server/documents/TextFile.h"
#include "server/documents/TextRecognizer.h"
#include "server/imagefiles/EncoderSettings.h"
#include "server/imagefiles/FileFolder.h"
#include "server/imagefiles/MultipageFile.h"
#include "server/imagefiles/PageText.h"
#include "server/imagefiles/PdfWriter.h"
#include "server/imagefiles/ScannerImage.h"
#include "server/imagefiles/TraceWriter.h"
#include "tests/documents/DocumentTestSupport.h"

namespace lq::test {
namespace {

constexpr int kDpi = 300;

// Counts the entries in /proc/self/task, one per thread of this process on Linux, so a test can
// compare thread counts before and after a call.
int Threads()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        // The entry itself is unused; the cast only silences the unused-variable warning.
        static_cast<void>(entry);
        ++count;
    }
    return count;
}

class RecognitionTest : public ScannerTest {
protected:
    // Writes one page, with the given text layer or none, to a single-page PDF. It passes 75 and
    // no size limit to AddPage. The && stops at the first step that fails, and failure carries
    // that step's message.
    std::string WritePdf(const ScannerImage& page, const PageText* text, const std::string& name)
    {
        const std::string path = Path(name);
        PdfWriter pdf;
        std::string failure;
        EXPECT_TRUE(pdf.Begin(folder_, path, failure) &&
                    pdf.AddPage(page, 75, std::numeric_limits<std::uint64_t>::max(), failure, text) && pdf.End(failure))
            << failure;
        return path;
    }

    FileFolder folder_;
};

TEST_F(RecognitionTest, TheInstalledLanguagesAreListedAndAMissingOneIsAClearError)
{
    // All five languages must be listed, and osd must not be, even though its data file is
    // installed.
    const std::vector<std::string> installed = OcrLanguages::Installed();
    for (const char* language : {"deu", "eng", "ita", "rus", "spa"})
        EXPECT_NE(std::find(installed.begin(), installed.end(), language), installed.end()) << language;
    EXPECT_EQ(std::find(installed.begin(), installed.end(), "osd"), installed.end());
    std::string offered;
    // offered joins the installed names with ", ", the form every failure message below quotes.
    for (const std::string& name : installed) offered += (offered.empty() ? "" : ", ") + name;

    struct Case {
        std::string languages;
        std::string failure;  // empty: accepted
    };
    // Every string that is not names joined by + gets this one message: empty, a trailing +, a
    // path, a space or a newline.
    const std::string malformed =
        "The text recognition languages are not written as Tesseract names them (eng, "
        "deu+eng; installed: " +
        offered + ")";
    for (const Case& c :
         {Case{"eng", ""}, Case{"deu+eng", ""}, Case{"rus+eng+spa+ita+deu", ""},
          Case{"fra", "Text recognition has no language fra (installed: " + offered + ")"},
          Case{"deu+fra+xyz", "Text recognition has no languages fra, xyz (installed: " + offered + ")"},
          Case{"", malformed}, Case{"eng+", malformed}, Case{"../eng", malformed}, Case{"eng rus", malformed},
          Case{"eng\n", malformed},
          // Orientation and script detection: its file is there, but it reads no text.
          Case{"osd", "Text recognition has no language osd (installed: " + offered + ")"}}) {
        SCOPED_TRACE("languages \"" + c.languages + "\"");
        std::string failure;
        // Check returns true only where no failure is expected, and then leaves failure empty.
        EXPECT_EQ(OcrLanguages::Check(c.languages, failure), c.failure.empty());
        EXPECT_EQ(failure, c.failure);
        // A job without languages recognises nothing, and may run.
        failure.clear();
        const bool none = c.languages.empty();
        // PagePipeline::Check differs from OcrLanguages::Check only on the empty string. No
        // languages means no recognition, which the pipeline accepts while the language check
        // calls it malformed.
        EXPECT_EQ(PagePipeline::Check(DocumentSteps{false, c.languages}, failure), none || c.failure.empty());
        EXPECT_EQ(failure, none ? "" : c.failure);
    }
    // The engine refuses such a language before it loads anything.
    TextRecognizer engine;
    std::string failure;
    EXPECT_FALSE(engine.Start("fra", failure));
    EXPECT_EQ(failure, "Text recognition has no language fra (installed: " + offered + ")");

    // Tesseract's own variable names the folder.
    const std::string folder = Path("tessdata");
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(OcrLanguages::DataFolder() + "/eng.traineddata", folder + "/eng.traineddata");
    std::ofstream(folder + "/notes.txt") << "not a language\n";
    // With TESSDATA_PREFIX set, only that folder is searched: the linked eng data file counts as a
    // language, and the plain text file does not.
    setenv("TESSDATA_PREFIX", folder.c_str(), 1);
    EXPECT_EQ(OcrLanguages::Installed(), std::vector<std::string>{"eng"});
    EXPECT_FALSE(OcrLanguages::Check("deu", failure));
    EXPECT_EQ(failure, "Text recognition has no language deu (installed: eng)");
    std::filesystem::remove(folder + "/eng.traineddata");
    EXPECT_FALSE(OcrLanguages::Check("eng", failure));
    // With the last data file gone, the message says none is installed instead of listing names.
    EXPECT_EQ(failure, "Text recognition has no language eng (none is installed)");
    // Unset so the tests that follow see the default data folder again.
    unsetenv("TESSDATA_PREFIX");
}

TEST_F(RecognitionTest, AScannedPageBecomesASearchablePdfAndText)
{
    // Through SANE's pnm backend, as a scanner would hand the page over: the
    // page is still coming when it reaches the pipeline.
    const std::string truth = Path("truth.txt");
    const std::string file = RenderPage(Path("page.pgm"), "--size 148x210 --lines 12", truth);
    ASSERT_TRUE(SaneRuntime::Ready());
    DeviceStatus status = DeviceStatus::Good;
    // pnm:0 is SANE's test backend, which reads the PNM file named by its filename option. On a
    // failed open, status says why.
    std::unique_ptr<SaneDevice> device = SaneDevice::Open("pnm:0", status);
    ASSERT_TRUE(device) << static_cast<int>(status);
    auto filename = device->Find("filename");
    ASSERT_TRUE(filename);
    ASSERT_EQ(filename->SetText(file), DeviceStatus::Good);
    ASSERT_EQ(device->Start(), DeviceStatus::Good);
    TraceWriter trace;
    FrameReader reader(*device, trace);
    // Reads the page at 300 dpi with no size limit. On success pix holds the image, and on failure
    // it is empty and failure explains.
    PageResult scanned = reader.ReadPage(kDpi, std::numeric_limits<std::uint64_t>::max());
    ASSERT_TRUE(scanned.pix) << scanned.failure;

    EncoderSettings settings;
    MultipageFile pdf(settings, folder_, trace);
    TextFile text;
    std::string failure;
    ASSERT_TRUE(pdf.Begin(Path("scan.pdf"), failure)) << failure;
    ASSERT_TRUE(text.Begin(folder_, Path("scan.txt"), failure)) << failure;
    int delivered = 0;
    {
        PagePipeline pipeline(DocumentSteps{false, "eng"}, {}, [&](ProcessedPage& page) {
            ++delivered;
            EXPECT_TRUE(page.recognised) << page.failure;
            // 148 mm at 300 dpi is 148 / 25.4 * 300, about 1748 pixels, so the recognised text
            // keeps the scanned page's width.
            EXPECT_EQ(page.text.width, 1748);
            EXPECT_TRUE(pdf.Append(*page.image, failure, &page.text)) << failure;
            EXPECT_TRUE(text.AddPage(page.text, failure)) << failure;
        });
        // The page is built from the scanned pieces and added. The device is released before
        // Finish, so recognition must not depend on the device still being open.
        pipeline.Add(ImageHandle(new ScannerImage(std::move(scanned.pix), std::move(scanned.rest))));
        device.reset();  // the page was read whole on this thread
        pipeline.Finish();
    }
    EXPECT_EQ(delivered, 1);
    ASSERT_TRUE(pdf.End(failure)) << failure;
    ASSERT_TRUE(text.End(failure)) << failure;
    EXPECT_TRUE(CleanPdf(Path("scan.pdf")));
    const WordCount inPdf = WordsFound(truth, PdfToText(Path("scan.pdf")));
    EXPECT_GE(inPdf.Share(), 0.95) << inPdf.found << "/" << inPdf.total << " " << inPdf.missing;
    const WordCount inText = WordsFound(truth, Path("scan.txt"));
    EXPECT_GE(inText.Share(), 0.95) << inText.found << "/" << inText.total << " " << inText.missing;
    // The page itself is the one scanned, a gray JPEG at its size.
    const std::string images = RunCommand("pdfimages -list " + ShellQuote(Path("scan.pdf"))).output;
    // pdfimages -list columns here are width, height, colour space, components, bits per component
    // and encoding. 2480 is 210 mm at 300 dpi.
    EXPECT_TRUE(std::regex_search(images, std::regex("1748 +2480 +gray +1 +8 +jpeg"))) << images;
}

TEST_F(RecognitionTest, ARussianPageInBlackAndWhiteComesOutInCyrillic)
{
    const std::string truth = Path("truth.txt");
    const ImageHandle page =
        LoadPage(RenderPage(Path("page.pbm"), "--size 148x105 --lines 6 --lang rus --mode 1", truth), kDpi);
    ASSERT_TRUE(page);
    TextRecognizer engine;
    std::string failure;
    ASSERT_TRUE(engine.Start("rus", failure)) << failure;
    // Counted after Start and before Recognize, so only threads that Recognize leaves behind can
    // change the count.
    const int threadsBefore = Threads();
    PageText text;
    ASSERT_TRUE(engine.Recognize(*page, text, failure)) << failure;
    // Tesseract's OpenMP teams would have left their threads behind.
    EXPECT_EQ(Threads(), threadsBefore);

    const std::string pdf = WritePdf(*page, &text, "page.pdf");
    EXPECT_TRUE(CleanPdf(pdf));
    const WordCount found = WordsFound(truth, PdfToText(pdf));
    EXPECT_GE(found.Share(), 0.95) << found.found << "/" << found.total << " " << found.missing;
    const std::string images = RunCommand("pdfimages -list " + ShellQuote(pdf)).output;
    // The 1-bit page must be stored with CCITT fax encoding, which pdfimages lists as ccitt.
    EXPECT_NE(images.find("ccitt"), std::string::npos) << images;

    engine.Cancel();
    // text still holds the page read above. So the Empty check below shows that a cancelled
    // Recognize clears it, as well as refusing with the fixed message.
    EXPECT_FALSE(engine.Recognize(*page, text, failure));
    EXPECT_EQ(failure, "Text recognition was cancelled");
    EXPECT_TRUE(text.Empty());
}

}  // namespace
}  // namespace lq::test

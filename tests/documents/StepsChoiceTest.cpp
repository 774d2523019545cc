// The document steps a request gets, decided once for every door: the
// session protocol's job extension, eSCL and the web page ask in the same
// terms and differ only in what a missing language does to them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "server/documents/ProcessedPage.h"
#include "server/imagefiles/FileFolder.h"
#include "server/output/StepsChoice.h"
#include "server/output/TextDocumentSink.h"
#include "server/settings/DocumentSettings.h"

namespace lq {
namespace {

using Output = StepsRequest::Output;
using Missing = StepsRequest::Missing;
using Text = DocumentSteps::Text;

// OutputOf accepts a short format code in either case or a media type; JPG, TIF and an empty
// string all land on Image.
TEST(StepsChoice, OutputsOfFormatCodesAndMediaTypes)
{
    const std::pair<const char*, Output> cases[] = {
        {"PDF", Output::Pdf},
        {"pdf", Output::Pdf},
        {"application/pdf", Output::Pdf},
        {"TXT", Output::PlainText},
        {"text/plain", Output::PlainText},
        {"JPG", Output::Image},
        {"image/jpeg", Output::Image},
        {"TIF", Output::Image},
        {"", Output::Image},
    };
    // Streaming the format string makes a failing row name its own input.
    for (const auto& [format, output] : cases) EXPECT_EQ(StepsRequest::OutputOf(format), output) << format;
}

TEST(StepsChoice, EachDoorsRequests)
{
    DocumentSettings installed;  // eng
    DocumentSettings missing;
    // With no languages named in a request, these settings supply "xx". The plain-text case below
    // expects that value back and a refusal. The eSCL case expects the text layer dropped instead.
    missing.ocrLanguages = "xx";
    // Fields after documents are the expected results: text and languages are compared with the
    // chosen steps. refused, leftOut and ignored stand for a non-empty refusal, a non-empty
    // textLeftOut and textIgnored.
    struct Case {
        const char* name;
        StepsRequest request;
        const DocumentSettings& documents;
        Text text;
        const char* languages;
        bool refused, leftOut, ignored;
    };
    const auto asked = [](Output output, bool straighten, bool textLayer, const char* languages, Missing m) {
        StepsRequest r;
        r.output = output;
        r.straighten = straighten;
        r.textLayer = textLayer;
        r.languages = languages;
        r.missing = m;
        return r;
    };
    // Traced cases: an image with a text layer asked gives Text::None, no languages and
    // textIgnored set. A PDF with deu+eng named keeps them even over the "xx" settings. A PDF
    // asking nothing gives Text::None without a refusal.
    const Case cases[] = {
        {"a searchable PDF in the server's languages", asked(Output::Pdf, false, true, "", Missing::Refuse), installed,
         Text::TextLayer, "eng", false, false, false},
        {"plain text is always recognised", asked(Output::PlainText, true, false, "", Missing::Refuse), installed,
         Text::PlainText, "eng", false, false, false},
        {"an image has no place for text", asked(Output::Image, true, true, "eng", Missing::Refuse), installed,
         Text::None, "", false, false, true},
        {"the job's own languages", asked(Output::Pdf, false, true, "deu+eng", Missing::Refuse), missing,
         Text::TextLayer, "deu+eng", false, false, false},
        {"a language not installed refuses the session's job", asked(Output::Pdf, false, true, "xx", Missing::Refuse),
         installed, Text::TextLayer, "xx", true, false, false},
        {"eSCL: the PDF goes without its text layer", asked(Output::Pdf, true, true, "", Missing::WithoutText), missing,
         Text::None, "", false, true, false},
        {"plain text cannot go without its text", asked(Output::PlainText, false, false, "", Missing::WithoutText),
         missing, Text::PlainText, "xx", true, false, false},
        {"nothing asked", asked(Output::Pdf, false, false, "", Missing::Refuse), missing, Text::None, "", false, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StepsChoice choice = StepsChoice::For(c.request, c.documents);
        // Straightening is independent of the text decision, so every case expects the request's
        // own flag back.
        EXPECT_EQ(choice.steps.straighten, c.request.straighten);
        EXPECT_EQ(choice.steps.text, c.text);
        EXPECT_EQ(choice.steps.languages, c.languages);
        // A refusal is reported only as a non-empty message, which is streamed so a failure shows
        // it.
        EXPECT_EQ(!choice.refusal.empty(), c.refused) << choice.refusal;
        EXPECT_EQ(!choice.textLeftOut.empty(), c.leftOut) << choice.textLeftOut;
        EXPECT_EQ(choice.textIgnored, c.ignored);
    }
}

// PageLines gives one line per thing the steps did. The caller supplies the leading word ("Page"
// or "page") as it is to be printed.
TEST(StepsChoice, WhatTheStepsDidIsOneLineEach)
{
    ProcessedPage page;
    page.number = 3;
    // A page that was neither turned nor failed yields no lines at all.
    EXPECT_TRUE(StepsChoice::PageLines(page, "Page").empty());
    page.straightening.turned = true;
    // Degrees are printed to two places: -1.254 comes out as "-1.25".
    page.straightening.degrees = -1.254;
    page.failure = "Text recognition failed: cancelled";
    const std::vector<std::string> lines = StepsChoice::PageLines(page, "page");
    // ASSERT rather than EXPECT, so the indexing below never reads past a short vector.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "page 3 straightened by -1.25 degrees");
    EXPECT_EQ(lines[1], "page 3: Text recognition failed: cancelled");
}

// A page without text stops a text document, with the page's own reason.
TEST(TextDocumentSink, APageWithoutTextIsRefused)
{
    // mkdtemp replaces the XXXXXX in place, so the template string itself becomes the folder's
    // path.
    std::string folderTemplate = ::testing::TempDir() + "lq-textsink-XXXXXX";
    ASSERT_NE(::mkdtemp(folderTemplate.data()), nullptr);
    const std::string folderPath = folderTemplate;
    FileFolder folder;
    std::string failure;
    // Begin returns an empty pointer and fills failure when the file cannot be started.
    auto sink = TextDocumentSink::Begin(folder, folderPath + "/doc.txt", failure);
    ASSERT_TRUE(sink) << failure;
    ProcessedPage page;
    // A page with neither text nor a failure of its own is refused with the generic reason.
    EXPECT_FALSE(sink->Add(page, failure));
    EXPECT_EQ(failure, "no text was recognised");
    page.failure = "Text recognition failed: the page failed";
    EXPECT_FALSE(sink->Add(page, failure));
    // When the page carries a failure, that exact message is handed back instead.
    EXPECT_EQ(failure, page.failure);
    // End still succeeds after refused pages, and the file it leaves holds nothing.
    EXPECT_TRUE(sink->End(failure));
    EXPECT_EQ(folder.Size(folderPath + "/doc.txt"), 0);
    // The file goes first because rmdir only removes an empty folder.
    folder.Remove(folderPath + "/doc.txt");
    ::rmdir(folderPath.c_str());
}

}  // namespace
}  // namespace lq

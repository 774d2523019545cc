#pragma once

#include <string>
#include <vector>

#include "server/documents/DocumentSteps.h"

namespace lq {

struct DocumentSettings;
struct ProcessedPage;

// What a request asks of the document steps, in the same terms from every
// door: the session protocol's job extension, eSCL, the web page.
struct StepsRequest {
    // What the job writes.
    enum class Output { Image, Pdf, PlainText };
    // What a text layer whose languages are not installed does to the job.
    enum class Missing {
        Refuse,       // the job is refused, with the reason
        WithoutText,  // the PDF is written without its text layer
    };

    Output output = Output::Image;
    bool straighten = false;
    // Recognised text over a PDF's pages (other images have no place for
    // it; plain text is always recognised).
    bool textLayer = false;
    // Tesseract's form; empty: the server's own ([Documents] OcrLanguages).
    std::string languages;
    Missing missing = Missing::Refuse;

    // The output of a format code ("PDF", "txt", "JPG") or of a MIME type.
    static Output OutputOf(const std::string& format);
};

// The document steps decided for a request, once for every door.
struct StepsChoice {
    DocumentSteps steps;
    // Not empty: the job cannot run, and this is why.
    std::string refusal;
    // Not empty: the text layer was left out, and this is why.
    std::string textLeftOut;
    // A text layer asked of a file that has no place for it.
    bool textIgnored = false;

    static StepsChoice For(const StepsRequest& request, const DocumentSettings& documents);

    // What the steps did to a page, one log line each, the first word being
    // `page` ("Page 2 straightened by 1.25 degrees", "page 2: why").
    static std::vector<std::string> PageLines(const ProcessedPage& page, const std::string& word);
};

}  // namespace lq

/*
 * Turns a request into document steps once for every door. The output decides whether text is
 * recognised, the languages are checked, and the result carries the steps along with a refusal, or
 * a note that the text was left out or ignored. PageLines turns what the steps did to one finished
 * page into log lines.
 */
#include "server/output/StepsChoice.h"

#include <cctype>
#include <cstdio>

#include "server/documents/OcrLanguages.h"
#include "server/documents/ProcessedPage.h"
#include "server/settings/DocumentSettings.h"

namespace lq {

StepsRequest::Output StepsRequest::OutputOf(const std::string& format)
{
    std::string upper;
    // The format is compared upper-cased, so "pdf", "Pdf" and "application/pdf" all give Pdf. Any
    // other format, an empty one included, gives Image.
    for (char c : format) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (upper == "PDF" || upper == "APPLICATION/PDF") return Output::Pdf;
    if (upper == "TXT" || upper == "TEXT/PLAIN") return Output::PlainText;
    return Output::Image;
}

StepsChoice StepsChoice::For(const StepsRequest& request, const DocumentSettings& documents)
{
    StepsChoice choice;
    DocumentSteps& steps = choice.steps;
    steps.straighten = request.straighten;
    // Plain text always recognises text, while a text layer is kept only for a PDF. A text layer
    // asked of "JPG" sets textIgnored and adds no text step.
    if (request.output == StepsRequest::Output::PlainText)
        steps.text = DocumentSteps::Text::PlainText;
    else if (request.textLayer && request.output == StepsRequest::Output::Pdf)
        steps.text = DocumentSteps::Text::TextLayer;
    else
        choice.textIgnored = request.textLayer;
    // Without a text step no languages are checked, and the steps' languages are left unset.
    if (steps.text == DocumentSteps::Text::None) return choice;

    const std::string languages = request.languages.empty() ? documents.ocrLanguages : request.languages;
    if (std::string failure; !OcrLanguages::Check(languages, failure)) {
        // A PDF without its text layer is still the PDF asked for.
        if (request.missing == StepsRequest::Missing::WithoutText && steps.text == DocumentSteps::Text::TextLayer) {
            steps.text = DocumentSteps::Text::None;
            choice.textLeftOut = failure;
            return choice;
        }
        // Every other failed check refuses the job, including plain text with WithoutText. The
        // languages are still set on the steps.
        choice.refusal = failure;
    }
    steps.languages = languages;
    return choice;
}

std::vector<std::string> StepsChoice::PageLines(const ProcessedPage& page, const std::string& word)
{
    std::vector<std::string> lines;
    const std::string number = word + " " + std::to_string(page.number);
    if (page.straightening.turned) {
        char degrees[32];
        // %.2f rounds to two places, so a turn of 1.256 degrees prints as 1.26.
        std::snprintf(degrees, sizeof degrees, "%.2f", page.straightening.degrees);
        lines.push_back(number + " straightened by " + degrees + " degrees");
    }
    if (!page.failure.empty()) lines.push_back(number + ": " + page.failure);
    return lines;
}

}  // namespace lq

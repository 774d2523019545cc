/*
 * Builds one text document from pages: Begin opens the file, Add appends the text of each
 * recognised page, and End finishes the file.
 */
#include "server/output/TextDocumentSink.h"

#include "server/documents/ProcessedPage.h"

namespace lq {

std::unique_ptr<TextDocumentSink> TextDocumentSink::Begin(const FileFolder& folder, const std::string& name,
                                                          std::string& failure)
{
    auto sink = std::make_unique<TextDocumentSink>();
    if (!sink->file_.Begin(folder, name, failure)) return nullptr;
    return sink;
}

bool TextDocumentSink::Add(ProcessedPage& page, std::string& failure)
{
    // The image is dropped before the check, so even a refused page gives up its image.
    page.image.reset();
    if (!page.recognised) {
        // A page without a reason of its own still gets one, so the caller always has text to
        // show.
        failure = page.failure.empty() ? "no text was recognised" : page.failure;
        return false;
    }
    return file_.AddPage(page.text, failure);
}

bool TextDocumentSink::End(std::string& failure)
{
    return file_.End(failure);
}

}  // namespace lq

/*
 * Chooses the sink for a job's single document from its text step: a text document, or the
 * library's multipage writer.
 */
#include "server/output/DocumentSink.h"

#include "server/imagefiles/FileFolder.h"
#include "server/output/MultipageSink.h"
#include "server/output/TextDocumentSink.h"
#include "server/scanner/ScannerLibrary.h"

namespace lq {

std::unique_ptr<PageSink> DocumentSink::Open(ScannerLibrary& library, const FileFolder& folder, const std::string& name,
                                             const DocumentSteps& steps, std::string& failure)
{
    if (steps.text == DocumentSteps::Text::PlainText) return TextDocumentSink::Begin(folder, name, failure);
    // The library writes multipage files into the folder it was last given, so the folder is set
    // before the file is begun.
    library.SetFileFolder(folder.Descriptor());
    return MultipageSink::Begin(library, name, failure);
}

}  // namespace lq

#include "DocumentSink.h"

#include "FileFolder.h"
#include "MultipageSink.h"
#include "ScannerLibrary.h"
#include "TextDocumentSink.h"

namespace lq {

std::unique_ptr<PageSink> DocumentSink::Open(ScannerLibrary& library, const FileFolder& folder, const std::string& name,
                                             const DocumentSteps& steps, std::string& failure)
{
    if (steps.text == DocumentSteps::Text::PlainText) return TextDocumentSink::Begin(folder, name, failure);
    library.SetFileFolder(folder.Descriptor());
    return MultipageSink::Begin(library, name, failure);
}

}  // namespace lq

/*
 * Writes every page under the same name, each one replacing the last: text pages through a fresh
 * TextFile, image pages through the library's SaveImage. The page's image is freed in every case.
 */
#include "server/output/PageFileSink.h"

#include "server/documents/ProcessedPage.h"
#include "server/documents/TextFile.h"
#include "server/imagefiles/FileFolder.h"
#include "server/scanner/ScannerLibrary.h"

namespace lq {

PageFileSink::PageFileSink(ScannerLibrary& library, const FileFolder& folder, std::string name, bool text)
    : library_(library), folder_(folder), name_(std::move(name)), text_(text)
{
}

bool PageFileSink::Add(ProcessedPage& page, std::string& failure)
{
    bool saved = true;
    if (!name_.empty() && text_) {
        TextFile file;
        if (!page.recognised) {
            failure = page.failure.empty() ? "no text was recognised" : page.failure;
            saved = false;
        } else {
            saved = file.Begin(folder_, name_, failure) && file.AddPage(page.text, failure) && file.End(failure);
        }
        // Any failure removes the name, so neither a half-written text file nor the previous
        // page's file remains under it.
        if (!saved) folder_.Remove(name_);
    } else if (!name_.empty()) {
        saved = library_.SaveImage(*page.image, name_, page.recognised ? &page.text : nullptr);
        if (!saved) failure = library_.LibraryErrorText();
    }
    library_.FreeImage(page.image);
    return saved;
}

}  // namespace lq

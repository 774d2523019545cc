/*
 * Wraps the library's multipage file calls. Begin starts the file, Add appends each page and frees
 * its image, End closes the file, and the destructor closes a file that End was never called for.
 */
#include "server/output/MultipageSink.h"

#include "server/documents/ProcessedPage.h"
#include "server/imagefiles/ScannerImage.h"
#include "server/scanner/ScannerLibrary.h"

namespace lq {

std::unique_ptr<MultipageSink> MultipageSink::Begin(ScannerLibrary& library, const std::string& name,
                                                    std::string& failure)
{
    if (library.BeginMultipageFile(name)) return std::make_unique<MultipageSink>(library);
    failure = library.LibraryErrorText();
    return nullptr;
}

MultipageSink::~MultipageSink()
{
    if (open_) library_.EndMultipageFile();
}

bool MultipageSink::Add(ProcessedPage& page, std::string& failure)
{
    // Text goes along only for recognised pages. The image is freed whether or not it was
    // appended.
    const bool added = library_.AppendPage(*page.image, page.recognised ? &page.text : nullptr);
    if (!added) {
        failure = library_.LibraryErrorText();
        // A jam in the middle of the page shows in the page's reader.
        failedPageStatus_ = page.image->FailureStatus();
    }
    library_.FreeImage(page.image);
    return added;
}

bool MultipageSink::End(std::string& failure)
{
    // The flag is cleared before the call, so the destructor never ends the file a second time,
    // even when ending fails.
    open_ = false;
    if (library_.EndMultipageFile()) return true;
    failure = library_.LibraryErrorText();
    return false;
}

}  // namespace lq

/*
 * Sends each page through the byte sink. For txt only the page's text goes, formatted by
 * TextFile::PageBytes; otherwise the library encodes and streams the image. The image is freed
 * whether or not it was sent.
 */
#include "server/output/PageStreamSink.h"

#include "server/documents/ProcessedPage.h"
#include "server/documents/TextFile.h"

namespace lq {

PageStreamSink::PageStreamSink(ScannerLibrary& library, std::string extension, ScannerLibrary::ByteSink bytes)
    : library_(library), extension_(std::move(extension)), bytes_(std::move(bytes))
{
}

bool PageStreamSink::Add(ProcessedPage& page, std::string& failure)
{
    bool sent = false;
    if (extension_ == "txt") {
        if (page.recognised) {
            // Every page is formatted as page 1, whatever its place in the job.
            const std::string text = TextFile::PageBytes(page.text, 1);
            sent = bytes_(text.data(), text.size());
        } else {
            // A page without text sends nothing, and Add returns false.
            failure = page.failure.empty() ? "no text was recognised" : page.failure;
        }
    } else {
        sent = library_.StreamImage(*page.image, extension_, bytes_, page.recognised ? &page.text : nullptr);
        if (!sent) {
            failure = library_.LibraryErrorText();
            // A jam in the middle of the page shows in the feeder's state.
            failedPageStatus_ = library_.LastDeviceStatus();
        }
    }
    library_.FreeImage(page.image);
    return sent;
}

}  // namespace lq

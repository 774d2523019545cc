#include "server/session/FeederFilesMode.h"

#include "common/Wire.h"
#include "server/session/ScanSession.h"

namespace lq {

void FeederFilesMode::Pages()
{
    pages_.EachPage(session_.use(), [this](ImageHandle& image) {
        if (!arrived(image)) {
            // The pages before come first, then the page that gave none.
            pages_.FinishPages();
            if (!stopped_) {
                wire::writeInteger(stream_, 1);
                announcePage();
            }
            return false;
        }
        pages_.AddPage(std::move(image));
        return !stopped_;
    });
    pages_.FinishPages();
    wire::writeInteger(stream_, 0);
}

void FeederFilesMode::Deliver(ProcessedPage& page)
{
    wire::writeInteger(stream_, 1);
    announcePage();
    // A page that gave no file ends the run as an empty feeder does; a
    // client that left stops it: no further sheet is pulled through only to
    // be lost.
    if (!savePage(page)) {
        stopped_ = true;
        return;
    }
    sendJobFile();
    stopped_ = session_.peerGone();
}

}  // namespace lq

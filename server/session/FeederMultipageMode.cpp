#include "server/session/FeederMultipageMode.h"

#include "common/Protocol.h"
#include "common/Wire.h"
#include "server/scanner/ScannerLibrary.h"
#include "server/session/ScanSession.h"

namespace lq {

void FeederMultipageMode::Pages()
{
    if (beginDocument()) {
        log("Start multipage file");
        pages_.EachPage(session_.use(), [this](ImageHandle& image) {
            const bool got = arrived(image);
            announcePage();
            if (!got) return false;
            if (settings_.skipBlank && lib_.IsBlankPage(*image, setup_.blankMeter / 100.0)) {
                log("Image saved");
                lib_.FreeImage(image);
                return !session_.peerGone();
            }
            pages_.AddPage(std::move(image));
            return !stopped_;
        });
        pages_.FinishPages();
    }
    endDocument();
    wire::writeInteger(stream_, protocol::kEndOfPages);
}

void FeederMultipageMode::Deliver(ProcessedPage& page)
{
    // A page the file could not take (a full disk, the largest file a job
    // can send) ends the run with the pages so far.
    stopped_ = !addToDocument(page) || session_.peerGone();
}

}  // namespace lq

#include "server/session/PageByPageMode.h"

#include "common/Protocol.h"
#include "common/Wire.h"
#include "server/session/ScanSession.h"

namespace lq {

void PageByPageMode::Pages()
{
    if (beginDocument()) {
        log("Start multipage file");
        for (;;) {
            // A person at the scanner answers the page prompt.
            session_.waitFor(ScanSession::Wait::PagePrompt);
            const std::string answer = wire::readCharacters(stream_, 1);
            session_.waitFor(ScanSession::Wait::Client);
            if (answer != "y") break;
            ImageHandle image = pages_.NextPage(session_.use());
            bool added = false;
            if (arrived(image)) {
                lastAdded_ = false;
                pages_.AddPage(std::move(image));
                // With steps the page is in the document once it is taken:
                // its text is read while the next page is placed.
                added = pages_.HasSteps() || lastAdded_;
            }
            // The client waits for a line: "havepage" only when the page is
            // in the file.
            wire::writeLine(stream_, added ? protocol::kHavePage : protocol::kNoPage);
            stream_.flush();
        }
        pages_.LastPageRead(session_.use());
        pages_.FinishPages();
    }
    endDocument();
}

void PageByPageMode::Deliver(ProcessedPage& page)
{
    lastAdded_ = addToDocument(page);
}

}  // namespace lq

/*
 * Mode zero takes at most one page, ends the page series, and saves each delivered page into its
 * own file.
 */
#include "server/session/OneImageMode.h"

#include "server/session/ScanSession.h"

namespace lq {

void OneImageMode::Pages()
{
    if (ImageHandle image = pages_.NextPage(session_.use()); arrived(image)) pages_.AddPage(std::move(image));
    pages_.LastPageRead(session_.use());
    pages_.FinishPages();
}

void OneImageMode::Deliver(ProcessedPage& page)
{
    savePage(page);
}

}  // namespace lq

/*
 * Replaces a page's image by its straightened one when one comes back; a failure is recorded only
 * on a page that has none yet.
 */
#include "server/documents/StraightenStep.h"

#include "server/documents/PageStraightener.h"
#include "server/documents/ProcessedPage.h"

namespace lq {

void StraightenStep::Run(ProcessedPage& page)
{
    std::string failure;
    if (ImageHandle turned = PageStraightener::Straighten(*page.image, page.straightening, failure))
        page.image = std::move(turned);
    else if (!failure.empty() && page.failure.empty())
        page.failure = failure;
}

}  // namespace lq

/*
 * Destroys the Leptonica image a PixPtr owns when it is released.
 */
#include "server/imagefiles/PixDeleter.h"

#include <leptonica/allheaders.h>

namespace lq {

void PixDeleter::operator()(Pix* pix) const noexcept
{
    pixDestroy(&pix);
}

}  // namespace lq

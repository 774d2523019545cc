#include "server/imagefiles/ImageMemory.h"

#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

#include <leptonica/allheaders.h>

namespace lq {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

void* TakePixels(std::size_t bytes)
{
    if (bytes < kLargePage) return std::malloc(bytes);
    void* data = nullptr;
    if (posix_memalign(&data, kLargePage, bytes) != 0) return nullptr;
    // Only whole small pages are marked; whatever lies past the last whole
    // large page stays in small ones.
    static const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    madvise(data, bytes / pageSize * pageSize, MADV_HUGEPAGE);
    return data;
}

void GivePixels(void* data)
{
    std::free(data);
}

}  // namespace

void UseLargePagesForImages()
{
    setPixMemoryManager(TakePixels, GivePixels);
}

}  // namespace lq

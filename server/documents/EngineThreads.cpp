#include "server/documents/EngineThreads.h"

#include <dlfcn.h>

namespace lq {

bool EngineThreads::KeepToThisThread()
{
    // Looked up rather than linked: the runtime is whichever one Tesseract
    // was built with (libgomp on Debian), or none.
    using SetLevels = void (*)(int);
    static const auto setLevels = reinterpret_cast<SetLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    static const auto setThreads = reinterpret_cast<SetLevels>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    if (setLevels == nullptr) return false;
    setLevels(0);
    if (setThreads != nullptr) setThreads(1);
    return true;
}

}  // namespace lq

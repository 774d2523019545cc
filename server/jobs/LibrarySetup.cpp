/*
 * Each setter forwards its argument to the library given at construction. The library's mutex is
 * locked from construction by ScannerLease until this object is destroyed, so every call runs
 * under that lock.
 */
#include "server/jobs/LibrarySetup.h"

#include "server/scanner/ScannerLibrary.h"

namespace lq {

void LibrarySetup::SetApplicationName(const std::string& name)
{
    library_.SetApplicationName(name);
}

void LibrarySetup::SetTraceFile(const std::string& path)
{
    library_.SetTraceFile(path);
}

void LibrarySetup::SetTracing(bool on)
{
    library_.SetTracing(on);
}

void LibrarySetup::SetTraceSizeLimit(std::uint64_t bytes)
{
    library_.SetTraceSizeLimit(bytes);
}

void LibrarySetup::SetImageSizeLimit(std::uint64_t bytes)
{
    library_.SetImageSizeLimit(bytes);
}

void LibrarySetup::SetFileSizeLimit(std::uint64_t bytes)
{
    library_.SetFileSizeLimit(bytes);
}

// The callable is moved into the library, so the argument is left in a moved-from state.
void LibrarySetup::SetDeviceFilter(std::function<bool(const SaneDeviceInfo&)> hidden)
{
    library_.SetDeviceFilter(std::move(hidden));
}

void LibrarySetup::SetFeederObserver(std::function<void(const std::string& listedName, bool loaded)> observer)
{
    library_.SetFeederObserver(std::move(observer));
}

}  // namespace lq

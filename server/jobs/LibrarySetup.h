#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "server/device/SaneRuntime.h"

namespace lq {

class ScannerLibrary;

// The scanner library's settings for the whole process: its trace, its size
// limits, which devices it lists and who hears of feeder readings. None reaches a device, so they need no
// lease, only the library's lock, which is held while this lives.
class LibrarySetup {
public:
    LibrarySetup(const LibrarySetup&) = delete;
    LibrarySetup& operator=(const LibrarySetup&) = delete;

    void SetApplicationName(const std::string& name);
    void SetTraceFile(const std::string& path);
    void SetTracing(bool on);
    void SetTraceSizeLimit(std::uint64_t bytes);
    void SetImageSizeLimit(std::uint64_t bytes);
    void SetFileSizeLimit(std::uint64_t bytes);
    void SetDeviceFilter(std::function<bool(const SaneDeviceInfo&)> hidden);
    // Told the feeder's sensor reading whenever a device that has one closes.
    void SetFeederObserver(std::function<void(const std::string& listedName, bool loaded)> observer);

private:
    friend class ScannerLease;
    LibrarySetup(ScannerLibrary& library, std::mutex& lock) : lock_(lock), library_(library) {}

    std::lock_guard<std::mutex> lock_;
    ScannerLibrary& library_;
};

}  // namespace lq

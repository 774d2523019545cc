#pragma once

#include <mutex>

namespace lq {

class ScannerLibrary;

// The scanner library for one thread, with the scanner lease held and the
// library locked: the only way to the library. Made by a held lease
// (ScannerLease::Hold::Use); ends, unlocking the library, where it goes out
// of scope on the thread that made it.
class ScannerUse {
public:
    ScannerUse(const ScannerUse&) = delete;
    ScannerUse& operator=(const ScannerUse&) = delete;

    ScannerLibrary& Library() const { return library_; }

private:
    friend class ScannerLease;
    ScannerUse(ScannerLibrary& library, std::mutex& lock) : lock_(lock), library_(library) {}

    std::lock_guard<std::mutex> lock_;
    ScannerLibrary& library_;
};

}  // namespace lq

#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "server/jobs/LibrarySetup.h"
#include "server/jobs/ScannerUse.h"
#include "server/scanner/ScannerLibrary.h"

namespace lq {

// The scanner library of the process and the right to use it. The library
// serves one user at a time, so one session, one eSCL job or one look at the
// devices holds the lease at a time; whoever finds it taken is busy and says
// so to its peer. The library is reached only through a ScannerUse, which a
// held lease gives: a use means "lease held, library locked".
class ScannerLease {
public:
    enum class User {
        Session,  // a scan session of the session protocol
        EsclJob,  // an eSCL scan job or a scan from the web page
        Catalog,  // the server reading what its scanners offer (short)
    };

    ScannerLease() = default;
    ScannerLease(const ScannerLease&) = delete;
    ScannerLease& operator=(const ScannerLease&) = delete;

    // A held lease; released when it goes away. It may pass between
    // threads; its uses may not.
    class Hold {
    public:
        Hold() = default;
        ~Hold() { release(); }
        Hold(Hold&& other) noexcept : lease_(other.lease_) { other.lease_ = nullptr; }
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

        explicit operator bool() const { return lease_ != nullptr; }
        void release();

        // The library, locked for this thread while the use lives (waiting
        // for a start-up setting under way). Throws std::logic_error when
        // nothing is held.
        ScannerUse Use() const;

    private:
        friend class ScannerLease;
        explicit Hold(ScannerLease* lease) : lease_(lease) {}
        ScannerLease* lease_ = nullptr;
    };

    // The lease when it is free. Held by the server's own short look at the
    // devices, it is waited for up to waitForCatalog; held by a session or
    // a job, it is refused at once.
    Hold TryAcquire(User user, std::chrono::milliseconds waitForCatalog = std::chrono::milliseconds(0));

    // Who holds it now, if anyone.
    std::optional<User> Holder() const;
    bool Busy() const { return Holder().has_value(); }

    // The library's settings for the whole process, which reach no device
    // and so need no lease; the library is locked while the setup lives.
    LibrarySetup Setup() { return LibrarySetup(library_, libraryLock_); }

private:
    void Release();

    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::optional<User> holder_;

    ScannerLibrary library_;
    // Keeps library calls of the holder's threads and of the setup apart.
    std::mutex libraryLock_;
};

}  // namespace lq

#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace lq {

// The right to use the scanners. The scanner library serves one user at a
// time, so one session, one eSCL job or one look at the devices holds it at
// a time; whoever finds it taken is busy and says so to its peer.
class ScannerLease {
public:
    enum class User {
        Session,  // a scan session of the session protocol
        EsclJob,  // an eSCL scan job or a scan from the web page
        Catalog,  // the server reading what its scanners offer (short)
    };

    // A held lease; released when it goes away.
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

private:
    void Release();

    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::optional<User> holder_;
};

}  // namespace lq

/*
 * Hands out the one scanner lease under a mutex, and wakes waiters through a condition variable
 * when it is released. Each Hold points back at the lease and gives it up once: on destruction, on
 * release, or when another Hold is moved over it.
 */
#include "server/jobs/ScannerLease.h"

#include <stdexcept>

namespace lq {

ScannerLease::Hold& ScannerLease::Hold::operator=(Hold&& other) noexcept
{
    if (this != &other) {
        release();
        lease_ = other.lease_;
        other.lease_ = nullptr;
    }
    return *this;
}

void ScannerLease::Hold::release()
{
    if (lease_ != nullptr) lease_->Release();
    lease_ = nullptr;
}

ScannerUse ScannerLease::Hold::Use() const
{
    if (lease_ == nullptr) throw std::logic_error("the scanner library used without the scanner lease");
    return ScannerUse(lease_->library_, lease_->libraryLock_);
}

ScannerLease::Hold ScannerLease::TryAcquire(User user, std::chrono::milliseconds waitForCatalog)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Only a Catalog holder is waited for. Whoever holds the lease after the wait, even one that
    // took it in between, gets the caller an empty Hold.
    if (holder_ == User::Catalog && waitForCatalog.count() > 0)
        freed_.wait_for(lock, waitForCatalog, [this] { return holder_ != User::Catalog; });
    if (holder_) return Hold();
    holder_ = user;
    return Hold(this);
}

std::optional<ScannerLease::User> ScannerLease::Holder() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return holder_;
}

void ScannerLease::Release()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holder_.reset();
    }
    freed_.notify_all();
}

}  // namespace lq

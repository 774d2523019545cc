#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lq {

class ScanJob;

// The eSCL jobs by UUID. A sweeper ends jobs that no request has touched for
// the idle limit (so a client that vanished frees the scanner) and forgets
// ended jobs once they are old, keeping the newest for the status page.
class ScanJobTable {
public:
    static constexpr std::chrono::seconds kIdleLimit{120};

    explicit ScanJobTable(std::chrono::seconds idleLimit = kIdleLimit,
                          std::chrono::milliseconds sweepEvery = std::chrono::seconds(1));
    // Cancels every job that still runs.
    ~ScanJobTable();
    ScanJobTable(const ScanJobTable&) = delete;
    ScanJobTable& operator=(const ScanJobTable&) = delete;

    std::shared_ptr<ScanJob> Add(std::unique_ptr<ScanJob> job);
    std::shared_ptr<ScanJob> Find(std::string_view uuid) const;
    // The jobs of one scanner (by its path), newest last.
    std::vector<std::shared_ptr<ScanJob>> JobsOf(std::string_view scannerPath) const;
    // Ends every running job (the listener is closing).
    void CancelAll();

private:
    void Sweep();

    const std::chrono::seconds idleLimit_;
    const std::chrono::milliseconds sweepEvery_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::vector<std::shared_ptr<ScanJob>> jobs_;
    std::thread sweeper_;
};

}  // namespace lq

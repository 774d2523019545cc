#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lq {

class EsclJob;

// The eSCL jobs by UUID, each with the address that made it (its owner). A
// sweeper ends jobs no request has touched for the idle limit (so a client
// that vanished frees the scanner), and sooner a job never asked for a page;
// the owner of such a job may then make no job for a while, so one peer
// cannot hold the scanners by making jobs it never reads. Ended jobs are
// forgotten once they are old, keeping the newest for the status page.
class ScanJobTable {
public:
    static constexpr std::chrono::seconds kIdleLimit{120};
    static constexpr std::chrono::seconds kUnreadLimit{30};
    static constexpr std::chrono::seconds kBarredFor{60};

    explicit ScanJobTable(std::chrono::seconds idleLimit = kIdleLimit,
                          std::chrono::milliseconds sweepEvery = std::chrono::seconds(1),
                          std::chrono::seconds unreadLimit = kUnreadLimit, std::chrono::seconds barredFor = kBarredFor);
    // Cancels every job that still runs.
    ~ScanJobTable();
    ScanJobTable(const ScanJobTable&) = delete;
    ScanJobTable& operator=(const ScanJobTable&) = delete;

    // A job made by `owner` (an address); `asked` when its first page is
    // asked for at once (the web page).
    std::shared_ptr<EsclJob> Add(std::unique_ptr<EsclJob> job, std::string owner = {}, bool asked = false);
    std::shared_ptr<EsclJob> Find(std::string_view uuid) const;
    // The job if `owner` made it, else null; `ask` notes that a page of it
    // is being asked for.
    std::shared_ptr<EsclJob> FindFor(std::string_view uuid, std::string_view owner, bool ask = false);
    // The jobs of one scanner (by its path), newest last.
    std::vector<std::shared_ptr<EsclJob>> JobsOf(std::string_view scannerPath) const;
    // How long `owner` may make no job yet (0: it may), after a job of its
    // was dropped unread.
    std::chrono::seconds BarredFor(const std::string& owner) const;
    // Ends every running job (the listener is closing).
    void CancelAll();

private:
    struct Entry {
        std::shared_ptr<EsclJob> job;
        std::string owner;
        bool asked = false;
    };
    void Sweep();

    const std::chrono::seconds idleLimit_;
    const std::chrono::milliseconds sweepEvery_;
    const std::chrono::seconds unreadLimit_;
    const std::chrono::seconds barredFor_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::vector<Entry> jobs_;
    std::map<std::string, std::chrono::steady_clock::time_point> barred_;
    std::thread sweeper_;
};

}  // namespace lq

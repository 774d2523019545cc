/*
 * Keeps the shared list of eSCL jobs, each with its owner and whether a page of it was asked for.
 * One mutex guards the list, and both the request threads and a sweeper thread use it. The sweeper
 * wakes every sweepEvery_ and expires idle jobs outside the lock. It then bars the owners of jobs
 * that ended unread and trims the ended jobs. FindFor's ask flag is what moves a job from the
 * short unread limit to the full idle limit. The destructor stops the sweeper before it cancels
 * whatever jobs remain.
 */
#include "server/escl/ScanJobTable.h"

#include <algorithm>

#include "common/Unitverosinfo.h"
#include "server/escl/EsclJob.h"

namespace lq {

namespace {

// Ended jobs stay listed this long, and no more of them than this.
constexpr std::chrono::minutes kKeepEnded{10};
constexpr std::size_t kMostEnded = 20;

}  // namespace

// unreadLimit is clamped to idleLimit, so a job never asked for is never given longer than an
// asked one: unread 30 s with idle 20 s gives 20 s.
ScanJobTable::ScanJobTable(std::chrono::seconds idleLimit, std::chrono::milliseconds sweepEvery,
                           std::chrono::seconds unreadLimit, std::chrono::seconds barredFor)
    : idleLimit_(idleLimit),
      sweepEvery_(sweepEvery),
      unreadLimit_(std::min(unreadLimit, idleLimit)),
      barredFor_(barredFor)
{
    // The thread is started only after every limit is set, because the sweeper reads these members
    // from its first wait on.
    sweeper_ = std::thread(&ScanJobTable::Sweep, this);
}

ScanJobTable::~ScanJobTable()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // stopping_ is set under the lock so the sweeper's wait predicate cannot miss it between
        // its check and its sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    sweeper_.join();
    // After the join no sweep runs any more, so the jobs cancelled here are not also being expired
    // at the same time.
    CancelAll();
}

std::shared_ptr<EsclJob> ScanJobTable::Add(std::unique_ptr<EsclJob> job, std::string owner, bool asked)
{
    // The job is made shared so the caller can keep using it while the table keeps it listed until
    // the sweeper forgets it.
    std::shared_ptr<EsclJob> shared(std::move(job));
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(Entry{shared, std::move(owner), asked});
    return shared;
}

std::shared_ptr<EsclJob> ScanJobTable::Find(std::string_view uuid) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Entry& entry : jobs_) {
        if (entry.job->Uuid() == uuid) return entry.job;
    }
    return nullptr;
}

std::shared_ptr<EsclJob> ScanJobTable::FindFor(std::string_view uuid, std::string_view owner, bool ask)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (Entry& entry : jobs_) {
        if (entry.job->Uuid() != uuid) continue;
        // A job made by another owner answers null, the same as an unknown UUID, so one peer
        // cannot reach another peer's job.
        if (entry.owner != owner) return nullptr;
        // Once a job is marked as asked, the sweeper gives it idleLimit_ rather than the shorter
        // unread limit.
        if (ask) entry.asked = true;
        return entry.job;
    }
    return nullptr;
}

// The result is newest last because Add appends and erasing keeps the order of the rest.
std::vector<std::shared_ptr<EsclJob>> ScanJobTable::JobsOf(std::string_view scannerPath) const
{
    std::vector<std::shared_ptr<EsclJob>> jobs;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Entry& entry : jobs_) {
        if (entry.job->Scanner().path == scannerPath) jobs.push_back(entry.job);
    }
    return jobs;
}

std::chrono::seconds ScanJobTable::BarredFor(const std::string& owner) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = barred_.find(owner);
    if (found == barred_.end()) return std::chrono::seconds(0);
    const auto left = found->second - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return std::chrono::seconds(0);
    // The time left is rounded up so a client is never told 0 while it is still barred: 29.4 s
    // left gives 29 + 1 = 30.
    return std::chrono::duration_cast<std::chrono::seconds>(left) + std::chrono::seconds(1);
}

void ScanJobTable::CancelAll()
{
    std::vector<std::shared_ptr<EsclJob>> jobs;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Entry& entry : jobs_) jobs.push_back(entry.job);
    }
    // Each Cancel runs without the table's mutex held.
    for (const auto& job : jobs) job->Cancel();
}

void ScanJobTable::Sweep()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for returns false on each timeout, which runs one sweep, and returns true once
    // stopping_ is set, which ends the thread.
    while (!wake_.wait_for(lock, sweepEvery_, [this] { return stopping_; })) {
        // The entries are copied so that ExpireIfIdle and the logging run unlocked; an ask noted
        // after this copy counts from the next sweep.
        std::vector<Entry> jobs = jobs_;
        lock.unlock();
        std::vector<std::string> unread;
        for (const Entry& entry : jobs) {
            // Only a job that expires without ever being asked for bars its owner.
            if (entry.job->ExpireIfIdle(entry.asked ? idleLimit_ : unreadLimit_) && !entry.asked)
                unread.push_back(entry.owner);
        }
        for (const std::string& owner : unread)
            LogWriter(kServerLog, "eSCL: " + owner + " made a job it never asked a page of; it may make no job for " +
                                      std::to_string(barredFor_.count()) + " s");
        lock.lock();
        const auto now = std::chrono::steady_clock::now();
        for (const std::string& owner : unread) barred_[owner] = now + barredFor_;
        // Bars that have run out are dropped here; a bar just set lasts until now + barredFor_.
        std::erase_if(barred_, [&](const auto& bar) { return bar.second <= now; });
        // Forget ended jobs that are old, and the oldest beyond the limit.
        std::erase_if(jobs_, [&](const Entry& entry) {
            return entry.job->Finished() && now - entry.job->FinishedAt() > kKeepEnded;
        });
        std::size_t ended = static_cast<std::size_t>(
            std::count_if(jobs_.begin(), jobs_.end(), [](const Entry& entry) { return entry.job->Finished(); }));
        // jobs_ is oldest first, so this drops the oldest ended jobs first: with 23 ended, the
        // first 3 go and the last 20 stay.
        for (auto it = jobs_.begin(); it != jobs_.end() && ended > kMostEnded;) {
            if (it->job->Finished()) {
                it = jobs_.erase(it);
                --ended;
            } else {
                ++it;
            }
        }
    }
}

}  // namespace lq

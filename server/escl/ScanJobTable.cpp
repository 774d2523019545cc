#include "ScanJobTable.h"

#include <algorithm>

#include "ScanJob.h"

namespace lq {

namespace {

// Ended jobs stay listed this long, and no more of them than this.
constexpr std::chrono::minutes kKeepEnded{10};
constexpr std::size_t kMostEnded = 20;

}  // namespace

ScanJobTable::ScanJobTable(std::chrono::seconds idleLimit, std::chrono::milliseconds sweepEvery)
    : idleLimit_(idleLimit), sweepEvery_(sweepEvery)
{
    sweeper_ = std::thread(&ScanJobTable::Sweep, this);
}

ScanJobTable::~ScanJobTable()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    sweeper_.join();
    CancelAll();
}

std::shared_ptr<ScanJob> ScanJobTable::Add(std::unique_ptr<ScanJob> job)
{
    std::shared_ptr<ScanJob> shared(std::move(job));
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(shared);
    return shared;
}

std::shared_ptr<ScanJob> ScanJobTable::Find(std::string_view uuid) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& job : jobs_) {
        if (job->Uuid() == uuid) return job;
    }
    return nullptr;
}

std::vector<std::shared_ptr<ScanJob>> ScanJobTable::JobsOf(std::string_view scannerPath) const
{
    std::vector<std::shared_ptr<ScanJob>> jobs;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& job : jobs_) {
        if (job->Scanner().path == scannerPath) jobs.push_back(job);
    }
    return jobs;
}

void ScanJobTable::CancelAll()
{
    std::vector<std::shared_ptr<ScanJob>> jobs;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs = jobs_;
    }
    for (const auto& job : jobs) job->Cancel();
}

void ScanJobTable::Sweep()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, sweepEvery_, [this] { return stopping_; })) {
        std::vector<std::shared_ptr<ScanJob>> jobs = jobs_;
        lock.unlock();
        for (const auto& job : jobs) job->ExpireIfIdle(idleLimit_);
        lock.lock();
        // Forget ended jobs that are old, and the oldest beyond the limit.
        const auto now = std::chrono::steady_clock::now();
        std::erase_if(jobs_, [&](const auto& job) { return job->Finished() && now - job->FinishedAt() > kKeepEnded; });
        std::size_t ended = static_cast<std::size_t>(
            std::count_if(jobs_.begin(), jobs_.end(), [](const auto& job) { return job->Finished(); }));
        for (auto it = jobs_.begin(); it != jobs_.end() && ended > kMostEnded;) {
            if ((*it)->Finished()) {
                it = jobs_.erase(it);
                --ended;
            } else {
                ++it;
            }
        }
    }
}

}  // namespace lq

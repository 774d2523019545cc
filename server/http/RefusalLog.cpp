/*
 * Keeps refusal lines few with two token buckets: one per peer address and one shared by all
 * addresses. Both refill lazily from the time elapsed since their last use. NoteAt runs under one
 * mutex: it finds, creates or evicts the peer's bucket, refills both buckets, then either spends a
 * token from each or counts the line as left out. That count rides on the peer's next written
 * line, and the line itself is written after the lock is released.
 */
#include "server/http/RefusalLog.h"

#include <algorithm>

#include "common/Unitverosinfo.h"

namespace lq {

RefusalLog::RefusalLog(std::function<void(const std::string&)> write) : write_(std::move(write))
{
    // Calling an empty std::function throws, so an empty `write` is replaced by a writer to the
    // server log.
    if (!write_) write_ = [](const std::string& line) { LogWriter(kServerLog, line); };
}

void RefusalLog::Refill(Bucket& bucket, double burst, double perMinute, Clock::time_point now)
{
    // Example: 30 s since the last refill is 0.5 minutes, so 0.5 tokens are added at one per
    // minute, capped at `burst`.
    const double minutes = std::chrono::duration<double, std::ratio<60>>(now - bucket.at).count();
    if (minutes > 0) bucket.tokens = std::min(burst, bucket.tokens + minutes * perMinute);
    bucket.at = now;
}

void RefusalLog::Note(const std::string& peer, const std::string& text)
{
    NoteAt(peer, text, Clock::now());
}

void RefusalLog::NoteAt(const std::string& peer, const std::string& text, Clock::time_point now)
{
    std::string line;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!allStarted_) {
            // The shared bucket starts full on the first line seen, not at construction, so its
            // first refill measures from a real time.
            all_ = Bucket{kAllBurst, now, 0};
            allStarted_ = true;
        }
        auto found = peers_.find(peer);
        if (found == peers_.end()) {
            if (peers_.size() >= kAddresses) {
                // Forget the address that has been quiet longest.
                auto oldest = std::min_element(peers_.begin(), peers_.end(),
                                               [](const auto& a, const auto& b) { return a.second.at < b.second.at; });
                peers_.erase(oldest);
            }
            // A new or re-added address starts with a full burst, so an evicted address gets its
            // burst back when it returns.
            found = peers_.emplace(peer, Bucket{kBurst, now, 0}).first;
        }
        Bucket& bucket = found->second;
        Refill(bucket, kBurst, kPerMinute, now);
        Refill(all_, kAllBurst, kAllPerMinute, now);
        // When either bucket is short, neither is charged, so a peer refused only by the shared
        // limit keeps its own token.
        if (bucket.tokens < 1 || all_.tokens < 1) {
            ++bucket.left;
            return;
        }
        bucket.tokens -= 1;
        all_.tokens -= 1;
        line = text;
        if (bucket.left > 0) {
            // Example: three lines left out give " (3 more refused requests from <peer> not logged
            // before this)"; one gives the singular.
            line += " (" + std::to_string(bucket.left) + " more refused request" + (bucket.left == 1 ? "" : "s") +
                    " from " + peer + " not logged before this)";
            bucket.left = 0;
        }
    }
    // Writing outside the lock keeps a slow writer from holding up other threads' NoteAt calls.
    write_(line);
}

}  // namespace lq

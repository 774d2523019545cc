/*
 * Caches each feeder's last paper reading by scanner name, taking a fresh look through look_ at
 * most once per kLookEvery while holding no lock during the look.
 */
#include "server/escl/FeederStateCache.h"

#include <utility>

namespace lq {

FeederStateCache::FeederStateCache(Look look, std::function<Clock::time_point()> now)
    : look_(std::move(look)), now_(std::move(now))
{
}

void FeederStateCache::Record(const std::string& name, bool loaded)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Entry& entry = entries_[name];
    entry.loaded = loaded;
    entry.readAt = now_();
}

bool FeederStateCache::Loaded(const std::string& name)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Entry& entry = entries_[name];
        const Clock::time_point now = now_();
        const auto fresh = [&](const std::optional<Clock::time_point>& at) { return at && now - *at < kLookEvery; };
        // Polls that come while a look is under way answer from what is known.
        if (fresh(entry.readAt) || fresh(entry.lookedAt)) return entry.loaded.value_or(true);
        entry.lookedAt = now;
    }
    const std::optional<bool> seen = look_ ? look_(name) : std::nullopt;
    std::lock_guard<std::mutex> lock(mutex_);
    Entry& entry = entries_[name];
    // A look that fails keeps the older reading, and lookedAt still holds off the next look for a
    // minute.
    if (seen) {
        entry.loaded = seen;
        entry.readAt = now_();
    }
    return entry.loaded.value_or(true);
}

}  // namespace lq

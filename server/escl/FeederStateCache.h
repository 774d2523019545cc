#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace lq {

// What the feeders' paper sensors last said, so that status polls need not
// open a device (on USB that can take seconds, and scan dialogs poll every
// few). Readings come as jobs end (the library reads the sensor as it closes
// a device) and from a look of the cache's own, taken at most once a minute
// for each scanner when no fresh reading is there.
class FeederStateCache {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kLookEvery{60};

    // Opens the scanner of this name and reads its sensor; nothing when it
    // could not (the scanners are in use, the device is gone).
    using Look = std::function<std::optional<bool>(const std::string& name)>;

    explicit FeederStateCache(Look look, std::function<Clock::time_point()> now = Clock::now);

    // A reading taken elsewhere (true: paper).
    void Record(const std::string& name, bool loaded);
    // Whether the feeder holds paper: the last reading, looked at afresh
    // when it is older than a minute and no look was taken in that minute;
    // true while nothing is known.
    bool Loaded(const std::string& name);

private:
    struct Entry {
        std::optional<bool> loaded;
        std::optional<Clock::time_point> readAt;
        std::optional<Clock::time_point> lookedAt;
    };

    const Look look_;
    const std::function<Clock::time_point()> now_;
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

}  // namespace lq

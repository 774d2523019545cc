#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace lq {

// The service log's lines about refused or malformed requests, kept few: a
// few lines from each address, then about one a minute, and no more than a
// few dozen a minute from all addresses together, so a flood of bad requests
// cannot push the log's history out. What was left out is counted and said
// with the address's next line.
class RefusalLog {
public:
    using Clock = std::chrono::steady_clock;

    // `write` takes the lines that go out (the service log by default).
    explicit RefusalLog(std::function<void(const std::string&)> write = {});

    // Logs "text" (which names the peer itself) unless the address has had
    // its share.
    void Note(const std::string& peer, const std::string& text);
    // The same, at a given time (for tests).
    void NoteAt(const std::string& peer, const std::string& text, Clock::time_point now);

    static constexpr double kBurst = 10;     // lines an address may log at once
    static constexpr double kPerMinute = 1;  // and then per minute
    static constexpr double kAllBurst = 30;  // all addresses together
    static constexpr double kAllPerMinute = 20;
    static constexpr std::size_t kAddresses = 1024;  // addresses remembered

private:
    struct Bucket {
        double tokens = 0;
        Clock::time_point at;
        unsigned long long left = 0;  // lines left out since the last one
    };
    static void Refill(Bucket& bucket, double burst, double perMinute, Clock::time_point now);

    std::function<void(const std::string&)> write_;
    std::mutex mutex_;
    std::map<std::string, Bucket> peers_;
    Bucket all_;
    bool allStarted_ = false;
};

}  // namespace lq

/*
 * Keeps one heap-allocated Entry per open connection in a set guarded by a single mutex. The
 * connection's own thread moves its entry through the phases with Started, Begun, Received,
 * Streaming and Progress, AnswerBy and Answered, and removes it with Closed. A sweeper thread,
 * started in the constructor, wakes every sweepEvery. It shuts down the socket of each entry that
 * is past its limit, marks the entry cut, and then calls late outside the lock.
 */
#include "server/http/ConnectionWatch.h"

#include <sys/socket.h>

#include <vector>

namespace lq {

// Receiving is limited by head, Streaming by stall since the last Progress, and Handling and
// Sending by nothing but the deadline, which is checked in every phase.
struct ConnectionWatch::Entry {
    enum class Phase { Receiving, Handling, Streaming, Sending };
    int fd = -1;
    std::string peer;
    Phase phase = Phase::Receiving;
    Clock::time_point since;  // of the phase, or of the last progress while streaming
    // The maximum stands for no deadline; only AnswerBy sets another one, and Answered restores
    // the maximum.
    Clock::time_point deadline = Clock::time_point::max();
    bool begun = false;
    // Once set, this stays set until Closed frees the entry, so a sweep never shuts down or
    // reports a connection twice; Answered does not clear it.
    bool cut = false;
};

ConnectionWatch::ConnectionWatch(Clock::duration head, Clock::duration stall,
                                 std::function<void(const std::string&, const std::string&)> late,
                                 Clock::duration sweepEvery)
    : head_(head), stall_(stall), sweepEvery_(sweepEvery), late_(std::move(late))
{
    sweeper_ = std::thread(&ConnectionWatch::Sweep, this);
}

ConnectionWatch::~ConnectionWatch()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The sweeper is joined before the entries are freed, so a sweep never walks a deleted entry.
    sweeper_.join();
    for (Entry* entry : entries_) delete entry;
}

ConnectionWatch::Entry* ConnectionWatch::Started(int fd, std::string peer)
{
    auto* entry = new Entry;
    entry->fd = fd;
    entry->peer = std::move(peer);
    entry->since = Clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.insert(entry);
    return entry;
}

void ConnectionWatch::Closed(Entry* entry)
{
    if (entry == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.erase(entry);
    delete entry;
}

void ConnectionWatch::Begun(Entry* entry)
{
    std::lock_guard<std::mutex> lock(mutex_);
    entry->begun = true;
}

void ConnectionWatch::Received(Entry* entry)
{
    std::lock_guard<std::mutex> lock(mutex_);
    entry->phase = Entry::Phase::Handling;
    entry->since = Clock::now();
}

void ConnectionWatch::Streaming(Entry* entry)
{
    std::lock_guard<std::mutex> lock(mutex_);
    entry->phase = Entry::Phase::Streaming;
    entry->since = Clock::now();
}

void ConnectionWatch::Progress(Entry* entry)
{
    std::lock_guard<std::mutex> lock(mutex_);
    entry->since = Clock::now();
}

void ConnectionWatch::AnswerBy(Entry* entry, Clock::time_point deadline)
{
    std::lock_guard<std::mutex> lock(mutex_);
    entry->phase = Entry::Phase::Sending;
    entry->deadline = deadline;
}

void ConnectionWatch::Answered(Entry* entry)
{
    std::lock_guard<std::mutex> lock(mutex_);
    entry->phase = Entry::Phase::Receiving;
    entry->since = Clock::now();
    entry->deadline = Clock::time_point::max();
    entry->begun = false;
}

bool ConnectionWatch::Cut(Entry* entry)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return entry->cut;
}

std::size_t ConnectionWatch::Count()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

void ConnectionWatch::Sweep()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Because of the predicate, wait_for returns true only once stopping_ is set, so each loop
    // body is one sweep. With the default of 250 ms, a connection is cut up to 250 ms after its
    // limit has passed.
    while (!wake_.wait_for(lock, sweepEvery_, [this] { return stopping_; })) {
        const auto now = Clock::now();
        std::vector<std::pair<std::string, std::string>> cut;
        for (Entry* entry : entries_) {
            if (entry->cut) continue;
            const char* why = nullptr;
            if (entry->phase == Entry::Phase::Receiving && now - entry->since > head_)
                why = "no whole request in time";
            else if (entry->phase == Entry::Phase::Streaming && now - entry->since > stall_)
                why = "the client took no bytes";
            else if (now > entry->deadline)
                why = "the answer took too long";
            if (why == nullptr) continue;
            // The library closes the socket only after Closed, which waits
            // for this lock: the descriptor is still this connection's.
            ::shutdown(entry->fd, SHUT_RDWR);
            entry->cut = true;
            // A connection cut while idle in Receiving, before any request line came, is shut down
            // but not reported.
            if (entry->begun || entry->phase != Entry::Phase::Receiving) cut.emplace_back(entry->peer, why);
        }
        if (cut.empty() || !late_) continue;
        // late runs without the lock, so it can call Count without deadlocking. The peers and
        // reasons were copied, so entries freed in the meantime do not matter.
        lock.unlock();
        for (const auto& [peer, why] : cut) late_(peer, why);
        lock.lock();
    }
}

}  // namespace lq

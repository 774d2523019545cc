#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace lq {

// The time limits of one listener's connections, which the HTTP library
// does not keep itself: a request must be whole (head and body) within
// `head` of the connection's start or of its last answer, so slow headers
// and idle kept-alive connections end; a streamed answer whose client takes
// no bytes for `stall` ends; an answer with a deadline ends at it. A late
// connection's socket is shut down, which ends the connection in its own
// thread. The library tells Closed before it closes a socket, and Closed
// takes the same lock as the shutdown, so a descriptor is never shut down
// after it was closed and reused.
class ConnectionWatch {
public:
    using Clock = std::chrono::steady_clock;
    struct Entry;

    // `late` learns each connection that was cut (its peer, and why).
    ConnectionWatch(Clock::duration head, Clock::duration stall,
                    std::function<void(const std::string& peer, const std::string& why)> late,
                    Clock::duration sweepEvery = std::chrono::milliseconds(250));
    ~ConnectionWatch();
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;

    Entry* Started(int fd, std::string peer);
    // Before the socket is closed; the entry is gone afterwards.
    void Closed(Entry* entry);
    // A request line came (a connection cut before one is only idle, and
    // is not reported).
    void Begun(Entry* entry);
    // The request is whole: no limit while it is handled.
    void Received(Entry* entry);
    // A streamed answer started; Progress tells each time the sender asks
    // for bytes.
    void Streaming(Entry* entry);
    void Progress(Entry* entry);
    // The answer must be sent by `deadline`.
    void AnswerBy(Entry* entry, Clock::time_point deadline);
    // The answer has ended; the next request's time starts.
    void Answered(Entry* entry);
    // Whether the watch cut this connection.
    bool Cut(Entry* entry);

    // How many connections are open.
    std::size_t Count();

private:
    void Sweep();

    const Clock::duration head_;
    const Clock::duration stall_;
    const Clock::duration sweepEvery_;
    const std::function<void(const std::string&, const std::string&)> late_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::set<Entry*> entries_;
    std::thread sweeper_;
};

}  // namespace lq

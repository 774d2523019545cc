#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

namespace lq {

// The bytes between a body's maker, on a thread of its own, and the HTTP
// layer that sends them: at most `capacity` bytes wait; the maker waits
// while they do, and gives up when the sender took nothing for `stall`.
class StreamBuffer {
public:
    StreamBuffer(std::size_t capacity, std::chrono::milliseconds stall);

    // Maker: hands bytes over; false once the connection has ended or the
    // client stalled.
    bool Put(const void* data, std::size_t size);
    // Maker: the body is whole (ok) or failed.
    void Finish(bool ok);

    // What Take found.
    static constexpr long kEnd = -1;
    static constexpr long kFailed = -2;
    // Sender: copies up to size bytes; 0 when none came within `wait`, kEnd
    // after the last byte of a whole body, kFailed when the maker failed.
    long Take(char* buffer, std::size_t size, std::chrono::milliseconds wait);
    // Sender: the connection has ended; the maker's next Put fails.
    void Abandon();

private:
    const std::size_t capacity_;
    const std::chrono::milliseconds stall_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Waiting bytes: whole pieces as they came, the first taken from `front_`.
    std::deque<std::string> pieces_;
    std::size_t front_ = 0;
    std::size_t held_ = 0;
    bool finished_ = false;
    bool ok_ = false;
    bool abandoned_ = false;
};

}  // namespace lq

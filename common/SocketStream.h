#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "common/ByteStream.h"

namespace lq {

// A blocking TCP stream on a connected socket, with small read and write
// buffers. Pending output is flushed before every read, so a request is always
// on the wire before its reply is awaited.
class SocketStream : public ByteStream {
public:
    // Takes ownership of a connected socket descriptor.
    explicit SocketStream(int fd);
    ~SocketStream() override;

    SocketStream(const SocketStream&) = delete;
    SocketStream& operator=(const SocketStream&) = delete;

    // Resolves host and connects; throws StreamError with the failure's meaning.
    static std::unique_ptr<SocketStream> connect(const std::string& host, std::uint16_t port);

    // Session options: no Nagle delay, and keep-alive probes after about a
    // minute of silence so that a vanished peer is noticed.
    void configureSession();

    using Clock = std::chrono::steady_clock;
    // Every later read and write fails with StreamError (TimedOut) once the
    // deadline has passed; Clock::time_point::max() (the default) sets none.
    void setDeadline(Clock::time_point deadline);
    // Each later wait for the peer (for bytes to read, or for room to write
    // that the peer does not make) may last at most this long; zero (the
    // default) sets no limit.
    void setIdleLimit(std::chrono::milliseconds limit);

    std::size_t read(void* data, std::size_t n) override;
    void write(const void* data, std::size_t n) override;
    void flush() override;
    std::uint64_t writeFromFile(int fd, std::uint64_t length) override;

    // True when the peer has closed its side (or reset it) and nothing unread
    // is left; never blocks.
    bool peerClosed() override;

    // Ends the connection in both directions; safe from another thread, where
    // it wakes a blocked read or write.
    void shutdown() noexcept override;

    // Ends the reading direction only: a blocked read wakes and finds the end
    // of the stream, while writes still reach the peer. Safe from another
    // thread.
    void shutdownReading() noexcept;

    // Closes the descriptor (pending output is dropped).
    void close() noexcept;

    int fd() const noexcept { return fd_.load(); }

private:
    void sendRaw(const char* data, std::size_t n);
    [[noreturn]] void fail(const char* what, int error) const;
    void applyLimits();
    bool limited() const { return deadline_ != Clock::time_point::max() || idleLimit_.count() > 0; }
    // Waits until the socket is ready for events, within the deadline and
    // the idle limit; throws StreamError (TimedOut) when it does not get so.
    void waitUntilReady(short events, const char* what);

    Clock::time_point deadline_ = Clock::time_point::max();
    std::chrono::milliseconds idleLimit_{0};

    std::atomic<int> fd_;
    std::unique_ptr<char[]> in_;
    std::size_t inStart_ = 0;
    std::size_t inEnd_ = 0;
    std::unique_ptr<char[]> out_;
    std::size_t outLength_ = 0;
};

}  // namespace lq

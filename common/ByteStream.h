#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace lq {

// A failure of the session protocol: the peer closed the stream in the middle
// of an item, sent an over-long line, a negative count, and so on. The text
// names what failed.
class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The peer ended the stream in the middle of an item (or before it).
class StreamClosedError : public ProtocolError {
public:
    using ProtocolError::ProtocolError;
};

// A failure of the transport itself, with its meaning, so that callers can
// tell a busy server from a wrong host name or a dead network.
class StreamError : public ProtocolError {
public:
    enum class Kind { Aborted, HostNotFound, TimedOut, Refused, Other };

    StreamError(const std::string& what, Kind kind, int systemError)
        : ProtocolError(what), kind_(kind), systemError_(systemError)
    {
    }
    Kind kind() const noexcept { return kind_; }
    int systemError() const noexcept { return systemError_; }

private:
    Kind kind_;
    int systemError_;
};

// The one blocking byte stream that every wire item is read from and written
// to. Programs use a socket, tests an in-memory stream.
class ByteStream {
public:
    virtual ~ByteStream() = default;

    // Reads up to n bytes (at least one unless n is 0); returns 0 only at the
    // end of the stream.
    virtual std::size_t read(void* data, std::size_t n) = 0;

    // Writes all n bytes or throws.
    virtual void write(const void* data, std::size_t n) = 0;

    // Pushes out anything a buffered writer still holds.
    virtual void flush() {}

    // Ends the stream both ways: later reads find its end, later writes
    // fail. A socket takes this from any thread and wakes a blocked call.
    virtual void shutdown() noexcept {}

    // True when the peer has ended the stream and nothing unread is left;
    // never blocks.
    virtual bool peerClosed() { return false; }

    // Copies length bytes from the open file descriptor fd (from its current
    // offset) to the stream. Returns the number of bytes copied, which is less
    // than length only when the file ended early.
    virtual std::uint64_t writeFromFile(int fd, std::uint64_t length);

    // Reads exactly n bytes; throws ProtocolError naming `what` when the stream
    // ends first.
    void readExact(void* data, std::size_t n, const char* what);
};

}  // namespace lq

/*
 * Wraps a connected TCP socket in buffered reads and writes, with an optional deadline and an
 * optional idle limit. Without limits the socket blocks. With either limit it is switched to
 * non-blocking, and every wait goes through poll, which throws a timeout StreamError. Reads flush
 * pending output first. The descriptor is held atomically so that shutdown and close can act while
 * another call is blocked.
 */
#include "common/SocketStream.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <asio.hpp>

namespace lq {

namespace {

constexpr std::size_t kInBuffer = 64 * 1024;
constexpr std::size_t kOutBuffer = 16 * 1024;

// Maps errno values to StreamError kinds; any unlisted value, including 0, is Other.
StreamError::Kind kindOfErrno(int error)
{
    switch (error) {
        case ECONNRESET:
        case ECONNABORTED:
        case EPIPE: return StreamError::Kind::Aborted;
        case ETIMEDOUT: return StreamError::Kind::TimedOut;
        case ECONNREFUSED: return StreamError::Kind::Refused;
        default: return StreamError::Kind::Other;
    }
}

}  // namespace

// The stream owns fd and both fixed buffers: 64 KiB for input and 16 KiB for output.
SocketStream::SocketStream(int fd) : fd_(fd), in_(new char[kInBuffer]), out_(new char[kOutBuffer]) {}

SocketStream::~SocketStream()
{
    close();
}

std::unique_ptr<SocketStream> SocketStream::connect(const std::string& host, std::uint16_t port)
{
    asio::io_context context;
    asio::ip::tcp::resolver resolver(context);
    std::error_code ec;
    const auto endpoints = resolver.resolve(host, std::to_string(port), ec);
    if (ec) {
        const bool notFound = ec == asio::error::host_not_found || ec == asio::error::host_not_found_try_again ||
                              ec == asio::error::no_data || ec == asio::error::service_not_found;
        throw StreamError("Cannot resolve " + host + ": " + ec.message(),
                          notFound ? StreamError::Kind::HostNotFound : StreamError::Kind::Other, ec.value());
    }
    asio::ip::tcp::socket socket(context);
    asio::connect(socket, endpoints, ec);
    if (ec) {
        // Only a system-category error carries an errno; any other passes 0, which maps to Other.
        const int error = ec.category() == asio::system_category() ? ec.value() : 0;
        throw StreamError("Cannot connect to " + host + ":" + std::to_string(port) + ": " + ec.message(),
                          kindOfErrno(error), ec.value());
    }
    // Releasing the descriptor hands it to the new stream, so the local asio socket does not close
    // it.
    return std::make_unique<SocketStream>(socket.release());
}

void SocketStream::configureSession()
{
    const int fd = fd_.load();
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    // Keep-alive waits 60 s idle, then sends 6 probes 10 s apart, so a vanished peer is noticed
    // after about 60 + 6 * 10 = 120 s. Failures of these options are ignored.
    int idle = 60, interval = 10, count = 6;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

void SocketStream::setDeadline(Clock::time_point deadline)
{
    deadline_ = deadline;
    applyLimits();
}

void SocketStream::setIdleLimit(std::chrono::milliseconds limit)
{
    idleLimit_ = limit;
    applyLimits();
}

void SocketStream::applyLimits()
{
    // With a limit every wait happens in poll and the socket itself never
    // blocks; without one the calls block as ever.
    const int fd = fd_.load();
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, limited() ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

void SocketStream::waitUntilReady(short events, const char* what)
{
    for (;;) {
        const auto now = Clock::now();
        auto wait = std::chrono::milliseconds(-1);
        if (deadline_ != Clock::time_point::max()) {
            wait =
                std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now));
        }
        // The idle limit replaces the wait when there is no deadline or it is nearer: with the
        // deadline 5 s away and an idle limit of 2 s, poll waits 2000 ms. A passed deadline gives
        // a zero wait.
        if (idleLimit_.count() > 0 && (wait.count() < 0 || idleLimit_ < wait)) wait = idleLimit_;
        pollfd p{fd_.load(), events, 0};
        // The wait is capped at 2^30 ms to fit poll's int timeout.
        const int ready =
            ::poll(&p, 1, static_cast<int>(std::min<std::chrono::milliseconds::rep>(wait.count(), 1 << 30)));
        if (ready > 0) return;
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) fail(what, errno);
        // A wait cut short by the idle limit alone, before a far deadline,
        // is still a timeout: the peer stayed silent that long.
        throw StreamError(std::string(what) + ": the peer took too long", StreamError::Kind::TimedOut, ETIMEDOUT);
    }
}

void SocketStream::fail(const char* what, int error) const
{
    throw StreamError(std::string(what) + ": " + std::strerror(error), kindOfErrno(error), error);
}

std::size_t SocketStream::read(void* data, std::size_t n)
{
    if (n == 0) return 0;
    if (outLength_ != 0) flush();
    if (inStart_ == inEnd_) {
        inStart_ = inEnd_ = 0;
        // Large reads go straight into the caller's memory.
        char* target = n >= kInBuffer ? static_cast<char*>(data) : in_.get();
        const std::size_t capacity = n >= kInBuffer ? n : kInBuffer;
        ssize_t got;
        for (;;) {
            if (limited()) waitUntilReady(POLLIN, "Socket read failed");
            got = ::recv(fd_.load(), target, capacity, 0);
            // EINTR and EAGAIN are retried; in limited mode each retry polls again first.
            if (got >= 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) break;
        }
        if (got < 0) fail("Socket read failed", errno);
        if (got == 0) return 0;
        if (target != in_.get()) return static_cast<std::size_t>(got);
        inEnd_ = static_cast<std::size_t>(got);
    }
    const std::size_t take = std::min(n, inEnd_ - inStart_);
    std::memcpy(data, in_.get() + inStart_, take);
    inStart_ += take;
    return take;
}

void SocketStream::sendRaw(const char* data, std::size_t n)
{
    while (n > 0) {
        if (limited()) waitUntilReady(POLLOUT, "Socket write failed");
        // MSG_NOSIGNAL turns a closed peer into EPIPE, reported as Aborted, instead of a SIGPIPE.
        const ssize_t sent = ::send(fd_.load(), data, n, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            fail("Socket write failed", errno);
        }
        data += sent;
        n -= static_cast<std::size_t>(sent);
    }
}

void SocketStream::write(const void* data, std::size_t n)
{
    const char* bytes = static_cast<const char*>(data);
    // When n does not fit, the buffer is flushed; writes up to 8 KiB are then buffered and larger
    // ones sent at once. With 10 KiB pending, a 7 KiB write flushes the 10 and buffers the 7,
    // while a 9 KiB write is sent directly.
    if (outLength_ + n <= kOutBuffer) {
        std::memcpy(out_.get() + outLength_, bytes, n);
        outLength_ += n;
        return;
    }
    flush();
    if (n <= kOutBuffer / 2) {
        std::memcpy(out_.get(), bytes, n);
        outLength_ = n;
    } else {
        sendRaw(bytes, n);
    }
}

void SocketStream::flush()
{
    if (outLength_ == 0) return;
    const std::size_t length = outLength_;
    // The buffer is emptied before sending, so a send that throws leaves nothing for a later flush
    // to send again.
    outLength_ = 0;
    sendRaw(out_.get(), length);
}

std::uint64_t SocketStream::writeFromFile(int fd, std::uint64_t length)
{
    // Buffered bytes must go out before the file's bytes to keep their order.
    flush();
    std::uint64_t done = 0;
    while (done < length) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, 1u << 30));
        if (limited()) waitUntilReady(POLLOUT, "Socket write failed");
        // A null offset makes sendfile read from the file's own offset and advance it, in pieces
        // of at most 1 GiB.
        const ssize_t sent = ::sendfile(fd_.load(), fd, nullptr, want);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            if (errno == EINVAL || errno == ENOSYS) {
                // Where sendfile cannot serve this pair of descriptors, the rest goes through
                // ByteStream::writeFromFile.
                return done + ByteStream::writeFromFile(fd, length - done);
            }
            fail("Socket write failed", errno);
        }
        if (sent == 0) break;  // the file ended early
        done += static_cast<std::uint64_t>(sent);
    }
    // Returns the bytes sent, which is fewer than length when the file ended early.
    return done;
}

bool SocketStream::peerClosed()
{
    // Buffered bytes are still unread, so the peer does not count as closed.
    if (inStart_ != inEnd_) return false;
    pollfd p{fd_.load(), POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    if (p.revents & (POLLHUP | POLLERR)) return true;
    char probe;
    // Peeks one byte without consuming it: 0 means an orderly close, a hard error means a reset,
    // and no data yet means still open.
    const ssize_t got = ::recv(p.fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got == 0) return true;
    if (got < 0) return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
    return false;
}

void SocketStream::shutdown() noexcept
{
    const int fd = fd_.load();
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

void SocketStream::shutdownReading() noexcept
{
    const int fd = fd_.load();
    if (fd >= 0) ::shutdown(fd, SHUT_RD);
}

void SocketStream::close() noexcept
{
    // Exchanging in -1 closes the descriptor only once, even when the destructor follows an
    // explicit close.
    const int fd = fd_.exchange(-1);
    if (fd >= 0) ::close(fd);
    outLength_ = 0;
}

}  // namespace lq

/*
 * Socket helpers that let tests reach a running server from outside: a request and reply on the
 * local control socket, one UDP datagram exchange, and TCP connection probes to the loopback
 * address. Each call opens its own socket, held by a UniqueFd so that every return path closes it;
 * tcpConnectFrom is the one exception and hands its open descriptor to the caller. Control replies
 * are 4-byte little-endian integers, and pipeCommand builds such an integer and sends it through
 * pipeMessage.
 */
#include "tests/server/LocalChannels.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "common/UniqueFd.h"

namespace lqtest {

using Fd = lq::UniqueFd;

std::optional<std::uint32_t> pipeMessage(const std::string& path, const std::string& bytes)
{
    // SOCK_SEQPACKET keeps message boundaries, so the bytes go out as one record and the reply
    // comes back as one record.
    Fd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return std::nullopt;
    // With no bytes to send, nothing is sent and only the write side is shut, so the server reads
    // end of stream on a connection that is still open for its reply.
    if (bytes.empty()) {
        ::shutdown(fd.get(), SHUT_WR);  // a client that closes before sending
    } else if (::send(fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) {
        return std::nullopt;
    }
    // Waits up to ten seconds for a reply; a timeout or a poll error gives nullopt.
    pollfd p{fd.get(), POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) return std::nullopt;
    // The buffer holds more than four bytes, so a longer reply comes back with n above 4 and is
    // rejected instead of being cut to four bytes that look valid; an end of stream (n == 0) is
    // rejected too.
    unsigned char reply[8];
    const ssize_t n = ::recv(fd.get(), reply, sizeof reply, 0);
    if (n != 4) return std::nullopt;
    // Least significant byte first: the reply bytes 0x01, 0x02, 0, 0 give 0x0201, which is 513.
    return std::uint32_t{reply[0]} | (std::uint32_t{reply[1]} << 8) | (std::uint32_t{reply[2]} << 16) |
           (std::uint32_t{reply[3]} << 24);
}

std::optional<std::uint32_t> pipeCommand(const std::string& path, std::uint32_t code)
{
    // Lays out code least significant byte first, the order pipeMessage decodes; for example, 21
    // is sent as the bytes 21, 0, 0, 0.
    const char bytes[4] = {static_cast<char>(code), static_cast<char>(code >> 8), static_cast<char>(code >> 16),
                           static_cast<char>(code >> 24)};
    return pipeMessage(path, std::string(bytes, 4));
}

namespace {

// Binds the socket to the IPv4 source address from, so the server sees traffic coming from it; an
// empty string skips binding and the kernel picks the source. Port 0 in local lets the kernel
// choose the source port.
bool bindTo(int fd, const std::string& from)
{
    if (from.empty()) return true;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    return ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
}

}  // namespace

std::optional<std::string> udpExchange(const std::string& address, std::uint16_t port, const std::string& payload,
                                       int timeoutMs, const std::string& from)
{
    Fd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    // SO_BROADCAST is set so that address may also be a broadcast address, which sendto refuses
    // without it.
    int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    if (!bindTo(fd.get(), from)) return std::nullopt;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    if (::sendto(fd.get(), payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
        return std::nullopt;
    }
    pollfd p{fd.get(), POLLIN, 0};
    // Only the first datagram within timeoutMs is returned; a longer one is cut to the 512-byte
    // buffer.
    if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
    char buffer[512];
    const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
    if (n < 0) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
}

// A blocking connect that closes at once on return, so the server sees a connection that ends with
// no data.
bool tcpAccepts(std::uint16_t port)
{
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(fd.get(), reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
}

int tcpConnectFrom(const std::string& from, std::uint16_t port)
{
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!bindTo(fd.get(), from)) return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return -1;
    // release passes ownership to the caller, who must close the descriptor; on every failure path
    // the UniqueFd closes it instead, and -1 is returned.
    return fd.release();
}

}  // namespace lqtest

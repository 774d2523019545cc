#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lqtest {

// Sends one message on the control socket and returns the 4-byte reply, or
// nothing when the server disconnects without one.
std::optional<std::uint32_t> pipeMessage(const std::string& path, const std::string& bytes);
std::optional<std::uint32_t> pipeCommand(const std::string& path, std::uint32_t code);

// Sends a datagram from a fresh socket (bound to the loopback address from,
// when given) to address:port and returns the first answer arriving within
// timeoutMs.
std::optional<std::string> udpExchange(const std::string& address, std::uint16_t port, const std::string& payload,
                                       int timeoutMs = 1000, const std::string& from = {});

// A TCP connection to 127.0.0.1:port from the loopback address from; -1 when
// it is not accepted.
int tcpConnectFrom(const std::string& from, std::uint16_t port);

// True when a TCP connection to 127.0.0.1:port is accepted.
bool tcpAccepts(std::uint16_t port);

}  // namespace lqtest

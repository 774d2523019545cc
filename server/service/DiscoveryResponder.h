#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <asio/ip/address.hpp>

namespace lq {

// The discovery socket: answers every valid request datagram with this
// server's address and current TCP session port. Stateless; logs nothing.
class DiscoveryResponder {
public:
    // Whether a request from this address gets an answer.
    using Admit = std::function<bool(const asio::ip::address& peer)>;

    // sessionPort gives the TCP listener's current port at answer time.
    DiscoveryResponder(std::function<std::uint16_t()> sessionPort, Admit admit);
    ~DiscoveryResponder();
    DiscoveryResponder(const DiscoveryResponder&) = delete;
    DiscoveryResponder& operator=(const DiscoveryResponder&) = delete;

    // The UDP port used by the next activation (default 8751).
    void setPort(std::uint16_t port) { port_ = port; }
    std::uint16_t port() const { return port_; }

    // Binds all local IPv4 addresses at the port with broadcast on and starts
    // answering; throws std::system_error when it cannot bind.
    void activate();
    void deactivate();
    bool active() const { return active_.load(); }

    // The first IPv4 address the host name resolves to; empty when none.
    static std::string HostAddress();

private:
    class Socket;

    std::function<std::uint16_t()> sessionPort_;
    Admit admit_;
    std::uint16_t port_;
    std::unique_ptr<Socket> socket_;
    std::atomic<bool> active_{false};
};

}  // namespace lq

/*
 * Answers discovery datagrams on UDP. DiscoveryResponder owns at most one Socket: activate
 * replaces it with a freshly bound one and deactivate destroys it. Each Socket has its own
 * io_context and thread, and a receive loop that re-arms itself after every datagram. The Socket
 * constructor binds before its thread starts, so a bind failure throws out of activate and leaves
 * no thread behind. The Socket holds references to the responder's sessionPort_ and admit_, which
 * stay valid because the responder owns the Socket.
 */
#include "server/service/DiscoveryResponder.h"

#include <netdb.h>
#include <unistd.h>

#include <array>
#include <thread>

#include <asio.hpp>

#include "common/Discovery.h"

namespace lq {

// The bound socket with the thread that answers on it.
class DiscoveryResponder::Socket {
public:
    // open, set_option and bind throw std::system_error on failure. The first receive is queued
    // before the thread starts, so run() has work and does not return at once.
    Socket(std::uint16_t port, std::function<std::uint16_t()>& sessionPort, Admit& admit)
        : sessionPort_(sessionPort), admit_(admit), socket_(context_)
    {
        const asio::ip::udp::endpoint endpoint(asio::ip::address_v4::any(), port);
        socket_.open(endpoint.protocol());
        socket_.set_option(asio::socket_base::broadcast(true));
        socket_.bind(endpoint);
        receive();
        // run() returns only after stop(), because every handler queues another receive.
        thread_ = std::thread([this] { context_.run(); });
    }

    ~Socket()
    {
        // Stops the loop and joins the thread before the members are destroyed, so no handler
        // touches a closed socket.
        context_.stop();
        if (thread_.joinable()) thread_.join();
    }

private:
    void receive()
    {
        socket_.async_receive_from(asio::buffer(buffer_), sender_, [this](const std::error_code& ec, std::size_t n) {
            // Cancellation ends the loop. Any other error just re-arms the receive.
            if (ec == asio::error::operation_aborted) return;
            if (!ec) IdUDPServer1UDPRead(n);
            receive();
        });
    }

    // One datagram: a request gets "address:port" back at its sender. The
    // buffer holds one byte more than a request may have, so a longer
    // datagram shows as too long even when cut.
    void IdUDPServer1UDPRead(std::size_t size)
    {
        // The request's format is checked before the sender is checked with admit_.
        if (!DiscoveryRequest::accepts(buffer_.data(), size) || !admit_(sender_.address())) return;
        std::error_code ec;
        std::string address = socket_.local_endpoint(ec).address().to_string();
        if (ec || address.empty() || address == "0.0.0.0") address = HostAddress();
        if (address.empty()) return;
        // sessionPort_ is asked at each reply, so a TCP restart on another port shows in the next
        // answer.
        const std::string reply = DiscoveryReply::payload(address, sessionPort_());
        // The error_code overload keeps a failed send from throwing on the io thread.
        socket_.send_to(asio::buffer(reply), sender_, 0, ec);
    }

    std::function<std::uint16_t()>& sessionPort_;
    Admit& admit_;
    asio::io_context context_;
    asio::ip::udp::socket socket_;
    asio::ip::udp::endpoint sender_;
    std::array<char, DiscoveryRequest::kMaxAcceptedSize + 1> buffer_{};
    std::thread thread_;
};

DiscoveryResponder::DiscoveryResponder(std::function<std::uint16_t()> sessionPort, Admit admit)
    : sessionPort_(std::move(sessionPort)), admit_(std::move(admit)), port_(kDiscoveryServerPort)
{
}

DiscoveryResponder::~DiscoveryResponder()
{
    deactivate();
}

void DiscoveryResponder::activate()
{
    deactivate();
    // The old socket goes first so its port is free for the new bind. If the constructor throws,
    // socket_ stays empty and active_ stays false.
    socket_ = std::make_unique<Socket>(port_, sessionPort_, admit_);
    active_ = true;
}

void DiscoveryResponder::deactivate()
{
    socket_.reset();
    active_ = false;
}

std::string DiscoveryResponder::HostAddress()
{
    // Passing one byte less keeps the buffer NUL-terminated even if the name is cut.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) return {};
    std::string address;
    char text[INET_ADDRSTRLEN];
    // Only the first result is used. The AF_INET hint makes it a sockaddr_in.
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) address = text;
    ::freeaddrinfo(found);
    return address;
}

}  // namespace lq

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The two UDP datagrams of server discovery.
namespace lq {

inline constexpr std::uint16_t kDiscoveryServerPort = 8751;
inline constexpr std::uint16_t kDiscoveryClientPort = 8750;

// Client to servers: exactly the twelve letters "Lanternquill".
struct DiscoveryRequest {
    static constexpr std::string_view kText = "Lanternquill";
    // Longer datagrams are ignored unread.
    static constexpr std::size_t kMaxAcceptedSize = 15;

    static std::string payload() { return std::string(kText); }

    // The server's acceptance rule: at most 15 bytes that form exactly the text.
    static bool accepts(const void* data, std::size_t size);
};

// Server to one client: "address:port".
struct DiscoveryReply {
    static constexpr std::size_t kMaxSize = 255;

    std::string text;  // the datagram as received
    std::string host;
    std::string port;  // may be empty ("10.0.0.7:")

    static std::string payload(std::string_view address, std::uint16_t port);

    // The client's parsing rule: any datagram of 1 to 255 bytes is a reply;
    // it splits at the first ":", and a reply without one means port 8900.
    static std::optional<DiscoveryReply> parse(const void* data, std::size_t size);
};

}  // namespace lq

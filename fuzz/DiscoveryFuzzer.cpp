// Both sides of the discovery datagrams: the server's acceptance of a request
// and the client's reading of a reply, for any datagram.
#include <cstdint>
#include <cstring>
#include <string>

#include "common/Discovery.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Only the exact twelve letters are a request: nothing longer is ever
    // answered, so no reply is larger than what asked for it by much.
    require(lq::DiscoveryRequest::accepts(data, size) == (text == lq::DiscoveryRequest::kText));

    const auto reply = lq::DiscoveryReply::parse(data, size);
    require(reply.has_value() == (size >= 1 && size <= lq::DiscoveryReply::kMaxSize));
    if (!reply) return 0;
    require(reply->text == text);
    const auto colon = text.find(':');
    if (colon == std::string::npos) {
        require(reply->host == text && reply->port == "8900");
    } else {
        require(reply->host + ":" + reply->port == text);
        require(reply->host.find(':') == std::string::npos);
    }

    // What a server sends for an address is read back as that address.
    const std::string sent = lq::DiscoveryReply::payload(reply->host, static_cast<std::uint16_t>(size * 257));
    for (char c : sent) require(static_cast<unsigned char>(c) <= 0x7F);
    if (sent.size() <= lq::DiscoveryReply::kMaxSize) {
        const auto back = lq::DiscoveryReply::parse(sent.data(), sent.size());
        require(back.has_value() && back->port == std::to_string(static_cast<std::uint16_t>(size * 257)));
    }
    return 0;
}

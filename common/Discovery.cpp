/*
 * Builds and checks the two UDP discovery datagrams. A request is accepted only as the exact token
 * text. A reply is built as "address:port" and parsed back into its text, host and port strings.
 */
#include "common/Discovery.h"

#include <cstring>

#include "common/Protocol.h"
#include "common/Wire.h"

namespace lq {

bool DiscoveryRequest::accepts(const void* data, std::size_t size)
{
    return size <= kMaxAcceptedSize && size == kText.size() && std::memcmp(data, kText.data(), size) == 0;
}

std::string DiscoveryReply::payload(std::string_view address, std::uint16_t port)
{
    return wire::toWireAscii(address) + ":" + std::to_string(port);
}

std::optional<DiscoveryReply> DiscoveryReply::parse(const void* data, std::size_t size)
{
    // An empty or oversized datagram is no reply.
    if (size == 0 || size > kMaxSize) return std::nullopt;
    DiscoveryReply reply;
    reply.text.assign(static_cast<const char*>(data), size);
    const auto colon = reply.text.find(':');
    if (colon == std::string::npos) {
        reply.host = reply.text;
        reply.port = std::to_string(protocol::kDefaultSessionPort);
    } else {
        reply.host = reply.text.substr(0, colon);
        reply.port = reply.text.substr(colon + 1);
    }
    return reply;
}

}  // namespace lq

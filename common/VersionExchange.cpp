/*
 * Runs the version handshake over a ByteStream: offer sends the encoded VersionBlock as a Block
 * and waits for an Integer verdict, while the server reads that Block with receiveOffer, then
 * answer writes the verdict and flushes it.
 */
#include "common/VersionExchange.h"

#include <array>

#include "common/Wire.h"

namespace lq {

protocol::VersionVerdict VersionExchange::offer(ByteStream& stream, const VersionBlock& version)
{
    const auto bytes = version.encode();
    wire::writeBlock(stream, bytes.data(), bytes.size());
    // Any number a server sends is kept as it came.
    return static_cast<protocol::VersionVerdict>(wire::readInteger(stream));
}

VersionBlock VersionExchange::receiveOffer(ByteStream& stream)
{
    std::array<unsigned char, VersionBlock::kSize> bytes{};
    wire::readBlock(stream, bytes.data(), bytes.size());
    return VersionBlock::decode(bytes.data());
}

void VersionExchange::answer(ByteStream& stream, protocol::VersionVerdict verdict)
{
    wire::writeInteger(stream, static_cast<std::int32_t>(verdict));
    stream.flush();
}

}  // namespace lq

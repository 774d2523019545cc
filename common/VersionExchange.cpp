#include "VersionExchange.h"

#include <array>

#include "Wire.h"

namespace lq {

std::int32_t VersionExchange::offer(ByteStream& stream, const VersionBlock& version)
{
    const auto bytes = version.encode();
    wire::writeBlock(stream, bytes.data(), bytes.size());
    return wire::readInteger(stream);
}

VersionBlock VersionExchange::receiveOffer(ByteStream& stream)
{
    std::array<unsigned char, VersionBlock::kSize> bytes{};
    wire::readBlock(stream, bytes.data(), bytes.size());
    return VersionBlock::decode(bytes.data());
}

void VersionExchange::answer(ByteStream& stream, std::int32_t verdict)
{
    wire::writeInteger(stream, verdict);
    stream.flush();
}

}  // namespace lq

#pragma once

#include <cstdint>

#include "ByteStream.h"
#include "WireRecords.h"

namespace lq {

// The first exchange of every session: the client's version block as a Block
// of 16 bytes, and the server's Integer verdict (0 same, 1 the client is
// older, 2 the server is older, -1 no comparison). The verdict is advice;
// neither side ends the session because of it.
class VersionExchange {
public:
    // Client side: sends the block and returns the verdict.
    static std::int32_t offer(ByteStream& stream, const VersionBlock& version);

    // Server side: the client's block (a shorter one is filled up with zeros,
    // a longer one read to its end).
    static VersionBlock receiveOffer(ByteStream& stream);
    static void answer(ByteStream& stream, std::int32_t verdict);
};

}  // namespace lq

#pragma once

#include <cstdint>

#include "common/ByteStream.h"
#include "common/Protocol.h"
#include "common/WireRecords.h"

namespace lq {

// The first exchange of every session: the client's version block as a Block
// of 16 bytes, and the server's verdict (protocol::VersionVerdict) as an
// Integer. The verdict is advice; neither side ends the session because of it.
class VersionExchange {
public:
    // Client side: sends the block and returns the verdict.
    static protocol::VersionVerdict offer(ByteStream& stream, const VersionBlock& version);

    // Server side: the client's block (a shorter one is filled up with zeros,
    // a longer one read to its end).
    static VersionBlock receiveOffer(ByteStream& stream);
    static void answer(ByteStream& stream, protocol::VersionVerdict verdict);
};

}  // namespace lq

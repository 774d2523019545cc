#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/ByteStream.h"

namespace lq {

// The reply to C_ScannersList: Integer count C, then C Lines (an empty one,
// then one per scanner name), then the terminator line "." that C does not
// count. A name that begins with "." travels with one more "." in front.
struct ScannerList {
    // How much of the reply a reader takes.
    enum class Reading {
        // As the client does: nothing after a count below 2, otherwise the C
        // lines; the terminator is left unread (the session ends without it).
        AsClient,
        // Every announced line and the terminator, which must be ".".
        Whole,
    };

    std::vector<std::string> names;
    // The count as it came (what read() found on the wire).
    std::int32_t count = 0;

    void write(ByteStream& stream) const;

    // Throws ProtocolError for a broken stream, or with Reading::Whole, for a
    // missing terminator.
    static ScannerList read(ByteStream& stream, Reading reading = Reading::AsClient);

    // The line form of a name and back.
    static std::string escape(std::string_view name);
    static std::string unescape(std::string_view line);
};

}  // namespace lq

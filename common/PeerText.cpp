/*
 * Escapes control bytes, DEL and backslash in peer text, and cuts it once the escaped output
 * reaches the limit.
 */
#include "common/PeerText.h"

#include <algorithm>

namespace lq {

namespace {

void appendEscaped(std::string& out, unsigned char c)
{
    static constexpr char kHex[] = "0123456789abcdef";
    switch (c) {
        case '\r': out += "\\r"; return;
        case '\n': out += "\\n"; return;
        case '\t': out += "\\t"; return;
        case '\\': out += "\\\\"; return;
        default: break;
    }
    if (c < 0x20 || c == 0x7F) {
        out += "\\x";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0x0F]);
        return;
    }
    out.push_back(static_cast<char>(c));
}

}  // namespace

std::string PeerText(std::string_view text, std::size_t limit)
{
    std::string out;
    out.reserve(std::min(text.size(), limit) + 8);
    std::size_t used = 0;
    // The limit is checked before each byte, so an escape can overrun it by up to three bytes.
    // With limit 4, "abcdef" becomes "abcd... [cut, 6 bytes]".
    for (; used < text.size() && out.size() < limit; ++used) {
        appendEscaped(out, static_cast<unsigned char>(text[used]));
    }
    if (used < text.size()) out += "... [cut, " + std::to_string(text.size()) + " bytes]";
    return out;
}

}  // namespace lq

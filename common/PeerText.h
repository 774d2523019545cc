#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lq {

// How text that came from a peer (a scanner name, a request line) is written
// into a log or trace: bytes below 0x20, 0x7F and the backslash are escaped
// (\r, \n, \t, \\, \xHH), so no peer can end a line, forge an entry or drive
// a terminal; and the result is cut after about `limit` bytes, marked with the
// length the text had, so no peer can fill the disk through the log.
inline constexpr std::size_t kPeerTextLimit = 256;
std::string PeerText(std::string_view text, std::size_t limit = kPeerTextLimit);

}  // namespace lq

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <asio/ip/address.hpp>

namespace lq {

// Who may connect ([Server] AllowedClients): addresses and CIDR ranges, IPv4
// and IPv6, separated by commas. An empty list allows everyone. An IPv6 peer
// that carries an IPv4 address (::ffff:a.b.c.d) is matched as that IPv4
// address.
class ClientAccessList {
public:
    // Reads the setting's text. Entries that are no address or range are left
    // out (they allow nobody) and named in rejected, so the caller can log
    // them; a list whose every entry was rejected allows nobody.
    static ClientAccessList Parse(std::string_view text, std::vector<std::string>* rejected = nullptr);

    bool AllowsEveryone() const { return everyone_; }
    bool Allows(const asio::ip::address& peer) const;
    // The same for an address in text form; text that is no address is refused
    // unless everyone is allowed.
    bool Allows(std::string_view peer) const;

private:
    struct Range {
        bool v6 = false;
        std::array<unsigned char, 16> bytes{};
        unsigned prefix = 0;  // leading bits that must match
    };
    static bool Matches(const Range& range, const asio::ip::address& peer);

    bool everyone_ = true;
    std::vector<Range> ranges_;
};

}  // namespace lq

/*
 * Parses a comma-separated list of IP addresses and prefix ranges, and answers whether a peer
 * address falls in one of them. Parse keeps each valid entry as raw address bytes with a prefix
 * length, and collects the text of invalid entries for the caller. Allows matches a peer against
 * each range in turn. IPv4-mapped IPv6 addresses are turned into IPv4 on both sides, so a client
 * seen over an IPv6 socket matches IPv4 ranges.
 */
#include "server/service/ClientAccessList.h"

#include <array>
#include <charconv>

namespace lq {
namespace {

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

asio::ip::address unmapped(const asio::ip::address& address)
{
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return address;
}

}  // namespace

ClientAccessList ClientAccessList::Parse(std::string_view text, std::vector<std::string>* rejected)
{
    ClientAccessList list;
    bool anyEntry = false;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view entry = trimmed(text.substr(0, comma));
        // A last entry without a comma ends the loop after this pass.
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        // Empty pieces, such as those from ',,' or a trailing comma, are skipped and do not count
        // as entries.
        if (entry.empty()) continue;
        anyEntry = true;

        const std::size_t slash = entry.find('/');
        const std::string addressText(entry.substr(0, slash));
        asio::error_code error;
        asio::ip::address address = asio::ip::make_address(addressText, error);
        bool ok = !error;
        // A range written as IPv4 inside IPv6 counts its bits from the IPv4 part.
        const bool mapped = ok && address.is_v6() && address.to_v6().is_v4_mapped();
        if (ok) address = unmapped(address);

        Range range;
        range.v6 = ok && address.is_v6();
        const unsigned width = range.v6 ? 128 : 32;
        // Without a slash, the entry is a single host with a prefix of the full width.
        range.prefix = width;
        if (ok && slash != std::string_view::npos) {
            const std::string_view bits = entry.substr(slash + 1);
            unsigned prefix = 0;
            const auto [end, status] = std::from_chars(bits.data(), bits.data() + bits.size(), prefix);
            ok = !bits.empty() && status == std::errc() && end == bits.data() + bits.size();
            if (mapped) {
                ok = ok && prefix >= 96;
                prefix -= 96;
            }
            ok = ok && prefix <= width;
            range.prefix = prefix;
        }
        if (!ok) {
            if (rejected) rejected->emplace_back(entry);
            continue;
        }
        if (range.v6) {
            const auto bytes = address.to_v6().to_bytes();
            std::copy(bytes.begin(), bytes.end(), range.bytes.begin());
        } else {
            const auto bytes = address.to_v4().to_bytes();
            std::copy(bytes.begin(), bytes.end(), range.bytes.begin());
        }
        list.ranges_.push_back(range);
    }
    // Only a list with no entries at all admits everyone; a list whose every entry was rejected
    // admits no one.
    list.everyone_ = !anyEntry;
    return list;
}

bool ClientAccessList::Matches(const Range& range, const asio::ip::address& peer)
{
    // IPv4 ranges never match IPv6 peers, and the reverse.
    if (range.v6 != peer.is_v6()) return false;
    std::array<unsigned char, 16> bytes{};
    if (peer.is_v6()) {
        const auto b = peer.to_v6().to_bytes();
        std::copy(b.begin(), b.end(), bytes.begin());
    } else {
        const auto b = peer.to_v4().to_bytes();
        std::copy(b.begin(), b.end(), bytes.begin());
    }
    unsigned left = range.prefix;
    for (std::size_t i = 0; left > 0; ++i) {
        const unsigned take = left >= 8 ? 8 : left;
        // The mask keeps the top take bits of the byte: take 3 gives 0xFF00 >> 3 = 0x1FE0, cut to
        // 0xE0.
        const unsigned char mask = static_cast<unsigned char>(0xFF00u >> take);
        if ((bytes[i] & mask) != (range.bytes[i] & mask)) return false;
        left -= take;
    }
    // A prefix of 0 matches every address of the same family.
    return true;
}

bool ClientAccessList::Allows(const asio::ip::address& peer) const
{
    if (everyone_) return true;
    const asio::ip::address address = unmapped(peer);
    for (const Range& range : ranges_)
        if (Matches(range, address)) return true;
    return false;
}

bool ClientAccessList::Allows(std::string_view peer) const
{
    if (everyone_) return true;
    asio::error_code error;
    const asio::ip::address address = asio::ip::make_address(std::string(peer), error);
    // Text that is not an address is refused.
    return !error && Allows(address);
}

}  // namespace lq

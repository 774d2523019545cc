/*
 * Decides whether a Host header names this computer, and whether an Origin or Referer is the same
 * site as the request. HostPart reduces an authority to a lower-case host and rejects bad ports or
 * characters. Accepts then matches that host against localhost, loopback and interface addresses,
 * the host name in three forms, and the configured names. Interface addresses come from a
 * five-second cache shared by all instances. SameSite compares the scheme, then host and port with
 * the default port filled in on both sides.
 */
#include "server/http/HostCheck.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "common/AsciiText.h"

namespace lq {

namespace {

// The addresses of this computer's interfaces, read again every few seconds.
std::vector<in6_addr> InterfaceAddresses()
{
    // These statics are shared by every caller; the mutex guards both the refresh and the copy
    // that is returned.
    static std::mutex mutex;
    static std::vector<in6_addr> cached;
    static std::chrono::steady_clock::time_point readAt;
    static bool read = false;
    std::lock_guard<std::mutex> lock(mutex);
    const auto now = std::chrono::steady_clock::now();
    // Within five seconds of the last read the cached list is returned. A failed getifaddrs also
    // counts as a read, so it leaves the list empty for those five seconds.
    if (read && now - readAt < std::chrono::seconds(5)) return cached;
    cached.clear();
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) == 0) {
        for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
            if (entry->ifa_addr == nullptr) continue;
            in6_addr address{};
            if (entry->ifa_addr->sa_family == AF_INET) {
                // As IPv4-mapped, so both families compare alike.
                address.s6_addr[10] = 0xff;
                address.s6_addr[11] = 0xff;
                std::memcpy(&address.s6_addr[12], &reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr, 4);
            } else if (entry->ifa_addr->sa_family == AF_INET6) {
                address = reinterpret_cast<sockaddr_in6*>(entry->ifa_addr)->sin6_addr;
            } else {
                continue;
            }
            cached.push_back(address);
        }
        ::freeifaddrs(list);
    }
    readAt = now;
    read = true;
    return cached;
}

// The text as an address (IPv4 as IPv4-mapped); false for names.
bool ParseAddress(const std::string& text, in6_addr& out)
{
    in_addr four{};
    if (::inet_pton(AF_INET, text.c_str(), &four) == 1) {
        // The address is zeroed first so that bytes 0 to 9 match the mapped prefix that
        // IsLocalAddress compares.
        out = in6_addr{};
        out.s6_addr[10] = 0xff;
        out.s6_addr[11] = 0xff;
        std::memcpy(&out.s6_addr[12], &four, 4);
        return true;
    }
    return ::inet_pton(AF_INET6, text.c_str(), &out) == 1;
}

bool NameCharacters(std::string_view name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
    });
}

// "scheme://authority/..." split; false when it is no such URL.
bool SplitUrl(std::string_view url, std::string& scheme, std::string& authority)
{
    const std::size_t colon = url.find("://");
    // The scheme must not be empty, so "://box" fails.
    if (colon == std::string_view::npos || colon == 0) return false;
    scheme = AsciiLower(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    // No user information is part of a site.
    if (rest.find('@') != std::string_view::npos) return false;
    authority = AsciiLower(rest);
    return true;
}

// "host:port" with the scheme's default port made explicit.
std::string WithPort(const std::string& authority, bool tls)
{
    const std::size_t bracket = authority.rfind(']');
    const std::size_t colon = authority.rfind(':');
    // A colon marks a port only if it comes after the closing bracket. For "[::1]" the last colon
    // lies inside the brackets, so ":80" is appended; "box:8080" is returned unchanged.
    const bool hasPort = colon != std::string::npos && (bracket == std::string::npos || colon > bracket);
    if (hasPort) return authority;
    return authority + (tls ? ":443" : ":80");
}

}  // namespace

HostCheck::HostCheck(std::vector<std::string> extraNames)
{
    for (const std::string& name : extraNames) {
        // Each configured name goes through HostPart, so "Scanner.Local.:8080" is stored as
        // "scanner.local" and malformed names are dropped.
        std::string host = HostPart(name);
        if (!host.empty()) extra_.push_back(host);
    }
}

std::string HostCheck::OwnHostName()
{
    // The buffer is zeroed and passed one byte short, so even a truncated name ends with a NUL.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return AsciiLower(name);
}

std::string HostCheck::HostPart(std::string_view authority)
{
    std::string host;
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return {};
        const std::string_view after = authority.substr(close + 1);
        // Only a port may follow the bracket, so "[::1]x" is refused.
        if (!after.empty() && after.front() != ':') return {};
        host = AsciiLower(authority.substr(1, close - 1));
        // A zone (fe80::1%eth0, or %25 as URLs write it) does not change
        // whose address it is.
        host = host.substr(0, host.find('%'));
        in6_addr address{};
        if (::inet_pton(AF_INET6, host.c_str(), &address) != 1) return {};
    } else {
        // An unbracketed IPv6 address such as "::1" splits at its first colon into an empty host,
        // which NameCharacters refuses.
        const std::size_t colon = authority.find(':');
        host = AsciiLower(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            const std::string_view port = authority.substr(colon + 1);
            // The port must be one to five digits, so "box:" and "box:123456" are refused.
            if (port.empty() || port.size() > 5 ||
                !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return {};
        }
        if (!NameCharacters(host)) return {};
    }
    // One trailing dot is dropped, so "box." matches "box"; a lone "." stays as it is.
    if (host.size() > 1 && host.back() == '.') host.pop_back();
    return host;
}

bool HostCheck::IsLocalAddress(const std::string& text)
{
    in6_addr address{};
    if (!ParseAddress(text, address)) return false;
    // The whole of 127/8 and ::1 are this computer.
    static const std::uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(address.s6_addr, mapped, 12) == 0 && address.s6_addr[12] == 127) return true;
    if (IN6_IS_ADDR_LOOPBACK(&address)) return true;
    const auto own = InterfaceAddresses();
    return std::any_of(own.begin(), own.end(),
                       [&](const in6_addr& a) { return std::memcmp(&a, &address, sizeof a) == 0; });
}

bool HostCheck::Accepts(std::string_view header) const
{
    const std::string host = HostPart(header);
    if (host.empty()) return false;
    if (host == "localhost" || IsLocalAddress(host)) return true;
    const std::string own = OwnHostName();
    if (!own.empty()) {
        // For the host name "box.lan", the accepted forms are "box.lan", "box" and "box.local".
        const std::string first = own.substr(0, own.find('.'));
        if (host == own || host == first || host == first + ".local") return true;
    }
    return std::find(extra_.begin(), extra_.end(), host) != extra_.end();
}

bool HostCheck::SameSite(std::string_view origin, std::string_view host, bool tls)
{
    std::string scheme;
    std::string authority;
    if (!SplitUrl(origin, scheme, authority)) return false;
    // An http origin on a TLS listener, or an https origin on a plain one, is another site even
    // when the host is the same.
    if (scheme != (tls ? "https" : "http")) return false;
    return WithPort(authority, tls) == WithPort(AsciiLower(host), tls);
}

}  // namespace lq

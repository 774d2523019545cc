#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace lq {

// The names this computer answers to over HTTP: its addresses, "localhost",
// its host name and "<host name>.local", and the names configured
// (HostNames). A request for any other host is a browser led here by a
// rebinding name and is refused.
class HostCheck {
public:
    explicit HostCheck(std::vector<std::string> extraNames = {});

    // Whether a Host header (name or address, an optional port) names this
    // computer.
    bool Accepts(std::string_view host) const;

    // Whether origin ("scheme://host[:port]", or a Referer URL) is the site
    // a request went to: the same host and port as its Host header, over
    // this listener's scheme.
    static bool SameSite(std::string_view origin, std::string_view host, bool tls);

    // The host part of a Host header or URL authority, in lower case,
    // without brackets, port or IPv6 zone; empty when it is malformed.
    static std::string HostPart(std::string_view authority);
    // Whether address (text form) is one of this computer's.
    static bool IsLocalAddress(const std::string& address);
    // gethostname(), in lower case.
    static std::string OwnHostName();

private:
    std::vector<std::string> extra_;
};

}  // namespace lq

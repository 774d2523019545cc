#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lq {

// One request as the HTTP layer read it, with nothing of the library that
// read it: the resources see only this.
struct HttpRequest {
    std::string method;                                        // "GET", "POST", ...
    std::string path;                                          // the target's path, percent-decoded
    std::string version;                                       // "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> headers;  // as sent, in order
    std::vector<std::pair<std::string, std::string>> query;    // decoded
    std::string body;
    std::string peer;  // the client's address (an IPv4 peer as IPv4)
    std::string localAddress;
    std::uint16_t localPort = 0;
    bool tls = false;
    // What the route's pattern captured ([0] the whole path).
    std::vector<std::string> captures;

    // The first header of that name (any letter case).
    std::optional<std::string> Header(std::string_view name) const;
    // A field of a form body (application/x-www-form-urlencoded), else of
    // the query; empty when absent.
    std::string Param(std::string_view name) const;
    // The media type of the body without parameters, in lower case.
    std::string MediaType() const;

    // Percent-decoding with "+" as a blank, as forms are sent.
    static std::string FormDecode(std::string_view text);
    // "name=value&..." fields, decoded.
    static std::vector<std::pair<std::string, std::string>> FormFields(std::string_view text);
    // Letter case folded as HTTP names compare.
    static bool SameName(std::string_view a, std::string_view b);
};

}  // namespace lq

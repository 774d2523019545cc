/*
 * Reads the [Server] keys of the eSCL side, giving each key that is absent the value it had
 * before.
 */
#include "server/escl/EsclSettings.h"

#include <cctype>

#include "common/AsciiText.h"
#include "server/settings/ServerSettings.h"

namespace lq {

namespace {

std::vector<std::string> Names(const std::string& text)
{
    std::vector<std::string> names;
    std::string name;
    // The extra comma flushes the last name; empty pieces are dropped, so "a, b,,c" gives "a", "b"
    // and "c".
    for (const char c : text + ",") {
        if (c == ',' || std::isspace(static_cast<unsigned char>(c))) {
            if (!name.empty()) names.push_back(name);
            name.clear();
        } else {
            name.push_back(c);
        }
    }
    return names;
}

}  // namespace

EsclSettings EsclSettings::Read(const ServerSettings& settings, const EsclSettings& earlier)
{
    EsclSettings result;
    // The cast keeps the low 16 bits: 70000 becomes 4464.
    result.port = static_cast<std::uint16_t>(settings.integer("Server", "EsclPort", earlier.port, kDefaultPort));
    result.tlsPort =
        static_cast<std::uint16_t>(settings.integer("Server", "EsclTlsPort", earlier.tlsPort, kDefaultTlsPort));
    result.tlsCertificate =
        std::string(TrimBlanks(settings.value("Server", "TlsCertificate").value_or(earlier.tlsCertificate)));
    result.tlsKey = std::string(TrimBlanks(settings.value("Server", "TlsKey").value_or(earlier.tlsKey)));
    const auto names = settings.value("Server", "HostNames");
    // A HostNames key that is present but blank gives an empty list, not the earlier one.
    result.hostNames = names ? Names(*names) : earlier.hostNames;
    // Any nonzero number turns mDNS on.
    result.mdns = settings.integer("Server", "Mdns", earlier.mdns ? 1 : 0, 1) != 0;
    result.location = settings.value("Server", "Location").value_or(earlier.location);
    return result;
}

}  // namespace lq

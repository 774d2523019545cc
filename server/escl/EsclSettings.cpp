#include "server/escl/EsclSettings.h"

#include <cctype>

#include "server/settings/ServerSettings.h"

namespace lq {

namespace {

std::string Trimmed(const std::string& text)
{
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    while (end > start && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(start, end - start);
}

std::vector<std::string> Names(const std::string& text)
{
    std::vector<std::string> names;
    std::string name;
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
    result.port = static_cast<std::uint16_t>(settings.integer("Server", "EsclPort", earlier.port, kDefaultPort));
    result.tlsPort =
        static_cast<std::uint16_t>(settings.integer("Server", "EsclTlsPort", earlier.tlsPort, kDefaultTlsPort));
    result.tlsCertificate = Trimmed(settings.value("Server", "TlsCertificate").value_or(earlier.tlsCertificate));
    result.tlsKey = Trimmed(settings.value("Server", "TlsKey").value_or(earlier.tlsKey));
    const auto names = settings.value("Server", "HostNames");
    result.hostNames = names ? Names(*names) : earlier.hostNames;
    result.mdns = settings.integer("Server", "Mdns", earlier.mdns ? 1 : 0, 1) != 0;
    result.location = settings.value("Server", "Location").value_or(earlier.location);
    return result;
}

}  // namespace lq

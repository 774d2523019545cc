#include "EsclSettings.h"

#include "ServerSettings.h"

namespace lq {

EsclSettings EsclSettings::Read(const ServerSettings& settings)
{
    EsclSettings result;
    result.port = static_cast<std::uint16_t>(settings.integer("Server", "EsclPort", kDefaultPort, kDefaultPort));
    result.mdns = settings.integer("Server", "Mdns", 1, 1) != 0;
    result.allowed = ClientAccessList::Parse(settings.value("Server", "AllowedClients").value_or(std::string()));
    return result;
}

}  // namespace lq

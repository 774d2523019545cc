#include "EsclSettings.h"

#include "ServerSettings.h"

namespace lq {

EsclSettings EsclSettings::Read(const ServerSettings& settings, const EsclSettings& earlier)
{
    EsclSettings result;
    result.port = static_cast<std::uint16_t>(settings.integer("Server", "EsclPort", earlier.port, kDefaultPort));
    result.mdns = settings.integer("Server", "Mdns", earlier.mdns ? 1 : 0, 1) != 0;
    result.location = settings.value("Server", "Location").value_or(earlier.location);
    return result;
}

}  // namespace lq

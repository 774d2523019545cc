#pragma once

#include <cstdint>
#include <string>

namespace lq {

class ServerSettings;

// What Settings.ini says about the eSCL side, section [Server]: the HTTP port
// of the eSCL resources and the web page (EsclPort, 0 = off) and whether to
// announce the scanners by mDNS (Mdns). Who may connect (AllowedClients) the
// service keeps for every listener.
struct EsclSettings {
    static constexpr std::uint16_t kDefaultPort = 8901;

    std::uint16_t port = kDefaultPort;
    bool mdns = true;

    // Like Port, EsclPort and Mdns keep their earlier values (at start the
    // defaults) when absent, a value that is no number gives the default, and
    // only the low 16 bits of EsclPort count.
    static EsclSettings Read(const ServerSettings& settings, const EsclSettings& earlier);
};

}  // namespace lq

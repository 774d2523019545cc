#pragma once

#include <cstdint>
#include <string>

#include "ClientAccessList.h"

namespace lq {

class ServerSettings;

// What Settings.ini says about the eSCL side, section [Server]: the HTTP port
// of the eSCL resources and the web page (EsclPort, 0 = off), whether to
// announce the scanners by mDNS (Mdns) and who may connect (AllowedClients).
struct EsclSettings {
    static constexpr std::uint16_t kDefaultPort = 8901;

    std::uint16_t port = kDefaultPort;
    bool mdns = true;
    ClientAccessList allowed;

    // Like Port, EsclPort and Mdns keep their earlier values (at start the
    // defaults) when absent, a value that is no number gives the default, and
    // only the low 16 bits of EsclPort count. AllowedClients is read whole.
    static EsclSettings Read(const ServerSettings& settings, const EsclSettings& earlier);
};

}  // namespace lq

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
    // Where the scanners stand, for the note= of their mDNS announcement
    // (Location); empty: the host name.
    std::string location;

    // Like Port, EsclPort and Mdns keep their earlier values (at start the
    // defaults) when absent, a value that is no number gives the default, and
    // only the low 16 bits of EsclPort count. Location keeps its earlier
    // value when absent too.
    static EsclSettings Read(const ServerSettings& settings, const EsclSettings& earlier);
};

}  // namespace lq

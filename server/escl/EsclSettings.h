#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lq {

class ServerSettings;

// What Settings.ini says about the eSCL side, section [Server]: the HTTP port
// of the eSCL resources and the web page (EsclPort, 0 = off), the HTTPS port
// of the same resources (EsclTlsPort, 0 = off) with its certificate and key
// files (TlsCertificate, TlsKey; empty = a self-signed pair made at the
// first start), further names the HTTP ports answer to (HostNames), and
// whether to announce the scanners by mDNS (Mdns). Who may connect
// (AllowedClients) the service keeps for every listener.
struct EsclSettings {
    static constexpr std::uint16_t kDefaultPort = 8901;
    static constexpr std::uint16_t kDefaultTlsPort = 8902;

    std::uint16_t port = kDefaultPort;
    std::uint16_t tlsPort = kDefaultTlsPort;
    std::string tlsCertificate;
    std::string tlsKey;
    std::vector<std::string> hostNames;
    bool mdns = true;
    // Where the scanners stand, for the note= of their mDNS announcement
    // (Location); empty: the host name.
    std::string location;

    // Like Port, the ports and Mdns keep their earlier values (at start the
    // defaults) when absent, a value that is no number gives the default, and
    // only the low 16 bits of a port count. The texts keep theirs when
    // absent; HostNames is a list separated by commas or blanks.
    static EsclSettings Read(const ServerSettings& settings, const EsclSettings& earlier);
};

}  // namespace lq

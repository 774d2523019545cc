#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace lq {

class PrivateTempFolder;
class ScannerLease;
class ServerSettings;

// The eSCL side of the server (HTTP resources, web page, mDNS), as the
// service drives it: opened and closed with the other listeners. Built in
// main() from what the service owns, so the service needs none of its parts.
class EsclEndpoint {
public:
    // What the eSCL side shares with the service: the scanners (reached
    // through their lease), the private folder and who may connect.
    struct Parts {
        ScannerLease& lease;
        PrivateTempFolder& temp;
        // Whether AllowedClients names this peer address (in text form).
        std::function<bool(std::string_view peer)> admits;
    };
    using Factory = std::function<std::unique_ptr<EsclEndpoint>(const Parts&)>;

    virtual ~EsclEndpoint() = default;

    // Takes its keys from Settings.ini (applied by the next Restart).
    virtual void Configure(const ServerSettings& settings) = 0;
    // Opens its listener as configured (or leaves it closed); a port that is
    // taken is logged, never thrown.
    virtual void Restart() = 0;
    virtual void Stop() = 0;
    virtual bool Active() const = 0;
    // The port listened on, or 0.
    virtual std::uint16_t Port() const = 0;
    // The raw Disabled value, whenever the service replaces it.
    virtual void SetDisabledScanners(const std::string& raw) = 0;
    // Where it listens, or why it does not, in a few words for people
    // ("TCP port 8901, announced by mDNS", "off (EsclPort=0)", ...).
    virtual std::string Summary() const = 0;
};

}  // namespace lq

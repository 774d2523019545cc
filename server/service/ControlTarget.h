#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lq {

class ServerSettings;

// What the control pipe drives: the service's listeners and the settings a
// Start or Restart reads again.
class ControlTarget {
public:
    virtual ~ControlTarget() = default;

    // Reopens the TCP listener at port and, when allowed, the discovery
    // socket; throws std::system_error when a socket cannot be bound.
    virtual void RestartListeners(std::uint16_t port) = 0;
    virtual void StopListeners() = 0;
    virtual bool TcpActive() const = 0;
    virtual void SetDisabledScanners(std::string value) = 0;
    virtual void SetAllowedClients(std::string_view text) = 0;
    // Takes the eSCL keys of Settings.ini for the next RestartListeners.
    virtual void ConfigureEscl(const ServerSettings& settings) = 0;
};

}  // namespace lq

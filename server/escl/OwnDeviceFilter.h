#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "server/device/SaneRuntime.h"

namespace lq {

// Keeps the server from finding itself: a SANE device of the eSCL backends
// (sane-airscan's "airscan", SANE's own "escl") whose address is this
// computer at the eSCL port, or that sane-airscan found under one of the
// names this server announces by mDNS, is this server's own scanner coming
// back and must not be listed again.
class OwnDeviceFilter {
public:
    // The eSCL port in use; 0 when the listener is closed (nothing is ours).
    void SetPort(std::uint16_t port);
    // The HTTPS port in use, or 0.
    void SetTlsPort(std::uint16_t port);
    // The mDNS service names announced now.
    void SetAnnouncedNames(std::vector<std::string> names);

    // Logs each device it hides, once.
    bool Hides(const SaneDeviceInfo& device);

    // Whether url ("http://host:port/...") leads to this computer at port.
    static bool IsOwnUrl(std::string_view url, std::uint16_t port);
    // The devices sane-airscan is configured with ([devices] in airscan.conf
    // and airscan.d/* of the SANE configuration folders): name -> URL.
    static std::map<std::string, std::string> AirscanDevices();

private:
    bool Own(const SaneDeviceInfo& device, std::uint16_t port, std::uint16_t tlsPort,
             const std::vector<std::string>& announced) const;

    std::mutex mutex_;
    std::uint16_t port_ = 0;
    std::uint16_t tlsPort_ = 0;
    std::vector<std::string> announced_;
    std::set<std::string> logged_;
};

}  // namespace lq

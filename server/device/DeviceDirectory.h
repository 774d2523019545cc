#pragma once

#include <functional>
#include <string>
#include <vector>

#include "server/device/SaneRuntime.h"

namespace lq {

// The scanners as users see them: each SANE device is listed as
// "vendor model"; when several devices share that text, " (device-name)" is
// added to each of them. Names are found again by listed or device name.
class DeviceDirectory {
public:
    // Devices for which hidden says true are left out of every listing (and
    // so cannot be opened by name); the filter applies from the next Refresh.
    using Filter = std::function<bool(const SaneDeviceInfo&)>;
    void SetFilter(Filter hidden) { hidden_ = std::move(hidden); }

    // Lists the devices again; false, with a reason, when SANE cannot.
    bool Refresh(std::string& failure);
    bool Listed() const { return listed_; }
    const std::vector<std::string>& ListedNames() const { return names_; }
    // The device name for a listed name or a device name of the last listing;
    // empty when neither matches. A listed name shared by several devices
    // (as a frontend may have stored it before a second one appeared) gives
    // the first of them.
    std::string Find(const std::string& name) const;
    // What SANE said of a device of the last listing; null for others.
    const SaneDeviceInfo* Info(const std::string& deviceName) const;
    // The first device of the last listing, or empty.
    std::string First() const;
    // The device names of the last listing, in order.
    std::vector<std::string> DeviceNames() const;
    // The listed name of a device of the last listing; empty when it is not
    // listed.
    std::string ListedNameOf(const std::string& deviceName) const;

    // The listed names for these devices, in their order.
    static std::vector<std::string> MakeListedNames(const std::vector<SaneDeviceInfo>& devices);

private:
    static std::string BaseName(const SaneDeviceInfo& device);

    Filter hidden_;
    bool listed_ = false;
    std::vector<SaneDeviceInfo> devices_;
    std::vector<std::string> names_;
};

}  // namespace lq

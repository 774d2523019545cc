/*
 * Keeps the last SANE device listing beside a parallel vector of user-facing names, so names_[i]
 * always belongs to devices_[i]. Refresh replaces both together after the optional hide filter,
 * and the lookups then search that pair. Find tries listed names first, then device names, then
 * the bare vendor-model text.
 */
#include "server/device/DeviceDirectory.h"

#include <map>

namespace lq {

bool DeviceDirectory::Refresh(std::string& failure)
{
    std::vector<SaneDeviceInfo> devices;
    if (!SaneRuntime::ListDevices(devices, failure)) return false;
    // Hidden devices are dropped before names are made, so a hidden twin never adds a "
    // (device-name)" suffix to a visible device.
    if (hidden_) std::erase_if(devices, [this](const SaneDeviceInfo& device) { return hidden_(device); });
    // Both vectors change only after a successful listing, so a failed Refresh keeps the previous
    // listing and names intact.
    devices_ = std::move(devices);
    names_ = MakeListedNames(devices_);
    listed_ = true;
    return true;
}

std::string DeviceDirectory::BaseName(const SaneDeviceInfo& device)
{
    // Vendor "V" and model "M1" give "V M1". A model alone gives "M1". With both empty, the SANE
    // device name is used.
    std::string name = device.vendor;
    if (!device.model.empty()) {
        if (!name.empty()) name += ' ';
        name += device.model;
    }
    return name.empty() ? device.name : name;
}

std::vector<std::string> DeviceDirectory::MakeListedNames(const std::vector<SaneDeviceInfo>& devices)
{
    std::map<std::string, int> uses;
    // The first pass counts each base name so the second can tell which are shared. Two "V M1"
    // devices named dev-a and dev-b become "V M1 (dev-a)" and "V M1 (dev-b)".
    for (const SaneDeviceInfo& device : devices) ++uses[BaseName(device)];
    std::vector<std::string> names;
    names.reserve(devices.size());
    for (const SaneDeviceInfo& device : devices) {
        std::string name = BaseName(device);
        if (uses[name] > 1) name += " (" + device.name + ")";
        names.push_back(std::move(name));
    }
    return names;
}

std::string DeviceDirectory::Find(const std::string& name) const
{
    if (name.empty()) return {};
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        if (names_[i] == name) return devices_[i].name;
    }
    for (const SaneDeviceInfo& device : devices_) {
        if (device.name == name) return device.name;
    }
    // A bare base name stored before a twin appeared still resolves, to the first device that
    // produces it.
    for (const SaneDeviceInfo& device : devices_) {
        if (BaseName(device) == name) return device.name;
    }
    return {};
}

const SaneDeviceInfo* DeviceDirectory::Info(const std::string& deviceName) const
{
    for (const SaneDeviceInfo& device : devices_) {
        if (device.name == deviceName) return &device;
    }
    return nullptr;
}

std::string DeviceDirectory::First() const
{
    return devices_.empty() ? std::string() : devices_.front().name;
}

std::vector<std::string> DeviceDirectory::DeviceNames() const
{
    std::vector<std::string> names;
    names.reserve(devices_.size());
    for (const SaneDeviceInfo& device : devices_) names.push_back(device.name);
    return names;
}

std::string DeviceDirectory::ListedNameOf(const std::string& deviceName) const
{
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        if (devices_[i].name == deviceName) return names_[i];
    }
    return {};
}

}  // namespace lq

#pragma once

#include <string>
#include <vector>

namespace lq {

// What SANE tells about one device.
struct SaneDeviceInfo {
    std::string name;
    std::string vendor;
    std::string model;
    std::string type;
};

// SANE is initialised once per process, on first use.
class SaneRuntime {
public:
    // Initialises SANE when that has not happened yet; false when it failed.
    static bool Ready();
    // Asks every backend for its devices (may be slow with network and USB
    // backends). False, with a reason, when SANE cannot list them.
    static bool ListDevices(std::vector<SaneDeviceInfo>& devices, std::string& failure);
};

}  // namespace lq

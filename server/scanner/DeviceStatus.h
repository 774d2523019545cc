#pragma once

#include <string>

namespace lq {

// A device's answer, as the library knows it; SANE's status codes become these
// at the device boundary.
enum class DeviceStatus {
    Good,
    Unsupported,
    Cancelled,
    Busy,
    Invalid,
    EndOfFrame,
    Jammed,
    NoDocuments,
    CoverOpen,
    IoError,
    NoMemory,
    AccessDenied,
    Other,
};

// The device's own words for a status ("Document feeder jammed", ...).
std::string DeviceStatusText(DeviceStatus status);

}  // namespace lq

#pragma once

#include <string>

#include "server/imagefiles/DeviceStatus.h"

namespace lq {

// The device's own words for a status ("Document feeder jammed", ...).
std::string DeviceStatusText(DeviceStatus status);

}  // namespace lq

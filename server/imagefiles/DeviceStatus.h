#pragma once

namespace lq {

// A device's answer, as the library knows it; SANE's status codes become these
// at the device boundary. Here beside the pages, not with the devices, because
// a page still coming carries the answer it failed with, and the image files
// must not need SANE.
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

}  // namespace lq

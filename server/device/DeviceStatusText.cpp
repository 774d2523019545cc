/*
 * Gives the text for a library status by mapping it back to the matching SANE status code and
 * asking the SANE library for that code's message, so the words are the ones the installed SANE
 * library uses.
 */
#include "server/device/DeviceStatusText.h"

#include <sane/sane.h>

namespace lq {

std::string DeviceStatusText(DeviceStatus status)
{
    switch (status) {
        case DeviceStatus::Good: return sane_strstatus(SANE_STATUS_GOOD);
        case DeviceStatus::Unsupported: return sane_strstatus(SANE_STATUS_UNSUPPORTED);
        case DeviceStatus::Cancelled: return sane_strstatus(SANE_STATUS_CANCELLED);
        case DeviceStatus::Busy: return sane_strstatus(SANE_STATUS_DEVICE_BUSY);
        case DeviceStatus::Invalid: return sane_strstatus(SANE_STATUS_INVAL);
        case DeviceStatus::EndOfFrame: return sane_strstatus(SANE_STATUS_EOF);
        case DeviceStatus::Jammed: return sane_strstatus(SANE_STATUS_JAMMED);
        case DeviceStatus::NoDocuments: return sane_strstatus(SANE_STATUS_NO_DOCS);
        case DeviceStatus::CoverOpen: return sane_strstatus(SANE_STATUS_COVER_OPEN);
        case DeviceStatus::IoError: return sane_strstatus(SANE_STATUS_IO_ERROR);
        case DeviceStatus::NoMemory: return sane_strstatus(SANE_STATUS_NO_MEM);
        case DeviceStatus::AccessDenied: return sane_strstatus(SANE_STATUS_ACCESS_DENIED);
        // Other has no SANE counterpart; it falls through to the fixed English text below, as
        // would any value the cases do not list.
        case DeviceStatus::Other: break;
    }
    return "Unknown device status";
}

}  // namespace lq

#include "server/device/SaneDevice.h"

#include <thread>

#include <sane/sane.h>

#include "server/device/SaneRuntime.h"

namespace lq {

namespace {

// Backends built on sanei_thread start a reader thread in sane_start and
// stop it in sane_cancel with an asynchronous pthread_cancel. Arriving while
// that thread is still setting up (inside malloc, holding its arena's lock),
// the cancel leaves the lock taken and sane_cancel waits for the thread for
// ever. A frame cut short is therefore cancelled no sooner than this after
// its start; frames read to their end need no wait.
constexpr std::chrono::milliseconds kSettleTime{50};
constexpr int kMaxZeroReads = 100000;

}  // namespace

std::unique_ptr<SaneDevice> SaneDevice::Open(const std::string& deviceName, DeviceStatus& status)
{
    if (!SaneRuntime::Ready()) {
        status = DeviceStatus::Other;
        return nullptr;
    }
    SANE_Handle handle = nullptr;
    status = FromSane(sane_open(deviceName.c_str(), &handle));
    if (status != DeviceStatus::Good || handle == nullptr) {
        if (status == DeviceStatus::Good) status = DeviceStatus::Other;
        return nullptr;
    }
    return std::unique_ptr<SaneDevice>(new SaneDevice(handle, deviceName));
}

SaneDevice::SaneDevice(void* handle, std::string name) : handle_(handle), name_(std::move(name)) {}

SaneDevice::~SaneDevice()
{
    Cancel();
    sane_close(handle_);
}

std::optional<SaneOption> SaneDevice::Find(std::string_view optionName) const
{
    // Option 0 is the option count; asking for every descriptor also lets
    // backends that insist on it know the option was looked at.
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle_, i);
        if (d == nullptr) return std::nullopt;
        if (d->name != nullptr && optionName == d->name && d->type != SANE_TYPE_GROUP) return SaneOption(handle_, i);
    }
}

DeviceStatus SaneDevice::Start()
{
    const DeviceStatus status = FromSane(sane_start(handle_));
    if (status == DeviceStatus::Good) {
        streaming_ = true;
        sentData_ = false;
        started_ = std::chrono::steady_clock::now();
    }
    return status;
}

DeviceStatus SaneDevice::Parameters(FrameParameters& parameters)
{
    SANE_Parameters p{};
    const DeviceStatus status = FromSane(sane_get_parameters(handle_, &p));
    if (status != DeviceStatus::Good) return status;
    switch (p.format) {
        case SANE_FRAME_GRAY: parameters.format = FrameParameters::Format::Gray; break;
        case SANE_FRAME_RGB: parameters.format = FrameParameters::Format::Rgb; break;
        case SANE_FRAME_RED: parameters.format = FrameParameters::Format::Red; break;
        case SANE_FRAME_GREEN: parameters.format = FrameParameters::Format::Green; break;
        case SANE_FRAME_BLUE: parameters.format = FrameParameters::Format::Blue; break;
        default: parameters.format = FrameParameters::Format::Other; break;
    }
    parameters.lastFrame = p.last_frame != SANE_FALSE;
    parameters.bytesPerLine = p.bytes_per_line;
    parameters.pixelsPerLine = p.pixels_per_line;
    parameters.lines = p.lines;
    parameters.depth = p.depth;
    return DeviceStatus::Good;
}

DeviceStatus SaneDevice::Read(std::uint8_t* data, int maxLength, int& length)
{
    SANE_Int got = 0;
    const DeviceStatus status = FromSane(sane_read(handle_, data, maxLength, &got));
    length = got;
    if (got > 0) sentData_ = true;
    // An end before any data is no real end: the reader may still be starting.
    if (status == DeviceStatus::EndOfFrame && sentData_) streaming_ = false;
    return status;
}

DeviceStatus SaneDevice::ReadSome(std::uint8_t* data, int maxLength, int& length)
{
    for (int zeroReads = 0; zeroReads <= kMaxZeroReads; ++zeroReads) {
        const DeviceStatus status = Read(data, maxLength, length);
        if (status != DeviceStatus::Good || length > 0) return status;
        std::this_thread::yield();
    }
    length = 0;
    return DeviceStatus::IoError;
}

void SaneDevice::Cancel()
{
    if (streaming_) std::this_thread::sleep_until(started_ + kSettleTime);
    streaming_ = false;
    sane_cancel(handle_);
}

DeviceStatus SaneDevice::FromSane(int status)
{
    switch (static_cast<SANE_Status>(status)) {
        case SANE_STATUS_GOOD: return DeviceStatus::Good;
        case SANE_STATUS_UNSUPPORTED: return DeviceStatus::Unsupported;
        case SANE_STATUS_CANCELLED: return DeviceStatus::Cancelled;
        case SANE_STATUS_DEVICE_BUSY: return DeviceStatus::Busy;
        case SANE_STATUS_INVAL: return DeviceStatus::Invalid;
        case SANE_STATUS_EOF: return DeviceStatus::EndOfFrame;
        case SANE_STATUS_JAMMED: return DeviceStatus::Jammed;
        case SANE_STATUS_NO_DOCS: return DeviceStatus::NoDocuments;
        case SANE_STATUS_COVER_OPEN: return DeviceStatus::CoverOpen;
        case SANE_STATUS_IO_ERROR: return DeviceStatus::IoError;
        case SANE_STATUS_NO_MEM: return DeviceStatus::NoMemory;
        case SANE_STATUS_ACCESS_DENIED: return DeviceStatus::AccessDenied;
    }
    return DeviceStatus::Other;
}

}  // namespace lq

#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/device/SaneOption.h"
#include "server/imagefiles/DeviceStatus.h"

namespace lq {

// The layout of one frame, as the device announces it after a start.
struct FrameParameters {
    enum class Format { Gray, Rgb, Red, Green, Blue, Other };
    Format format = Format::Other;
    bool lastFrame = true;
    int bytesPerLine = 0;
    int pixelsPerLine = 0;
    int lines = 0;  // -1: not known before the frame ends
    int depth = 0;
};

// An open SANE device; closed (after cancelling any scan) when destroyed.
class SaneDevice {
public:
    // Opens the device of this SANE name; null with the reason in status.
    static std::unique_ptr<SaneDevice> Open(const std::string& deviceName, DeviceStatus& status);
    ~SaneDevice();
    SaneDevice(const SaneDevice&) = delete;
    SaneDevice& operator=(const SaneDevice&) = delete;

    const std::string& Name() const { return name_; }
    // The option of this name, if the device has one.
    std::optional<SaneOption> Find(std::string_view optionName) const;

    DeviceStatus Start();
    DeviceStatus Parameters(FrameParameters& parameters);
    DeviceStatus Read(std::uint8_t* data, int maxLength, int& length);
    // Some bytes of the frame (length > 0), its end, or a failure. Blocking
    // reads give data or an end; a backend that keeps answering with nothing
    // is given a while and then taken for broken.
    DeviceStatus ReadSome(std::uint8_t* data, int maxLength, int& length);
    // Ends the scan cycle; safe at any time. A frame that was started and
    // has not ended is given a short moment since its start first (see
    // kSettleTime in the source).
    void Cancel();

    // A SANE status code as the library's status.
    static DeviceStatus FromSane(int status);

private:
    SaneDevice(void* handle, std::string name);

    void* handle_;
    std::string name_;
    // A frame was started and the device has not yet ended it after sending
    // its data.
    bool streaming_ = false;
    bool sentData_ = false;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace lq

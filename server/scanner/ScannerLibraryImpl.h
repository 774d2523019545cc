#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "server/device/DeviceDirectory.h"
#include "server/device/DeviceSettings.h"
#include "server/device/PageSource.h"
#include "server/device/SaneDevice.h"
#include "server/imagefiles/EncoderSettings.h"
#include "server/imagefiles/FileFolder.h"
#include "server/imagefiles/ImageFileWriter.h"
#include "server/imagefiles/MultipageFile.h"
#include "server/imagefiles/TraceWriter.h"
#include "server/scanner/ScannerLibrary.h"

namespace lq {

// The parts of the library and the state between calls. Members are declared
// so that the trace outlives everything that writes to it and the device
// outlives its settings and its page source.
class ScannerLibrary::Impl {
public:
    TraceWriter trace;
    std::string applicationName;
    std::string error;
    DeviceDirectory directory;
    std::size_t cursor = 0;
    std::unique_ptr<SaneDevice> device;
    std::unique_ptr<DeviceSettings> settings;
    std::unique_ptr<PageSource> pages;
    // Each device's area at its first opening. Some backends keep the last
    // area set across openings, which must not become the next session's
    // default layout.
    std::map<std::string, ScanArea> defaultAreas;
    int units = 0;
    // The pixel type asked for; pages the device gives richer are made into
    // it in software. -1: none asked since the opening.
    int pixelType = -1;
    DeviceStatus lastStatus = DeviceStatus::Good;
    bool multiTransfer = false;
    int transferCount = -1;
    EncoderSettings encoder;
    FileFolder folder;
    std::uint64_t imageLimit = std::numeric_limits<std::uint64_t>::max();
    bool overLimit = false;
    ScannerLibrary::ScannerFilter accepts;
    ScannerLibrary::FeederObserver feederObserver;
    ImageFileWriter fileWriter{encoder, folder, trace};
    MultipageFile multipage{encoder, folder, trace};

    void Fail(const std::string& text);

    bool RequireDevice(const char* operation);

    // A page whose lines are still coming is read to its end before anything
    // else reaches the device: backends answer nothing else in the middle of
    // a frame, and cutting one short can stall them.
    void Settle();

    // SANE devices take no settings in the middle of a scan cycle; a pending
    // page is dropped first.
    void BeforeChange();

    TransferRules Rules() const;

    double Dpi() const { return settings ? settings->Resolution() : 0.0; }

    // Whether the filter lets this device be opened; a refusal is the
    // operation's failure.
    bool Accepted(const std::string& deviceName, const std::string& asked);

    bool Open(const std::string& deviceName, const std::string& asked);

    bool Close();

    bool SetArea(const ScanArea& area, bool covering = false);

    // The one wrapper of every operation. An operation that can fail first
    // clears the error of the one before; one on the device fails, named,
    // when none is open; whatever the body throws becomes the failure.
    enum class Clears { Error, Nothing };
    template <typename Result, typename Body>
    Result Guard(Clears clears, const char* deviceOperation, Result fallback, Body&& body) noexcept
    {
        try {
            if (clears == Clears::Error) {
                error.clear();
                overLimit = false;
            }
            if (deviceOperation == nullptr || RequireDevice(deviceOperation)) return body();
        } catch (const std::exception& e) {
            Fail(std::string("Internal failure: ") + e.what());
        } catch (...) {
            Fail("Internal failure");
        }
        return fallback;
    }

    template <typename Result, typename Body>
    Result Run(Result fallback, Body&& body) noexcept
    {
        return Guard(Clears::Error, nullptr, std::move(fallback), std::forward<Body>(body));
    }

    template <typename Result, typename Body>
    Result RunOnDevice(const char* operation, Result fallback, Body&& body) noexcept
    {
        return Guard(Clears::Error, operation, std::move(fallback), std::forward<Body>(body));
    }

    // Reads and trace lines leave the last operation's error as it is.
    template <typename Result, typename Body>
    Result Query(Result fallback, Body&& body) noexcept
    {
        return Guard(Clears::Nothing, nullptr, std::move(fallback), std::forward<Body>(body));
    }

    // Makes a page the device gave richer than asked into the pixel type
    // asked, once it has come whole; false (the failure held) when it failed
    // on the way or memory ran out.
    bool Convert(PageResult& page);

    // SetRegion and SetCoveringRegion.
    void SetRegion(const char* operation, double left, double top, double right, double bottom, bool covering);

    // Runs a setting of the open device that reports through `failure`.
    template <typename Body>
    void Setting(const char* operation, Body&& body) noexcept
    {
        RunOnDevice(operation, 0, [&] {
            std::string failure;
            BeforeChange();
            if (!body(failure)) Fail(failure);
            return 0;
        });
    }
};

}  // namespace lq

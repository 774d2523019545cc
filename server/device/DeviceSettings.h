#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server/device/SaneDevice.h"
#include "server/imagefiles/TraceWriter.h"

namespace lq {

// A scan area in millimetres from the device's origin.
struct ScanArea {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

// The library's TWAIN-style settings put onto the options of one SANE device:
// pixel type -> mode and depth, resolution, area, contrast and brightness,
// feeder and duplex -> source. Each setter asks for the nearest value the
// device allows and traces what the device then holds; a value the device
// refuses leaves the device's own, and the setter says why in `failure`.
// Backends answer no questions while a page is being scanned, so the last
// values read are kept and given in the meantime.
class DeviceSettings {
public:
    DeviceSettings(SaneDevice& device, TraceWriter& trace);

    // 0 black and white (Lineart, or Gray at depth 1), 1 gray, 2 colour.
    bool SetPixelType(int pixelType, std::string& failure);
    bool SetResolution(double dpi, std::string& failure);
    // The resolution the device holds; 0 when it has none.
    double Resolution() const;
    // TWAIN levels -1000..1000 spread over the device's own range.
    bool SetContrast(double value, std::string& failure);
    bool SetBrightness(double value, std::string& failure);

    // covering: the corners go outward to the device's steps, so that the
    // area scanned holds all of the one asked; otherwise to the nearest.
    bool SetArea(const ScanArea& area, std::string& failure, bool covering = false);
    ScanArea Area() const;
    // The area the device held when it was opened, unless replaced.
    const ScanArea& DefaultArea() const { return defaultArea_; }
    void SetDefaultArea(const ScanArea& area) { defaultArea_ = area; }
    // The largest area the device offers; false when it has no geometry.
    bool PhysicalArea(ScanArea& area) const;
    // The largest area, or for a device without geometry options the area of
    // the page it announces now (it scans all of what it has); false when
    // neither is known.
    bool ScanSize(ScanArea& area) const;

    bool SetFeeder(bool on, std::string& failure);
    bool SetDuplex(bool on, std::string& failure);
    bool FeederSelected() const;
    // A document sensor's reading, when the device has one.
    std::optional<bool> DocumentSensor() const;

    // Which sources the device offers: a flatbed (also a device without a
    // source choice), a feeder, a feeder that scans both sides.
    void Sources(bool& flatbed, bool& feeder, bool& duplex) const;
    // The resolutions to offer, ascending: the device's own list, or the
    // common steps its range allows (and its limits when none fits).
    std::vector<int> Resolutions() const;

private:
    bool SetLevel(const char* optionName, const char* label, double value, std::string& failure);
    bool SetLength(const char* optionName, double mm, std::string& failure,
                   SaneOption::Rounding rounding = SaneOption::Rounding::Nearest);
    double Length(const char* optionName) const;
    bool SetSource(const std::string& source, std::string& failure);
    std::string Source() const;
    std::string Refused(const std::string& what, DeviceStatus status);

    SaneDevice& device_;
    TraceWriter& trace_;
    ScanArea defaultArea_;
    mutable std::map<std::string, double> lastNumbers_;
    mutable std::string lastSource_;
};

}  // namespace lq

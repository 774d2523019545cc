/*
 * Turns frontend scan settings into SANE options of one device, looked up by name through
 * SaneDevice: pixel type, resolution, contrast and brightness, the scan area in millimetres, and
 * source, feeder and duplex. Each outcome is written to the trace. Backends name modes and sources
 * differently, so choices are matched without case, by a standard name or by hint words. Lengths
 * are in millimetres here and converted through the current resolution when an option counts
 * pixels, so the resolution should be set before the area. Readers cache the last values read and
 * return them when a later read fails.
 */
#include "server/device/DeviceSettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>
#include <vector>

#include "server/device/DeviceStatusText.h"
#include "server/imagefiles/NumberText.h"

namespace lq {

namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr const char* kModeOption = "mode";
constexpr const char* kDepthOption = "depth";
constexpr const char* kResolutionOption = "resolution";
constexpr const char* kSourceOption = "source";
constexpr const char* kLeft = "tl-x";
constexpr const char* kTop = "tl-y";
constexpr const char* kRight = "br-x";
constexpr const char* kBottom = "br-y";

std::string Lower(std::string text)
{
    // Each byte goes through unsigned char, because std::tolower on a negative char is undefined.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool Contains(const std::string& text, const char* part)
{
    // Only the text is lowered, so every part passed in must already be lowercase.
    return Lower(text).find(part) != std::string::npos;
}

bool IsFeederSource(const std::string& source)
{
    // Any text naming a feeder, an ADF or duplex counts, so every duplex source is also a feeder
    // source. Any other source is treated as a flatbed.
    return Contains(source, "adf") || Contains(source, "feeder") || Contains(source, "duplex") ||
           Contains(source, "automatic document");
}

bool IsDuplexSource(const std::string& source)
{
    return Contains(source, "duplex");
}

// Gray modes whose pixels are only black and white.
bool IsScreenedMode(const std::string& mode)
{
    return Contains(mode, "halftone") || Contains(mode, "dither") || Contains(mode, "diffusion");
}

// The first choice equal to one of the standard names, else the first that
// contains one of the hints.
std::string PickChoice(const std::vector<std::string>& choices, const char* standard,
                       std::initializer_list<const char*> hints)
{
    // An exact match, ignoring case, wins over hints. Hints are tried in their order, so for
    // choices {"Black", "Lineart Mode"} with hints {"lineart", "black"}, "Lineart Mode" is picked.
    for (const std::string& choice : choices) {
        if (Lower(choice) == Lower(standard)) return choice;
    }
    for (const char* hint : hints) {
        for (const std::string& choice : choices) {
            if (Contains(choice, hint)) return choice;
        }
    }
    return {};
}

std::string AreaText(const ScanArea& area)
{
    return NumberText::General(area.left) + ", " + NumberText::General(area.top) + ", " +
           NumberText::General(area.right) + ", " + NumberText::General(area.bottom) + " mm";
}

}  // namespace

DeviceSettings::DeviceSettings(SaneDevice& device, TraceWriter& trace) : device_(device), trace_(trace)
{
    defaultArea_ = Area();
}

std::string DeviceSettings::Refused(const std::string& what, DeviceStatus status)
{
    // The message is traced and also returned, so callers can store it in failure in one step.
    const std::string text = what + " refused by the device: " + DeviceStatusText(status);
    trace_.Line(text);
    return text;
}

bool DeviceSettings::SetPixelType(int pixelType, std::string& failure)
{
    // Pixel types 0, 1 and 2 select black and white, gray and colour, as the switch below shows.
    if (pixelType < 0 || pixelType > 2) {
        failure = "Pixel type " + std::to_string(pixelType) + " is not supported";
        trace_.Line(failure);
        return false;
    }
    auto mode = device_.Find(kModeOption);
    // Without a settable mode the call still succeeds. Types 0 and 1 are then made from whatever
    // the device delivers, in software.
    if (!mode || !mode->Settable()) {
        trace_.Line("The device has no scan mode to set" +
                    std::string(pixelType == 2 ? ""
                                               : "; what it gives is made into pixel type " +
                                                     std::to_string(pixelType) + " in software"));
        return true;
    }
    const std::vector<std::string> choices = mode->Choices();
    // Looks the depth option up on each call and is true only when it is settable and its nearest
    // allowed value is exactly bits.
    const auto depthAllows = [&](int bits) {
        auto depthOption = device_.Find(kDepthOption);
        return depthOption && depthOption->Settable() && depthOption->Nearest(bits) == bits;
    };
    // The mode for each pixel type, when the device has one: a true gray
    // before a dithered or halftoned one, whose pixels are black and white.
    const std::string lineart = PickChoice(choices, "Lineart", {"lineart", "line art", "binary", "black"});
    // Exact "Gray" or a named true gray comes first. Otherwise the first gray-named mode that is
    // not halftone, dither or diffusion is used.
    std::string gray = PickChoice(choices, "Gray", {"true gray", "true grey"});
    if (gray.empty()) {
        for (const std::string& choice : choices) {
            const bool grayName = Contains(choice, "gray") || Contains(choice, "grey");
            if (grayName && !IsScreenedMode(choice)) {
                gray = choice;
                break;
            }
        }
    }
    const std::string colour = PickChoice(choices, "Color", {"color", "colour"});
    std::string wanted;
    // Depth 8 holds for gray and colour. Only a black-and-white mode changes it to 1.
    int depth = 8;
    switch (pixelType) {
        case 0:
            depth = 1;
            wanted = lineart;
            // Without a line-art mode, black and white is gray at one bit;
            // some devices keep their depth option in line-art mode.
            if (wanted.empty() && !gray.empty() && depthAllows(1)) wanted = gray;
            break;
        case 1: wanted = gray; break;
        default: wanted = colour; break;
    }
    if (wanted.empty()) {
        // A richer mode, made into the pixel type asked in software.
        wanted = pixelType == 0 && !gray.empty() ? gray : colour;
        depth = 8;
        if (wanted.empty()) {
            failure = "The device has no scan mode for pixel type " + std::to_string(pixelType);
            trace_.Line(failure);
            return false;
        }
        trace_.Line("The device has no scan mode for pixel type " + std::to_string(pixelType) + "; its mode " + wanted +
                    " is made into it in software");
    }
    // The mode is set before the depth because the allowed depths may depend on the mode.
    const DeviceStatus status = mode->SetText(wanted);
    if (status != DeviceStatus::Good) {
        failure = Refused("Scan mode " + wanted, status);
        return false;
    }
    // Setting the mode may reload the options, so the depth is looked up anew.
    if (depthAllows(depth)) {
        const DeviceStatus depthStatus = device_.Find(kDepthOption)->SetNumber(depth);
        if (depthStatus != DeviceStatus::Good) {
            failure = Refused("Depth " + std::to_string(depth), depthStatus);
            return false;
        }
    }
    // The trace reports what the device holds afterwards, read through fresh lookups, not what was
    // asked.
    std::string heldMode;
    mode = device_.Find(kModeOption);
    if (mode) mode->GetText(heldMode);
    std::string line = "Pixel type " + std::to_string(pixelType) + ": mode " + heldMode;
    double heldDepth = 0.0;
    auto depthOption = device_.Find(kDepthOption);
    if (depthOption && depthOption->GetNumber(heldDepth)) line += ", depth " + NumberText::General(heldDepth);
    trace_.Line(line);
    return true;
}

bool DeviceSettings::SetResolution(double dpi, std::string& failure)
{
    // The negated test also rejects NaN.
    if (!(dpi > 0.0)) {
        failure = "Resolution " + NumberText::General(dpi) + " is not valid";
        trace_.Line(failure);
        return false;
    }
    bool any = false;
    // A settable "resolution" option that accepts the value ends the loop. Otherwise x-resolution
    // and y-resolution are each set when present, and any refusal fails at once.
    for (const char* name : {kResolutionOption, "x-resolution", "y-resolution"}) {
        auto option = device_.Find(name);
        if (!option || !option->Settable()) continue;
        any = true;
        const DeviceStatus status = option->SetNumber(dpi);
        if (status != DeviceStatus::Good) {
            failure = Refused("Resolution " + NumberText::General(dpi), status);
            return false;
        }
        if (std::string_view(name) == kResolutionOption) break;
    }
    if (!any) {
        failure = "The device has no resolution to set";
        trace_.Line(failure);
        return false;
    }
    trace_.Line("Resolution " + NumberText::General(dpi) + " asked, device holds " + NumberText::General(Resolution()));
    return true;
}

double DeviceSettings::Resolution() const
{
    // A present option that cannot be read gives its cached last value and does not fall through
    // to x-resolution.
    for (const char* name : {kResolutionOption, "x-resolution"}) {
        double value = 0.0;
        auto option = device_.Find(name);
        if (option && option->GetNumber(value)) return lastNumbers_[name] = value;
        if (option) return lastNumbers_[name];
    }
    return 0.0;
}

bool DeviceSettings::SetLevel(const char* optionName, const char* label, double value, std::string& failure)
{
    // The frontend scale runs -1000..1000, and NaN fails this test as well.
    if (!(value >= -1000.0 && value <= 1000.0)) {
        failure = std::string(label) + " " + NumberText::General(value) + " is outside -1000..1000";
        trace_.Line(failure);
        return false;
    }
    auto option = device_.Find(optionName);
    if (!option || !option->Settable()) {
        trace_.Line(std::string("The device has no ") + optionName + "; " + label + " left as it is");
        return true;
    }
    double minimum = -1000.0;
    double maximum = 1000.0;
    option->Limits(minimum, maximum);
    // The scale is mapped linearly onto the option's limits. With limits 0..255, value 0 gives 0 +
    // 1000/2000 × 255 = 127.5, and -1000 gives 0.
    const double deviceValue = minimum + (value + 1000.0) / 2000.0 * (maximum - minimum);
    const DeviceStatus status = option->SetNumber(deviceValue);
    if (status != DeviceStatus::Good) {
        failure = Refused(std::string(label) + " " + NumberText::General(value), status);
        return false;
    }
    double held = 0.0;
    // The device may round or clamp, so the trace shows the value read back.
    option->GetNumber(held);
    trace_.Line(std::string(label) + " " + NumberText::General(value) + ": device holds " + NumberText::General(held));
    return true;
}

bool DeviceSettings::SetContrast(double value, std::string& failure)
{
    return SetLevel("contrast", "Contrast", value, failure);
}

bool DeviceSettings::SetBrightness(double value, std::string& failure)
{
    return SetLevel("brightness", "Brightness", value, failure);
}

double DeviceSettings::Length(const char* optionName) const
{
    auto option = device_.Find(optionName);
    double value = 0.0;
    if (!option) return 0.0;
    // When the read fails, the last value cached for this option is used.
    if (option->GetNumber(value))
        lastNumbers_[optionName] = value;
    else
        value = lastNumbers_[optionName];
    if (option->GetUnit() == SaneOption::Unit::Pixel) {
        const double dpi = Resolution();
        // Pixel counts become millimetres: 2550 pixels at 300 dpi give 2550 / 300 × 25.4 = 215.9
        // mm. With no known resolution the result is 0.
        return dpi > 0.0 ? value / dpi * kMillimetresPerInch : 0.0;
    }
    return value;
}

bool DeviceSettings::SetLength(const char* optionName, double mm, std::string& failure, SaneOption::Rounding rounding)
{
    auto option = device_.Find(optionName);
    // An absent or read-only edge counts as success, so an area may be set only in part.
    if (!option || !option->Settable()) return true;
    double value = mm;
    // At 300 dpi, 215.9 mm asks for 2550 pixels.
    if (option->GetUnit() == SaneOption::Unit::Pixel) value = mm / kMillimetresPerInch * Resolution();
    const DeviceStatus status = option->SetNumber(value, rounding);
    if (status != DeviceStatus::Good) {
        failure = Refused(std::string(optionName) + " " + NumberText::General(mm) + " mm", status);
        return false;
    }
    return true;
}

bool DeviceSettings::SetArea(const ScanArea& area, std::string& failure, bool covering)
{
    if (!device_.Find(kRight)) {
        failure = "The device has no scan area to set";
        trace_.Line(failure);
        return false;
    }
    const ScanArea before = Area();
    bool ok = true;
    // Backends may refuse a top-left corner beyond the current bottom-right
    // one, so each axis is set in the order that keeps them apart.
    using Rounding = SaneOption::Rounding;
    // When covering, low edges round down and high edges round up, so the held area encloses the
    // one asked. Otherwise each edge rounds to nearest.
    const Rounding lowSide = covering ? Rounding::Down : Rounding::Nearest;
    const Rounding highSide = covering ? Rounding::Up : Rounding::Nearest;
    const auto axis = [&](const char* low, const char* high, double lowMm, double highMm, double currentHigh) {
        // With the current right edge at 100 mm, asking for left 150 and right 200 sets right to
        // 200 first, so left never passes right.
        if (lowMm > currentHigh) {
            // SetLength runs before the && test, so one refusal does not stop the other edges.
            // failure keeps the last refusal.
            ok = SetLength(high, highMm, failure, highSide) && ok;
            ok = SetLength(low, lowMm, failure, lowSide) && ok;
        } else {
            ok = SetLength(low, lowMm, failure, lowSide) && ok;
            ok = SetLength(high, highMm, failure, highSide) && ok;
        }
    };
    axis(kLeft, kRight, area.left, area.right, before.right);
    axis(kTop, kBottom, area.top, area.bottom, before.bottom);
    trace_.Line("Area " + AreaText(area) + " asked, device holds " + AreaText(Area()));
    return ok;
}

ScanArea DeviceSettings::Area() const
{
    return ScanArea{Length(kLeft), Length(kTop), Length(kRight), Length(kBottom)};
}

bool DeviceSettings::PhysicalArea(ScanArea& area) const
{
    double minimum = 0.0;
    double maximum = 0.0;
    auto right = device_.Find(kRight);
    auto bottom = device_.Find(kBottom);
    // Both far edges come from the maxima of br-x and br-y, and without them there is no physical
    // area.
    if (!right || !bottom || !right->Limits(minimum, area.right) || !bottom->Limits(minimum, area.bottom)) return false;
    area.left = 0.0;
    area.top = 0.0;
    auto left = device_.Find(kLeft);
    // Near edges come from the minima of tl-x and tl-y and stay 0 when those limits are
    // unavailable.
    if (left && left->Limits(minimum, maximum)) area.left = minimum;
    auto top = device_.Find(kTop);
    if (top && top->Limits(minimum, maximum)) area.top = minimum;
    // The unit of br-x decides the conversion for all four edges.
    if (right->GetUnit() == SaneOption::Unit::Pixel) {
        const double dpi = Resolution();
        const double scale = dpi > 0.0 ? kMillimetresPerInch / dpi : 0.0;
        area = ScanArea{area.left * scale, area.top * scale, area.right * scale, area.bottom * scale};
    }
    return true;
}

bool DeviceSettings::ScanSize(ScanArea& area) const
{
    // Frame parameters are used only when the option limits give nothing. For example, 2480 pixels
    // by 3508 lines at 300 dpi give about 210 by 297 mm.
    if (PhysicalArea(area)) return true;
    FrameParameters frame;
    const double dpi = Resolution();
    if (device_.Parameters(frame) != DeviceStatus::Good || frame.pixelsPerLine <= 0 || frame.lines <= 0 || dpi <= 0.0)
        return false;
    area = ScanArea{0.0, 0.0, frame.pixelsPerLine / dpi * kMillimetresPerInch, frame.lines / dpi * kMillimetresPerInch};
    return true;
}

std::string DeviceSettings::Source() const
{
    std::string source;
    auto option = device_.Find(kSourceOption);
    // A missing option or a failed read returns the last source read.
    if (option && option->GetText(source)) lastSource_ = source;
    return lastSource_;
}

bool DeviceSettings::SetSource(const std::string& source, std::string& failure)
{
    auto option = device_.Find(kSourceOption);
    // A device without a source option reports Unsupported through the same refusal path.
    const DeviceStatus status = option ? option->SetText(source) : DeviceStatus::Unsupported;
    if (status != DeviceStatus::Good) {
        failure = Refused("Source " + source, status);
        return false;
    }
    trace_.Line("Source " + source + " asked, device holds " + Source());
    return true;
}

bool DeviceSettings::FeederSelected() const
{
    return IsFeederSource(Source());
}

bool DeviceSettings::SetFeeder(bool on, std::string& failure)
{
    auto option = device_.Find(kSourceOption);
    const std::string current = Source();
    // When the current source is already on the wanted side, nothing is set. An unreadable, empty
    // source counts as the flatbed.
    if (IsFeederSource(current) == on) {
        trace_.Line(std::string("Feeder ") + (on ? "on" : "off") + ": source stays " +
                    (current.empty() ? "as it is" : current));
        return true;
    }
    const std::vector<std::string> choices = option ? option->Choices() : std::vector<std::string>{};
    std::string pick;
    for (const std::string& choice : choices) {
        // Turning on prefers a simplex feeder. Turning off takes the first choice that is not a
        // feeder.
        if (on ? IsFeederSource(choice) && !IsDuplexSource(choice) : !IsFeederSource(choice)) {
            pick = choice;
            break;
        }
    }
    // A duplex-only feeder is accepted when no simplex one exists.
    if (pick.empty() && on) {
        for (const std::string& choice : choices) {
            if (IsFeederSource(choice)) {
                pick = choice;
                break;
            }
        }
    }
    if (pick.empty()) {
        failure = on ? "The device has no document feeder" : "The device has no flatbed";
        trace_.Line(failure);
        return false;
    }
    return SetSource(pick, failure);
}

bool DeviceSettings::SetDuplex(bool on, std::string& failure)
{
    auto source = device_.Find(kSourceOption);
    const std::vector<std::string> choices = source ? source->Choices() : std::vector<std::string>{};
    const std::string current = Source();
    if (on) {
        // Duplex through the source comes first. On picks the first duplex source, and off moves
        // from a duplex source to a simplex feeder so the feeder stays in use. Off with a
        // non-duplex source falls through and clears the options below.
        if (IsDuplexSource(current)) return true;
        for (const std::string& choice : choices) {
            if (IsDuplexSource(choice)) return SetSource(choice, failure);
        }
    } else if (IsDuplexSource(current)) {
        for (const std::string& choice : choices) {
            if (IsFeederSource(choice) && !IsDuplexSource(choice)) return SetSource(choice, failure);
        }
    }
    // Some backends keep duplex apart from the source.
    if (auto flag = device_.Find("duplex"); flag && flag->Settable() && flag->GetType() == SaneOption::Type::Bool) {
        const DeviceStatus status = flag->SetNumber(on ? 1.0 : 0.0);
        if (status != DeviceStatus::Good) {
            failure = Refused(std::string("Duplex ") + (on ? "on" : "off"), status);
            return false;
        }
        trace_.Line(std::string("Duplex ") + (on ? "on" : "off"));
        return true;
    }
    if (auto mode = device_.Find("adf-mode"); mode && mode->Settable()) {
        // Chosen like modes: exact "Duplex" or "Simplex", else a choice containing that word.
        const std::string pick = PickChoice(mode->Choices(), on ? "Duplex" : "Simplex", {on ? "duplex" : "simplex"});
        if (!pick.empty()) {
            const DeviceStatus status = mode->SetText(pick);
            if (status != DeviceStatus::Good) {
                failure = Refused("ADF mode " + pick, status);
                return false;
            }
            trace_.Line("ADF mode " + pick);
            return true;
        }
    }
    // Turning duplex off on a device with no way to set it is not an error.
    if (!on) return true;
    failure = "The device cannot scan both sides";
    trace_.Line(failure);
    return false;
}

std::optional<bool> DeviceSettings::DocumentSensor() const
{
    // The first readable option decides, and any nonzero value means a document is present.
    // nullopt means none of these options can be read.
    for (const char* name : {"page-loaded", "adf-loaded", "document-loaded", "paper-loaded"}) {
        auto option = device_.Find(name);
        double value = 0.0;
        if (option && option->GetNumber(value)) return value != 0.0;
    }
    return std::nullopt;
}

void DeviceSettings::Sources(bool& flatbed, bool& feeder, bool& duplex) const
{
    flatbed = feeder = duplex = false;
    auto source = device_.Find(kSourceOption);
    const std::vector<std::string> choices = source ? source->Choices() : std::vector<std::string>{};
    if (choices.empty()) {
        // Without a choice list, the current source alone decides, and an unreadable source counts
        // as the flatbed.
        flatbed = !IsFeederSource(Source());
        feeder = !flatbed;
    }
    for (const std::string& choice : choices) {
        if (IsDuplexSource(choice)) duplex = true;
        if (IsFeederSource(choice))
            feeder = true;
        else
            flatbed = true;
    }
    // A feeder without a duplex source may still scan both sides through a boolean duplex option
    // or a duplex adf-mode choice, the same routes SetDuplex tries.
    if (feeder && !duplex) {
        if (auto flag = device_.Find("duplex"); flag && flag->GetType() == SaneOption::Type::Bool) duplex = true;
        if (auto mode = device_.Find("adf-mode"))
            duplex = duplex || !PickChoice(mode->Choices(), "Duplex", {"duplex"}).empty();
    }
}

std::vector<int> DeviceSettings::Resolutions() const
{
    std::vector<int> values;
    auto option = device_.Find(kResolutionOption);
    if (!option) option = device_.Find("x-resolution");
    if (!option) return values;
    const auto add = [&](double dpi) {
        // Values are rounded to whole dpi, and only positive values not yet listed are kept.
        const int rounded = static_cast<int>(std::lround(dpi));
        if (rounded > 0 && std::find(values.begin(), values.end(), rounded) == values.end()) values.push_back(rounded);
    };
    for (double dpi : option->Numbers()) add(dpi);
    double minimum = 0.0;
    double maximum = 0.0;
    if (values.empty() && option->Limits(minimum, maximum)) {
        // For a range, common steps are kept when the range holds them within 0.01. A step-1 range
        // 50..600 gives 75, 100, 150, 200, 240, 300, 400 and 600.
        static constexpr int kSteps[] = {75, 100, 150, 200, 240, 300, 400, 600, 1200, 2400, 4800};
        for (int step : kSteps) {
            if (step >= minimum && step <= maximum && std::fabs(option->Nearest(step) - step) < 0.01) add(step);
        }
        if (values.empty()) {
            // When no common step fits, the range ends are offered.
            add(minimum);
            add(maximum);
        }
    }
    if (values.empty()) {
        double current = 0.0;
        // With neither a list nor a range, the current value is the only choice offered.
        if (option->GetNumber(current)) add(current);
    }
    std::sort(values.begin(), values.end());
    return values;
}

}  // namespace lq

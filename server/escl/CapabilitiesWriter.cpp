/*
 * Builds the eSCL ScannerCapabilities XML for one scanner. Write adds the identity fields and
 * then, for each source the scanner has, an input block from AddInputCaps. That block turns the
 * scanner's size in inches into 1/300-inch units and lists the fixed colour modes, content types,
 * formats and intents along with the scanner's resolutions. The platen gets one block; the feeder
 * gets a simplex block, a duplex block when duplex is offered, and its options.
 */
#include "server/escl/CapabilitiesWriter.h"

#include <algorithm>
#include <cmath>

#include "server/escl/EsclScanner.h"
#include "server/escl/EsclXml.h"

namespace lq {

namespace {

std::string SerialNumber(const std::string& uuid)
{
    std::string serial;
    // Every hyphen is dropped, so a UUID written as 8-4-4-4-12 hex digits becomes 32 characters.
    for (char c : uuid) {
        if (c != '-') serial += c;
    }
    return serial;
}

long long ThreeHundredths(double inches)
{
    // Rounds to the nearest 1/300 inch: 8.5 inches gives 2550, and 11.69 gives 3507.
    return std::llround(inches * 300.0);
}

void AddInputCaps(pugi::xml_node parent, const char* name, const EsclScanner& scanner)
{
    const ScannerFacts& facts = scanner.facts;
    pugi::xml_node caps = parent.append_child(name);
    // Sizes are raised to at least kMinimumSize, so a scanner that reports zero or tiny dimensions
    // still gives a maximum no smaller than the minimum.
    const long long width = std::max<long long>(ThreeHundredths(facts.widthInches), CapabilitiesWriter::kMinimumSize);
    const long long height = std::max<long long>(ThreeHundredths(facts.heightInches), CapabilitiesWriter::kMinimumSize);
    EsclXml::Add(caps, "scan:MinWidth", CapabilitiesWriter::kMinimumSize);
    EsclXml::Add(caps, "scan:MaxWidth", width);
    EsclXml::Add(caps, "scan:MinHeight", CapabilitiesWriter::kMinimumSize);
    EsclXml::Add(caps, "scan:MaxHeight", height);
    // Only one scan region per request is offered.
    EsclXml::Add(caps, "scan:MaxScanRegions", 1);

    pugi::xml_node profile = caps.append_child("scan:SettingProfiles").append_child("scan:SettingProfile");
    pugi::xml_node modes = profile.append_child("scan:ColorModes");
    for (const char* mode : CapabilitiesWriter::kColorModes) EsclXml::Add(modes, "scan:ColorMode", mode);
    pugi::xml_node contents = profile.append_child("scan:ContentTypes");
    for (const char* type : {"Photo", "Text", "TextAndPhoto"}) EsclXml::Add(contents, "pwg:ContentType", type);
    pugi::xml_node formats = profile.append_child("scan:DocumentFormats");
    for (const char* format : CapabilitiesWriter::kFormats) EsclXml::Add(formats, "pwg:DocumentFormat", format);
    // Each format is listed twice, under the pwg element name and under the scan one.
    for (const char* format : CapabilitiesWriter::kFormats) EsclXml::Add(formats, "scan:DocumentFormatExt", format);
    pugi::xml_node discrete =
        profile.append_child("scan:SupportedResolutions").append_child("scan:DiscreteResolutions");
    for (int dpi : facts.resolutions) {
        pugi::xml_node resolution = discrete.append_child("scan:DiscreteResolution");
        EsclXml::Add(resolution, "scan:XResolution", dpi);
        EsclXml::Add(resolution, "scan:YResolution", dpi);
    }
    pugi::xml_node spaces = profile.append_child("scan:ColorSpaces");
    EsclXml::Add(spaces, "scan:ColorSpace", "RGB");

    pugi::xml_node intents = caps.append_child("scan:SupportedIntents");
    for (const char* intent : {"Document", "TextAndGraphic", "Photo", "Preview"})
        EsclXml::Add(intents, "scan:Intent", intent);
    // back() is taken as the highest resolution, which holds when facts.resolutions is ascending;
    // an empty list gives 0.
    const int best = facts.resolutions.empty() ? 0 : facts.resolutions.back();
    EsclXml::Add(caps, "scan:MaxOpticalXResolution", best);
    EsclXml::Add(caps, "scan:MaxOpticalYResolution", best);
    for (const char* margin :
         {"scan:RiskyLeftMargin", "scan:RiskyRightMargin", "scan:RiskyTopMargin", "scan:RiskyBottomMargin"})
        EsclXml::Add(caps, margin, 0);
}

}  // namespace

std::string CapabilitiesWriter::Write(const EsclScanner& scanner, const std::string& baseUrl)
{
    const ScannerFacts& facts = scanner.facts;
    pugi::xml_document document;
    pugi::xml_node root = EsclXml::Begin(document, "scan:ScannerCapabilities");
    EsclXml::Add(root, "pwg:Version", "2.63");
    EsclXml::Add(root, "pwg:MakeAndModel", scanner.name);
    // The UUID stands for the serial number: stable for each scanner on this
    // machine, and it tells nothing of how the device is reached.
    EsclXml::Add(root, "pwg:SerialNumber", SerialNumber(scanner.uuid));
    if (!facts.vendor.empty()) EsclXml::Add(root, "scan:Manufacturer", facts.vendor);
    EsclXml::Add(root, "scan:UUID", scanner.uuid);
    // These paths are appended straight to baseUrl, so it must not end in a slash.
    EsclXml::Add(root, "scan:AdminURI", baseUrl + "/");
    EsclXml::Add(root, "scan:IconURI", baseUrl + "/icon.png");
    // A source block appears only for the sources the scanner has, so a scanner with neither gives
    // capabilities with no input at all.
    if (facts.flatbed) AddInputCaps(root.append_child("scan:Platen"), "scan:PlatenInputCaps", scanner);
    if (facts.feeder) {
        pugi::xml_node adf = root.append_child("scan:Adf");
        AddInputCaps(adf, "scan:AdfSimplexInputCaps", scanner);
        if (facts.duplex) AddInputCaps(adf, "scan:AdfDuplexInputCaps", scanner);
        // The feeder capacity is a fixed 50 sheets, not asked of the device.
        EsclXml::Add(adf, "scan:FeederCapacity", 50);
        pugi::xml_node options = adf.append_child("scan:AdfOptions");
        EsclXml::Add(options, "scan:AdfOption", "DetectPaperLoaded");
        if (facts.duplex) EsclXml::Add(options, "scan:AdfOption", "Duplex");
    }
    return EsclXml::Text(document);
}

}  // namespace lq

/*
 * Turns a ScanSettings XML body into an EsclScanRequest. pugixml parses the body, the root element
 * must be ScanSettings, and a Reader then walks every element. The Reader fills the request field
 * by field and stops at the first value it rejects. ScanRegion blocks are read whole by
 * ReadRegion, while all other elements are matched by local name wherever they sit. The document
 * format and the duplex rule are settled only after the walk. Each failure leaves a fixed reason
 * of this code in the caller's string.
 */
#include "server/escl/ScanSettingsReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <vector>

#include <pugixml.hpp>

#include "common/AsciiText.h"
#include "server/escl/EsclXml.h"

namespace lq {

namespace {

// Beyond any real page at any resolution, in 1/300 inch.
constexpr long long kLargestLength = 1'000'000;
// This cap bounds every resolution, so the cast to int in ReadField cannot overflow.
constexpr int kLargestResolution = 100'000;

// Accepts only a whole, non-negative decimal up to limit, with blanks trimmed. " 600 " gives 600,
// while "600dpi", "+600", "-1" and an empty text all fail and leave out untouched.
bool Number(const pugi::xml_node& node, long long limit, long long& out)
{
    const std::string_view text = TrimBlanks(node.child_value());
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 || value > limit)
        return false;
    out = value;
    return true;
}

// Compares local names, so scan:InputSource and InputSource both match.
bool Is(const pugi::xml_node& node, std::string_view localName)
{
    return EsclXml::LocalName(node.name()) == localName;
}

class Reader {
public:
    explicit Reader(std::string& failure) : failure_(failure) {}

    bool Read(const pugi::xml_node& root)
    {
        // The tree is walked with an explicit stack: a deep document costs
        // memory in proportion to its size, never the call stack.
        std::vector<pugi::xml_node> pending;
        // Children go on in reverse so that they come off in document order.
        for (pugi::xml_node child = root.last_child(); child; child = child.previous_sibling())
            pending.push_back(child);
        // The walk is depth-first, so fields are met in document order at any depth.
        while (!pending.empty()) {
            const pugi::xml_node node = pending.back();
            pending.pop_back();
            if (node.type() != pugi::node_element) continue;
            // A region is read whole and its children are not pushed, so its Width or Height are
            // never taken as other fields.
            if (Is(node, "ScanRegion")) {
                if (!ReadRegion(node)) return false;
                continue;
            }
            // Elements that ReadField does not know pass, and their children are still searched,
            // so settings wrapped in other elements are found at any depth.
            if (!ReadField(node)) return false;
            for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling())
                pending.push_back(child);
        }
        if (format_) request_.format = *format_;
        // DocumentFormatExt wins whatever the order. DocumentFormat application/pdf together with
        // DocumentFormatExt image/png gives image/png. With neither element, the default
        // image/jpeg stands and passes the check below.
        if (formatExt_) request_.format = *formatExt_;
        if (request_.format != "image/jpeg" && request_.format != "image/png" && request_.format != "application/pdf")
            return Fail("the document format is not offered (image/jpeg, image/png, application/pdf)");
        // The flatbed has one side, so Duplex true together with Platen is dropped. Because this
        // runs after the walk, the order of the two elements does not matter.
        if (request_.source == EsclScanRequest::Source::Platen) request_.duplex = false;
        return true;
    }

    const EsclScanRequest& Request() const { return request_; }

private:
    bool Fail(std::string reason)
    {
        failure_ = std::move(reason);
        return false;
    }

    bool ReadField(const pugi::xml_node& node)
    {
        const std::string_view value = TrimBlanks(node.child_value());
        if (Is(node, "InputSource")) {
            if (value == "Platen")
                request_.source = EsclScanRequest::Source::Platen;
            else if (value == "Feeder")
                request_.source = EsclScanRequest::Source::Feeder;
            else
                return Fail("the input source is not offered (Platen, Feeder)");
        } else if (Is(node, "ColorMode")) {
            // The 16-bit colour and grey modes are accepted and scanned as their 8-bit kinds.
            if (value == "RGB24" || value == "RGB48")
                request_.colorMode = EsclScanRequest::ColorMode::Color;
            else if (value == "Grayscale8" || value == "Grayscale16")
                request_.colorMode = EsclScanRequest::ColorMode::Grayscale;
            else if (value == "BlackAndWhite1")
                request_.colorMode = EsclScanRequest::ColorMode::BlackAndWhite;
            else
                return Fail("the colour mode is not offered (RGB24, Grayscale8, BlackAndWhite1)");
        } else if (Is(node, "XResolution") || Is(node, "YResolution")) {
            // Y counts only until an X resolution is seen. YResolution 600 then XResolution 300
            // gives 300, the reverse order gives 300 too, and YResolution alone gives 600.
            long long dpi = 0;
            // Zero is refused too, and the cap keeps the cast to int in range.
            if (!Number(node, kLargestResolution, dpi) || dpi == 0) return Fail("a resolution is not a valid number");
            // X decides; Y counts only where X is missing.
            if (Is(node, "XResolution") || !xResolution_) request_.resolution = static_cast<int>(dpi);
            if (Is(node, "XResolution")) xResolution_ = true;
        } else if (Is(node, "DocumentFormatExt")) {
            formatExt_ = std::string(value);
        } else if (Is(node, "DocumentFormat")) {
            format_ = std::string(value);
        } else if (Is(node, "Duplex")) {
            // Some clients write the XML boolean capitalised ("True").
            const auto is = [&](std::string_view word) {
                // value is lowered one character at a time and compared with the lower-case word,
                // so True and TRUE both match.
                return value.size() == word.size() &&
                       std::equal(value.begin(), value.end(), word.begin(),
                                  [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
            };
            // 1 and 0 are accepted as well; any other word fails the whole request.
            if (is("true") || value == "1")
                request_.duplex = true;
            else if (is("false") || value == "0")
                request_.duplex = false;
            else
                return Fail("Duplex is neither true nor false");
        }
        // Elements that match no branch are accepted and change nothing.
        return true;
    }

    bool ReadRegion(const pugi::xml_node& region)
    {
        EsclScanRequest::Region r;
        bool width = false;
        bool height = false;
        // Only the direct children of the region are looked at, and an offset left out stays 0.
        for (pugi::xml_node node = region.first_child(); node; node = node.next_sibling()) {
            if (node.type() != pugi::node_element) continue;
            bool ok = true;
            if (Is(node, "XOffset")) {
                ok = Number(node, kLargestLength, r.x);
            } else if (Is(node, "YOffset")) {
                ok = Number(node, kLargestLength, r.y);
            } else if (Is(node, "Width")) {
                ok = Number(node, kLargestLength, r.width);
                width = true;
            } else if (Is(node, "Height")) {
                ok = Number(node, kLargestLength, r.height);
                height = true;
            } else if (Is(node, "ContentRegionUnits")) {
                // The units value is itself compared by local name, so a prefixed
                // ThreeHundredthsOfInches passes.
                if (EsclXml::LocalName(TrimBlanks(node.child_value())) != "ThreeHundredthsOfInches")
                    return Fail("the region is not given in 1/300 inch");
            }
            if (!ok) return Fail("a region length is not a valid number");
        }
        // Both sizes must be given and above 0, while the offsets may be missing.
        if (!width || !height || r.width == 0 || r.height == 0)
            return Fail("the region lacks its width or height, or one of them is 0");
        // Only the first region counts: one region per scan is offered.
        if (!request_.region) request_.region = r;
        // A later region is still checked, so a bad second region fails the request even though it
        // is never used.
        return true;
    }

    std::string& failure_;
    EsclScanRequest request_;
    std::optional<std::string> format_;
    std::optional<std::string> formatExt_;
    bool xResolution_ = false;
};

}  // namespace

std::optional<EsclScanRequest> ScanSettingsReader::Read(std::string_view body, std::string& failure)
{
    pugi::xml_document document;
    // pugixml knows XML's own five entities and no others; it fetches nothing.
    const pugi::xml_parse_result parsed = document.load_buffer(body.data(), body.size());
    // parsed.description() is pugixml's own message, so no bytes of the body reach failure.
    if (!parsed) {
        failure = std::string("the ScanSettings document is not well-formed XML: ") + parsed.description();
        return std::nullopt;
    }
    const pugi::xml_node root = document.document_element();
    // An empty document, or one with another root element, is refused before any field is read.
    if (!root || !Is(root, "ScanSettings")) {
        failure = "the document is no ScanSettings";
        return std::nullopt;
    }
    Reader reader(failure);
    if (!reader.Read(root)) return std::nullopt;
    return reader.Request();
}

}  // namespace lq

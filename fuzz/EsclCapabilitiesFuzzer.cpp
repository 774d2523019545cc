// The XML the server writes carries text from outside: scanner names from
// SANE (from the network, for network scanners) and the Host a client named.
// Whatever that text is, the documents stay well-formed and give it back.
#include <cstdint>
#include <string>

#include <pugixml.hpp>

#include "server/escl/CapabilitiesWriter.h"
#include "server/escl/EsclScanner.h"
#include "server/escl/EsclXml.h"
#include "server/escl/StatusWriter.h"

namespace {

void require(bool condition)
{
    if (!condition) __builtin_trap();
}

// What a reader gets back of a text: line ends as line feeds, and nothing of
// a text that is only blanks (pugixml drops such text by default).
std::string AsRead(std::string text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out.find_first_not_of(" \t\n") == std::string::npos ? std::string() : out;
}

// The document holds nothing XML 1.0 cannot carry.
void RequireCarriable(const std::string& document)
{
    require(lq::EsclXml::Carriable(document) == document);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // name NUL host
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find('\0');
    lq::EsclScanner scanner;
    scanner.name = input.substr(0, cut);
    const std::string host = cut == std::string::npos ? std::string() : input.substr(cut + 1);
    scanner.path = "eSCL";
    scanner.uuid = "00000000-0000-5000-8000-000000000000";
    scanner.facts.model = scanner.name;
    scanner.facts.flatbed = size % 2 == 0;
    scanner.facts.feeder = !scanner.facts.flatbed || size % 3 == 0;
    scanner.facts.duplex = size % 5 == 0;
    scanner.facts.widthInches = static_cast<double>(size % 40);
    scanner.facts.heightInches = static_cast<double>(size % 17);
    scanner.facts.resolutions = {75, 300};

    const std::string text = lq::CapabilitiesWriter::Write(scanner, host);
    RequireCarriable(text);
    pugi::xml_document caps;
    require(caps.load_string(text.c_str()));
    const pugi::xml_node root = caps.child("scan:ScannerCapabilities");
    require(root);
    require(AsRead(lq::EsclXml::Carriable(scanner.name)) == root.child_value("pwg:MakeAndModel"));
    require(AsRead(lq::EsclXml::Carriable(host + "/")) == root.child_value("scan:AdminURI"));

    const std::string state =
        lq::StatusWriter::Write(true, host, {{"/eSCL/ScanJobs/" + host, host, 1, 2, "Completed", ""}});
    RequireCarriable(state);
    pugi::xml_document status;
    require(status.load_string(state.c_str()));
    require(status.child("scan:ScannerStatus"));
    return 0;
}

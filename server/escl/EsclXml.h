#pragma once

#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace lq {

// The two eSCL namespaces with the prefixes every client expects: some match
// element names by their literal prefix, not by namespace.
class EsclXml {
public:
    static constexpr const char* kScanNamespace = "http://schemas.hp.com/imaging/escl/2011/05/03";
    static constexpr const char* kPwgNamespace = "http://www.pwg.org/schemas/2010/12/sm";

    // A document with the XML declaration and a root element of this name
    // that declares both prefixes.
    static pugi::xml_node Begin(pugi::xml_document& document, const char* rootName);
    // The text as XML 1.0 can carry it: UTF-8 sequences that are broken, and
    // control characters other than tab, line feed and carriage return,
    // become "?".
    static std::string Carriable(std::string_view text);
    // Appends <name>text</name> (text made carriable) and returns it.
    static pugi::xml_node Add(pugi::xml_node parent, const char* name, std::string_view text);
    static pugi::xml_node Add(pugi::xml_node parent, const char* name, long long number);
    // The document as UTF-8 text.
    static std::string Text(const pugi::xml_document& document);

    // An element's name without its prefix ("scan:ColorMode" -> "ColorMode").
    static std::string_view LocalName(std::string_view name);
};

}  // namespace lq

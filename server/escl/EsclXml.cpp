/*
 * Builds and writes the XML of eSCL answers with pugixml: Begin starts a document whose root
 * declares the scan and pwg prefixes, Add appends text or number elements, sending text through
 * Carriable, and Text writes the result as UTF-8.
 */
#include "server/escl/EsclXml.h"

#include <sstream>

namespace lq {

pugi::xml_node EsclXml::Begin(pugi::xml_document& document, const char* rootName)
{
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = document.append_child(rootName);
    root.append_attribute("xmlns:scan") = kScanNamespace;
    root.append_attribute("xmlns:pwg") = kPwgNamespace;
    return root;
}

std::string EsclXml::Carriable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4; a stray
        // continuation byte or one from 0xF8 up gives 0.
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A sequence cut short by the end of the text is not whole.
        bool whole = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        // Overlong forms, surrogates and what lies beyond U+10FFFF are no
        // characters either.
        if (whole && length > 1) {
            const auto c1 = static_cast<unsigned char>(text[i + 1]);
            // For example, C0 80 is overlong, ED A0 80 a surrogate, and F4 90 lies beyond
            // U+10FFFF.
            whole = !(c == 0xC0 || c == 0xC1 || (c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0) ||
                      (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90) || c > 0xF4);
        }
        if (!whole || (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) {
            out.push_back('?');
            i += whole ? length : 1;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

pugi::xml_node EsclXml::Add(pugi::xml_node parent, const char* name, std::string_view text)
{
    pugi::xml_node node = parent.append_child(name);
    node.text().set(Carriable(text).c_str());
    return node;
}

pugi::xml_node EsclXml::Add(pugi::xml_node parent, const char* name, long long number)
{
    pugi::xml_node node = parent.append_child(name);
    node.text().set(number);
    return node;
}

std::string EsclXml::Text(const pugi::xml_document& document)
{
    std::ostringstream out;
    // format_no_declaration only stops pugixml adding a default declaration; the one Begin
    // appended is still written.
    document.save(out, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

std::string_view EsclXml::LocalName(std::string_view name)
{
    // rfind uses the last colon; a name without one comes back unchanged.
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

}  // namespace lq

#include "EsclXml.h"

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

pugi::xml_node EsclXml::Add(pugi::xml_node parent, const char* name, std::string_view text)
{
    pugi::xml_node node = parent.append_child(name);
    node.text().set(std::string(text).c_str());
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
    document.save(out, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

std::string_view EsclXml::LocalName(std::string_view name)
{
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

}  // namespace lq

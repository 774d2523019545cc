/*
 * Reads a parsed request: headers by case-insensitive name, the media type of its body, and form
 * fields from a urlencoded body or from the query. Param searches the body's fields before the
 * query, so a posted field wins over a URL parameter of the same name.
 */
#include "server/http/HttpRequest.h"

#include <cctype>

#include "common/AsciiText.h"

namespace lq {

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool HttpRequest::SameName(std::string_view a, std::string_view b)
{
    return AsciiEqualNoCase(a, b);
}

std::optional<std::string> HttpRequest::Header(std::string_view name) const
{
    // The first header with the name wins, and later duplicates are never returned.
    for (const auto& [key, value] : headers) {
        if (SameName(key, name)) return value;
    }
    return std::nullopt;
}

std::string HttpRequest::MediaType() const
{
    std::string type = Header("Content-Type").value_or(std::string());
    // "Text/HTML; charset=utf-8" gives "text/html"; without the header the result is an empty
    // string.
    return AsciiLower(TrimBlanks(std::string_view(type).substr(0, type.find(';'))));
}

std::string HttpRequest::FormDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> HttpRequest::FormFields(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> fields;
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        const std::string_view field = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        // Empty fields, as in "a=1&&b=2", are skipped, and a field without "=" gets an empty
        // value.
        if (field.empty()) continue;
        const std::size_t equals = field.find('=');
        if (equals == std::string_view::npos)
            fields.emplace_back(FormDecode(field), std::string());
        else
            fields.emplace_back(FormDecode(field.substr(0, equals)), FormDecode(field.substr(equals + 1)));
    }
    return fields;
}

std::string HttpRequest::Param(std::string_view name) const
{
    if (MediaType() == "application/x-www-form-urlencoded") {
        // The body is split again on every call. Duplicate fields keep their order, and the first
        // one is returned.
        for (const auto& [key, value] : FormFields(body)) {
            if (key == name) return value;
        }
    }
    for (const auto& [key, value] : query) {
        if (key == name) return value;
    }
    // A missing name and an empty value both give an empty string.
    return {};
}

}  // namespace lq

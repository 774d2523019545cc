/*
 * Splits the raw disabled-scanner setting into names and answers case-insensitive lookups. First
 * one space after each comma is dropped. Then names are cut at commas, and a quoted name runs to
 * its closing quote.
 */
#include "server/settings/DisabledScannerList.h"

#include <algorithm>
#include <cctype>

namespace lq {

namespace {

// Only one space is dropped per comma: "A, B" becomes "A,B", while "A,  B" keeps " B" with one
// space.
std::string withPlainCommas(std::string_view raw)
{
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        text.push_back(raw[i]);
        if (raw[i] == ',' && i + 1 < raw.size() && raw[i + 1] == ' ') ++i;
    }
    return text;
}

// Compares byte by byte with tolower, so names of different length never match.
bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

DisabledScannerList::DisabledScannerList(std::string_view raw)
{
    const std::string text = withPlainCommas(raw);
    std::size_t i = 0;
    while (i < text.size()) {
        std::string name;
        if (text[i] == '"') {
            // Quoted: up to the closing quote, a doubled quote standing for one.
            ++i;
            // With no closing quote, the name takes the rest of the text.
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        name.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                name.push_back(text[i++]);
            }
        } else {
            // A comma right at i gives an empty name, so "A,,B" yields "A", "", "B".
            const std::size_t comma = std::min(text.find(',', i), text.size());
            name = text.substr(i, comma - i);
            i = comma;
        }
        names_.push_back(std::move(name));
        // A trailing comma adds a final empty name: "A,B," yields "A", "B", "". Empty raw text
        // yields no names.
        if (i < text.size() && text[i] == ',') {
            ++i;
            if (i == text.size()) names_.emplace_back();
        }
    }
}

bool DisabledScannerList::contains(std::string_view name) const
{
    return std::any_of(names_.begin(), names_.end(),
                       [&](const std::string& disabled) { return sameIgnoringCase(disabled, name); });
}

}  // namespace lq

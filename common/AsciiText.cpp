/*
 * Locale-free ASCII helpers for lowering, case-blind comparing and trimming; bytes outside A to Z
 * keep their value.
 */
#include "common/AsciiText.h"

namespace lq {

namespace {

char LowerChar(char c)
{
    // Adds the letter offset, so 'Q' becomes 'q'; other bytes, non-ASCII included, pass unchanged.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

std::string AsciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = LowerChar(c);
    return out;
}

bool AsciiEqualNoCase(std::string_view a, std::string_view b)
{
    // Lowering keeps each byte in place, so differing lengths cannot match.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerChar(a[i]) != LowerChar(b[i])) return false;
    return true;
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace lq

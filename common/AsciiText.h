#pragma once

#include <string>
#include <string_view>

namespace lq {

// ASCII case and blanks, the same in every locale: for the names, keys and
// values of settings files, HTTP heads and XML, never for text people read.

// The text with A to Z in lower case.
std::string AsciiLower(std::string_view text);
// Whether the two are equal but for the case of A to Z.
bool AsciiEqualNoCase(std::string_view a, std::string_view b);
// The text without the blanks at its ends: space, tab, CR, LF, VT and FF.
std::string_view TrimBlanks(std::string_view text);

}  // namespace lq

/*
 * Formats doubles with std::to_chars, which ignores the locale, into a 64-byte buffer. Fixed then
 * trims the text to its shortest form.
 */
#include "server/imagefiles/NumberText.h"

#include <charconv>

namespace lq {

std::string NumberText::General(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

std::string NumberText::Fixed(double value, int decimals)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, result.ptr);
    // Only text with a point is trimmed, so 300 keeps its zeros: "1.500" becomes "1.5" and "2.000"
    // becomes "2".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // A small negative number rounded to zero, such as -0.0001 at 3 decimals, gives "-0.000",
    // which trims to "-0".
    if (text == "-0") text = "0";
    return text;
}

}  // namespace lq

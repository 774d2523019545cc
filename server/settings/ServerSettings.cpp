/*
 * Reads an INI-style settings file into a map and answers lookups by string or by 32-bit integer.
 * Each entry is keyed by the lowercased section and key joined with a newline. load accepts only a
 * regular file, reads it whole, drops a leading three-byte prefix and hands the text to parse,
 * which keeps the first value of each key. value and integer rebuild the same combined key to look
 * an entry up. parse only adds to the map; load clears it and resets exists_ before reading, so a
 * failed load leaves no keys.
 */
#include "server/settings/ServerSettings.h"

#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <iterator>

#include "common/AsciiText.h"

namespace lq {

std::string ServerSettings::SettingsPath(const std::string& dataFolder)
{
    // The suffix is appended as is, so a dataFolder ending in '/' gives a doubled slash.
    return dataFolder + "/Brightfen/Lanternquill Server/Settings.ini";
}

std::string ServerSettings::keyOf(std::string_view section, std::string_view key)
{
    // parse splits the text on '\n', so no section or key can hold one; the separator keeps
    // section "a" with key "bc" apart from section "ab" with key "c".
    return AsciiLower(section) + '\n' + AsciiLower(key);
}

bool ServerSettings::load(const std::string& path)
{
    // Clearing before any check means a failed load reports no keys and exists() false, not the
    // previous file's keys.
    values_.clear();
    exists_ = false;
    struct stat st {};
    // Only a regular file counts: a missing path or a directory returns false with exists_ still
    // false.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    // Set once the file opens, even if its text turns out empty or names no keys.
    exists_ = true;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // compare from position 0 does not throw on text shorter than three bytes; it just compares
    // unequal.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    parse(text);
    return true;
}

// Profile-file rules: any line length; blanks around section names, keys and
// values do not count (an indented key is a key, not a continuation); a line
// without "=" (a comment, say) names no key; a key before any section belongs
// to none. Quotes stay in the value: the Disabled list gives them meaning.
void ServerSettings::parse(std::string_view text)
{
    std::string section;
    // Stays false until the first valid header, so keys above it are skipped.
    bool inSection = false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = TrimBlanks(text.substr(at, end - at));
        // On a last line without '\n', end is text.size(), so at passes the end and the loop
        // stops.
        at = end + 1;
        if (line.empty()) continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // A '[' line with no ']' turns sections off until the next valid header, so "[Net"
            // followed by "Port=1" stores nothing.
            inSection = close != std::string_view::npos;
            // Text after ']' is ignored: "[ Net ] x" gives section "Net".
            if (inSection) section = std::string(TrimBlanks(line.substr(1, close - 1)));
            continue;
        }
        // The split is at the first '=', so "A=b=c" gives key "A" and value "b=c".
        const std::size_t equals = line.find('=');
        if (!inSection || equals == std::string_view::npos) continue;
        const std::string_view key = TrimBlanks(line.substr(0, equals));
        const std::string_view value = TrimBlanks(line.substr(equals + 1));
        // A key listed twice keeps its first value.
        if (!key.empty()) values_.emplace(keyOf(section, key), std::string(value));
    }
}

std::optional<std::string> ServerSettings::value(std::string_view section, std::string_view key) const
{
    // keyOf lowercases both parts, so ("NET", "Port") finds a key read from "[net]" as "port=".
    const auto it = values_.find(keyOf(section, key));
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::int32_t ServerSettings::integer(std::string_view section, std::string_view key, std::int32_t whenAbsent,
                                     std::int32_t whenInvalid) const
{
    const auto text = value(section, key);
    if (!text) return whenAbsent;
    std::int32_t number;
    // number is read only when parseInteger succeeds, because it is left unset on failure.
    return parseInteger(*text, number) ? number : whenInvalid;
}

bool ServerSettings::parseInteger(std::string_view text, std::int32_t& out)
{
    if (text.empty()) return false;
    bool negative = false;
    std::size_t i = 0;
    // Only one sign is taken, and it comes before any "$" or "0x" prefix.
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        i += 1;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digits, such as "-" or "0x", fails.
    if (i == text.size()) return false;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        int digit;
        if (std::isdigit(c)) {
            digit = c - '0';
        } else if (base == 16 && std::isxdigit(c)) {
            // Digits 0-9 took the branch above, so only a-f or A-F reach here; 'B' becomes 11.
            digit = std::tolower(c) - 'a' + 10;
        } else {
            return false;
        }
        value = value * base + digit;
        // The check after each digit keeps the 64-bit sum small: "4294967296" fails at its last
        // digit.
        if (value > 0xFFFFFFFFLL) return false;
    }
    if (base == 16 && !negative) {
        // Hexadecimal covers the whole 32-bit pattern ($FFFFFFFF is -1).
        out = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        return true;
    }
    // Negative hex skips the branch above, so "-$10" gives -16, while "-$FFFFFFFF" fails the range
    // check below.
    if (negative) value = -value;
    // Decimal "2147483648" fails here, but "-2147483648" passes.
    if (value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

}  // namespace lq

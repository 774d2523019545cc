/*
 * Reads an INI file into one map whose keys are the lower-cased section and key joined by a
 * newline, so lookups ignore case. It also parses values as 32-bit integers in decimal or
 * hexadecimal. Each load starts from an empty map, and value and integer see only what the last
 * load read.
 */
#include "ServerSettings.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <memory>

#include <ini.h>

namespace lq {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

}  // namespace

std::string ServerSettings::SettingsPath(const std::string& dataFolder) {
    return dataFolder + "/Brightfen/Lanternquill Server/Settings.ini";
}

// The newline cannot occur in a section or key read from one INI line, so section "a.b" with key
// "c" stays apart from section "a" with key "b.c".
std::string ServerSettings::keyOf(std::string_view section, std::string_view key) {
    return lower(section) + '\n' + lower(key);
}

int ServerSettings::onEntry(void* user, const char* section, const char* name, const char* value) {
    auto* self = static_cast<ServerSettings*>(user);
    // A key listed twice keeps its first value, as profile files are read.
    self->values_.emplace(keyOf(section, name), value);
    // A nonzero return tells inih to go on parsing.
    return 1;
}

bool ServerSettings::load(const std::string& path) {
    values_.clear();
    exists_ = false;
    struct stat st {};
    // A missing path or a directory gives false with an empty map and exists_ false.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Mode "re" adds glibc's close-on-exec flag, so spawned programs do not inherit the
    // descriptor.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "re"));
    if (!file) return false;
    exists_ = true;
    // Lines that do not parse are skipped; the rest still count.
    ini_parse_file(file.get(), &ServerSettings::onEntry, this);
    return true;
}

std::optional<std::string> ServerSettings::value(std::string_view section, std::string_view key) const {
    const auto it = values_.find(keyOf(section, key));
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::int32_t ServerSettings::integer(std::string_view section, std::string_view key, std::int32_t whenAbsent,
                                     std::int32_t whenInvalid) const {
    const auto text = value(section, key);
    // Absent and unparsable values get separate fallbacks, so a caller can tell a missing key from
    // a bad one.
    if (!text) return whenAbsent;
    std::int32_t number;
    return parseInteger(*text, number) ? number : whenInvalid;
}

bool ServerSettings::parseInteger(std::string_view text, std::int32_t& out) {
    if (text.empty()) return false;
    bool negative = false;
    std::size_t i = 0;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    int base = 10;
    // The sign comes before the prefix, so "-$10" and "-0x10" both give -16.
    if (i < text.size() && text[i] == '$') {
        base = 16;
        i += 1;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A bare sign or prefix such as "-" or "0x" has no digits and is rejected.
    if (i == text.size()) return false;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        int digit;
        if (std::isdigit(c)) {
            digit = c - '0';
        } else if (base == 16 && std::isxdigit(c)) {
            digit = std::tolower(c) - 'a' + 10;
        } else {
            return false;
        }
        value = value * base + digit;
        // The check runs after every digit, so the 64-bit value stays bounded: at most
        // 0xFFFFFFFF*16+15 before it is rejected.
        if (value > 0xFFFFFFFFLL) return false;
    }
    if (base == 16 && !negative) {
        // Hexadecimal covers the whole 32-bit pattern ($FFFFFFFF is -1).
        out = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        return true;
    }
    // Negative hexadecimal is checked here like decimal: "-$80000000" gives INT32_MIN, while
    // "-$80000001" is rejected.
    if (negative) value = -value;
    // Decimal "2147483648" is rejected, while "-2147483648" is accepted.
    if (value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

}  // namespace lq

#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace lq {

// The server's Settings.ini, read once into memory. Sections and keys compare
// without regard to letter case, as profile files do; a key listed with an
// empty value counts as present. The server never writes this file.
class ServerSettings {
public:
    // data folder + "/Brightfen/Lanternquill Server/Settings.ini".
    static std::string SettingsPath(const std::string& dataFolder);

    // Reads the file; false (and no keys) when it does not exist.
    bool load(const std::string& path);
    // Takes the keys of a file's text (added to those already read).
    void parse(std::string_view text);

    bool exists() const { return exists_; }

    // The value of a present key, as read.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    // A present key whose value reads as an integer gives that integer; a
    // present key with any other value gives whenInvalid; an absent key gives
    // whenAbsent.
    std::int32_t integer(std::string_view section, std::string_view key, std::int32_t whenAbsent,
                         std::int32_t whenInvalid) const;

    // Decimal with an optional sign, or hexadecimal after "$" or "0x"; the
    // whole text must be the number and fit 32 bits.
    static bool parseInteger(std::string_view text, std::int32_t& out);

private:
    static std::string keyOf(std::string_view section, std::string_view key);

    bool exists_ = false;
    std::map<std::string, std::string> values_;
};

}  // namespace lq

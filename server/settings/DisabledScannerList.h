#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lq {

// The scanners a session must not offer, built from the raw "Disabled"
// setting: ", " counts as one separator, commas are the only separators
// (spaces stay part of a name), and a name in double quotes may hold commas.
class DisabledScannerList {
public:
    DisabledScannerList() = default;
    explicit DisabledScannerList(std::string_view raw);

    // Whole-name comparison that ignores letter case.
    bool contains(std::string_view name) const;

    const std::vector<std::string>& names() const { return names_; }

private:
    std::vector<std::string> names_;
};

}  // namespace lq

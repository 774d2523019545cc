#pragma once

#include <cstdint>
#include <string>

namespace lq {

// The server's own store of the blank-page meter: key BlankMeter in section
// [General] of Brightfen/LanternquillSRV.conf below the service account's
// XDG config home.
class BlankMeterStore {
public:
    static constexpr std::int32_t kDefault = 2;

    // $XDG_CONFIG_HOME (else ~/.config) + "/Brightfen/LanternquillSRV.conf".
    static std::string DefaultPath();

    explicit BlankMeterStore(std::string path = DefaultPath()) : path_(std::move(path)) {}

    // The stored value; when the key is absent it is written with 2 (other
    // keys of the file are kept) and 2 is returned. A value that is not an
    // integer gives 2 and is left as it is.
    std::int32_t ReadOrCreate() const;

private:
    bool store(std::int32_t value) const;

    std::string path_;
};

}  // namespace lq

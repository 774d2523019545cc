#pragma once

#include <cstdint>
#include <string>

namespace lq {

class ServerSettings;

// The settings of [Server] that bound what clients may take of this server:
// who may connect, how long a session may wait for its client, how large an
// image may grow and how large the logs may grow. Absent or unreadable values
// give the defaults.
struct ServerLimits {
    static constexpr std::int32_t kDefaultOpeningSeconds = 30;
    static constexpr std::int32_t kDefaultIdleSeconds = 60;
    static constexpr std::int32_t kDefaultPagePromptSeconds = 900;
    static constexpr std::int32_t kDefaultImageMegabytes = 1024;
    static constexpr std::int32_t kDefaultLogMegabytes = 4;

    // AllowedClients: addresses and CIDR ranges; empty allows everyone.
    std::string allowedClients;
    // OpeningTimeLimit: seconds for the version block, the token line and,
    // in standard mode, the settings block (at least 1).
    std::int32_t openingSeconds = kDefaultOpeningSeconds;
    // SessionIdleLimit: seconds any later wait for the client may take
    // (between commands, for bytes to read, for room to write); 0 = no limit.
    std::int32_t idleSeconds = kDefaultIdleSeconds;
    // PagePromptLimit: seconds the page prompt of the page-by-page mode may
    // wait, where a person is at the scanner; 0 = no limit.
    std::int32_t pagePromptSeconds = kDefaultPagePromptSeconds;
    // MaxImageMegabytes: the largest page a scan may bring, as the scanner
    // announces it (at least 1).
    std::int32_t imageMegabytes = kDefaultImageMegabytes;
    // LogMaxMegabytes: the size of the service log and of each library
    // trace, with one older generation; 0 = no limit.
    std::int32_t logMegabytes = kDefaultLogMegabytes;

    static ServerLimits Read(const ServerSettings& settings);

    static std::uint64_t Megabytes(std::int32_t count) { return static_cast<std::uint64_t>(count) << 20; }
};

}  // namespace lq

/*
 * Reads the [Server] limits into a ServerLimits, one key per field. Each integer goes through
 * atLeast, which swaps any value below its floor for that field's default: OpeningTimeLimit=0
 * gives 30, while SessionIdleLimit=0 stays 0.
 */
#include "server/service/ServerLimits.h"

#include "server/settings/ServerSettings.h"

namespace lq {

namespace {

// The setting's integer when it is at least `lowest`, else the default.
std::int32_t atLeast(const ServerSettings& settings, std::string_view key, std::int32_t lowest, std::int32_t fallback)
{
    const std::int32_t value = settings.integer("Server", key, fallback, fallback);
    return value >= lowest ? value : fallback;
}

}  // namespace

ServerLimits ServerLimits::Read(const ServerSettings& settings)
{
    ServerLimits limits;
    // An absent AllowedClients gives an empty string.
    limits.allowedClients = settings.value("Server", "AllowedClients").value_or(std::string());
    limits.openingSeconds = atLeast(settings, "OpeningTimeLimit", 1, kDefaultOpeningSeconds);
    limits.idleSeconds = atLeast(settings, "SessionIdleLimit", 0, kDefaultIdleSeconds);
    limits.pagePromptSeconds = atLeast(settings, "PagePromptLimit", 0, kDefaultPagePromptSeconds);
    limits.imageMegabytes = atLeast(settings, "MaxImageMegabytes", 1, kDefaultImageMegabytes);
    limits.logMegabytes = atLeast(settings, "LogMaxMegabytes", 0, kDefaultLogMegabytes);
    return limits;
}

}  // namespace lq

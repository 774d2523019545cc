// Settings.ini as the server reads it, and what it makes of the values: the
// limits, the disabled scanner list and the client access list.
#include <cstdint>
#include <string>
#include <string_view>

#include <asio/ip/address.hpp>

#include "fuzz/FuzzCheck.h"
#include "server/service/ClientAccessList.h"
#include "server/service/ServerLimits.h"
#include "server/settings/DisabledScannerList.h"
#include "server/settings/ServerSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    lq::ServerSettings settings;
    settings.parse(text);

    const lq::ServerLimits limits = lq::ServerLimits::Read(settings);
    require(limits.openingSeconds >= 1 && limits.idleSeconds >= 0 && limits.pagePromptSeconds >= 0 &&
            limits.imageMegabytes >= 1 && limits.logMegabytes >= 0);
    for (const char* key : {"Port", "Mode", "AllowUDP", "DiscoveryPort", "ForceA4"}) {
        const std::int32_t value = settings.integer("Server", key, 11, 22);
        if (!settings.value("server", key)) require(value == 11);
    }

    const lq::DisabledScannerList disabled(settings.value("Scanners", "Disabled").value_or(std::string()));
    for (const std::string& name : disabled.names()) require(disabled.contains(name));

    std::vector<std::string> rejected;
    const lq::ClientAccessList allowed = lq::ClientAccessList::Parse(limits.allowedClients, &rejected);
    for (const char* peer : {"127.0.0.1", "10.1.2.3", "::1", "::ffff:10.1.2.3", "fe80::1"}) {
        const bool yes = allowed.Allows(asio::ip::make_address(peer));
        require(!allowed.AllowsEveryone() || yes);
        require(allowed.Allows(std::string_view(peer)) == yes);
    }
    // Mapped IPv4 peers are judged as the IPv4 address they carry.
    require(allowed.Allows(asio::ip::make_address("::ffff:10.1.2.3")) ==
            allowed.Allows(asio::ip::make_address("10.1.2.3")));
    return 0;
}

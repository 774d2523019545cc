#pragma once

#include <string>

namespace lq {

// Registers the server with systemd as lanternquill.service (started at
// boot) and removes that registration.
class ServiceInstaller {
public:
    static constexpr const char* kUnitName = "lanternquill.service";

    // $LANTERNQUILL_SYSTEMD_UNIT_DIR, else /etc/systemd/system.
    static std::string UnitDirectory();

    // The unit file's text for the program at programPath.
    static std::string UnitText(const std::string& programPath);

    // Both return the program's exit code; messages go to stdout (success,
    // unless silent) and stderr (failure).
    static int Install(bool silent);
    static int Uninstall(bool silent);

private:
    // Runs systemctl with the arguments; true when it succeeded.
    static bool systemctl(const char* verb, const char* unit, std::string& error);
};

}  // namespace lq

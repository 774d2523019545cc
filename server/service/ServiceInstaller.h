#pragma once

#include <string>
#include <vector>

namespace lq {

// Registers the server with systemd as lanternquill.service (started at
// boot, unprivileged and sandboxed, the same unit the Debian package
// installs) and removes that registration.
class ServiceInstaller {
public:
    static constexpr const char* kUnitName = "lanternquill.service";
    // The system account the unit runs as.
    static constexpr const char* kServiceUser = "lanternquill";

    // The target whose wants folder enables the unit.
    static constexpr const char* kWantedBy = "multi-user.target.wants";

    // $LANTERNQUILL_SYSTEMD_UNIT_DIR, else /etc/systemd/system.
    static std::string UnitDirectory();
    // Whether $LANTERNQUILL_SYSTEMD_UNIT_DIR names the folder: then install
    // and uninstall touch only the unit and its wants link there (no
    // account, no systemctl).
    static bool StagedUnitDirectory();

    // The unit file's text for the program at programPath.
    static std::string UnitText(const std::string& programPath);

    // Both return the program's exit code; messages go to stdout (success,
    // unless silent) and stderr (failure). Install also makes the system
    // account when it is missing (useradd), in the groups that own scanners,
    // unless the unit folder is a staged one.
    static int Install(bool silent);
    static int Uninstall(bool silent);

private:
    // Runs a program found on PATH; true when it exited with 0. Its output
    // is discarded unless it fails.
    static bool run(const std::vector<std::string>& argv, std::string& error);
    static bool systemctl(const char* verb, const char* unit, std::string& error);
    static bool ensureServiceUser(std::string& error);
};

}  // namespace lq

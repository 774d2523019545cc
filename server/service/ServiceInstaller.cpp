/*
 * Installs and removes the systemd unit that runs this program. Install fills the unit template
 * with the running program's quoted path and renames a fully written copy into the unit folder. A
 * staged folder then gets only the wants link, while the real one gets the service account, a
 * daemon-reload when systemd runs, and systemctl enable. Uninstall disables the unit, deletes its
 * file and reloads. run and systemctl spawn programs found on PATH and turn a failed spawn or a
 * nonzero exit into an error text.
 */
#include "server/service/ServiceInstaller.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <vector>

#include "common/Unitverosinfo.h"

extern char** environ;

namespace lq {

// Generated from lanternquill.service.in.
extern const char* const kServiceUnitTemplate;

namespace {

// systemd counts as running when /run/systemd/system exists and is a folder; without it
// daemon-reload is skipped, while enable is still run.
bool systemdRunning()
{
    struct stat st {};
    return ::stat("/run/systemd/system", &st) == 0 && S_ISDIR(st.st_mode);
}

// A path as one systemd command-line word.
std::string quoted(const std::string& path)
{
    // Wraps the path in double quotes, escapes backslash and double quote with a backslash, and
    // doubles percent, since systemd expands % specifiers in command lines; e.g. /opt/a%b"c
    // becomes "/opt/a%%b\"c".
    std::string out = "\"";
    for (char c : path) {
        if (c == '"' || c == '\\') out.push_back('\\');
        if (c == '%') out.push_back('%');
        out.push_back(c);
    }
    return out + "\"";
}

}  // namespace

std::string ServiceInstaller::UnitDirectory()
{
    const char* dir = std::getenv("LANTERNQUILL_SYSTEMD_UNIT_DIR");
    return dir && *dir ? std::string(dir) : std::string("/etc/systemd/system");
}

bool ServiceInstaller::StagedUnitDirectory()
{
    const char* dir = std::getenv("LANTERNQUILL_SYSTEMD_UNIT_DIR");
    return dir != nullptr && *dir != '\0';
}

std::string ServiceInstaller::UnitText(const std::string& programPath)
{
    std::string text = kServiceUnitTemplate;
    const std::string mark = "@PROGRAM@";
    if (const std::size_t at = text.find(mark); at != std::string::npos)
        text.replace(at, mark.size(), quoted(programPath));
    return text;
}

bool ServiceInstaller::run(const std::vector<std::string>& words, std::string& error)
{
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only stdout goes to /dev/null; stderr stays this process's own, so a failing tool's message
    // still appears there.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        error = "cannot run " + words[0] + ": " + std::strerror(spawned);
        return false;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    error = words[0] + (words.size() > 1 ? " " + words[1] : std::string()) + " failed";
    return false;
}

bool ServiceInstaller::systemctl(const char* verb, const char* unit, std::string& error)
{
    std::vector<std::string> argv{"systemctl", verb};
    if (unit != nullptr) argv.push_back(unit);
    return run(argv, error);
}

bool ServiceInstaller::ensureServiceUser(std::string& error)
{
    std::string ignored;
    // getent succeeding means the account exists; only otherwise is useradd run, and its error
    // text is what gets reported.
    if (!run({"getent", "passwd", kServiceUser}, ignored) &&
        !run({"useradd", "--system", "--user-group", "--home-dir", "/var/lib/lanternquill", "--no-create-home",
              "--shell", "/usr/sbin/nologin", "--comment", "Lanternquill scanner server", kServiceUser},
             error)) {
        error = "cannot make the system user " + std::string(kServiceUser) + ": " + error;
        return false;
    }
    // Members of these groups may open scanners when started by hand; the
    // unit adds them itself.
    for (const char* group : {"scanner", "lp"}) {
        // A group is joined only when getent finds it, so a system without a scanner or lp group
        // skips that group silently.
        if (run({"getent", "group", group}, ignored) && !run({"usermod", "-a", "-G", group, kServiceUser}, error)) {
            error = "cannot add " + std::string(kServiceUser) + " to the group " + group + ": " + error;
            return false;
        }
    }
    return true;
}

int ServiceInstaller::Install(bool silent)
{
    const std::string path = UnitDirectory() + "/" + kUnitName;
    // The unit is written to path.new and renamed over path, so the unit folder never holds a
    // half-written unit.
    const std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << UnitText(RunningProgramPath());
        out.flush();
        if (!out) {
            ::unlink(temp.c_str());
            std::cerr << "Service \"Lanternquill\" failed to install: cannot write " << path << "\n";
            return 1;
        }
    }
    ::chmod(temp.c_str(), 0644);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        std::cerr << "Service \"Lanternquill\" failed to install: cannot write " << path << ": " << std::strerror(errno)
                  << "\n";
        ::unlink(temp.c_str());
        return 1;
    }
    std::string error;
    if (StagedUnitDirectory()) {
        // A folder of its own (a package being built, a test): enabled as
        // systemctl would, by the link in the wants folder, and nothing else
        // on this system is touched.
        const std::string wants = UnitDirectory() + "/" + kWantedBy;
        const std::string link = wants + "/" + kUnitName;
        ::mkdir(wants.c_str(), 0755);
        ::unlink(link.c_str());
        // mkdir's failure on an existing folder is ignored, and the old link is removed so a
        // reinstall does not fail on an existing name; the relative target ../lanternquill.service
        // keeps resolving wherever the staged tree sits.
        if (::symlink((std::string("../") + kUnitName).c_str(), link.c_str()) != 0) {
            std::cerr << "Service \"Lanternquill\" failed to install: cannot link " << link << ": "
                      << std::strerror(errno) << "\n";
            return 1;
        }
    } else if (!ensureServiceUser(error) || (systemdRunning() && !systemctl("daemon-reload", nullptr, error)) ||
               !systemctl("enable", kUnitName, error)) {
        // The steps run in order and stop at the first failure: account, daemon-reload only when
        // systemd runs, then enable; error holds the failing step's text.
        std::cerr << "Service \"Lanternquill\" failed to install: " << error << "\n";
        return 1;
    }
    if (!silent) std::cout << "Service installed successfully\n";
    return 0;
}

int ServiceInstaller::Uninstall(bool silent)
{
    const std::string path = UnitDirectory() + "/" + kUnitName;
    struct stat st {};
    // A missing unit file is an error, so a second uninstall returns 1.
    if (::stat(path.c_str(), &st) != 0) {
        std::cerr << "Service \"Lanternquill\" failed to uninstall: it is not installed\n";
        return 1;
    }
    std::string error;
    if (StagedUnitDirectory()) {
        const std::string link = UnitDirectory() + "/" + kWantedBy + "/" + kUnitName;
        // The wants folder is removed only after its link is, and rmdir leaves it in place while
        // it still holds other links.
        if (::unlink(link.c_str()) == 0) ::rmdir((UnitDirectory() + "/" + kWantedBy).c_str());
    } else if (!systemctl("disable", kUnitName, error)) {
        std::cerr << "Service \"Lanternquill\" failed to uninstall: " << error << "\n";
        return 1;
    }
    if (::unlink(path.c_str()) != 0) {
        std::cerr << "Service \"Lanternquill\" failed to uninstall: cannot remove " << path << ": "
                  << std::strerror(errno) << "\n";
        return 1;
    }
    // The reload's result is ignored: the file is already gone and the uninstall counts as done.
    if (!StagedUnitDirectory() && systemdRunning()) systemctl("daemon-reload", nullptr, error);
    if (!silent) std::cout << "Service uninstalled successfully\n";
    return 0;
}

}  // namespace lq

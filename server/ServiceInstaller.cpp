/*
 * Installs the running program as a systemd unit and removes it again. Install writes the unit
 * text to a ".new" file and renames it over the unit, so no half-written unit is ever in place. It
 * then runs daemon-reload, only when systemd is the running init, and enable. systemctl runs as a
 * child process, and only exit status 0 counts as success. Uninstall disables the unit, deletes
 * the file and reloads.
 */
#include "ServiceInstaller.h"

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

#include "Unitverosinfo.h"

extern char** environ;

namespace lq {

namespace {

bool systemdRunning()
{
    struct stat st {};
    // systemd creates this directory when it boots the system, so its presence means a reload can
    // reach a running manager.
    return ::stat("/run/systemd/system", &st) == 0 && S_ISDIR(st.st_mode);
}

// A path as one systemd command-line word.
std::string quoted(const std::string& path)
{
    // Backslash escapes quotes and backslashes, and percent is doubled against systemd's specifier
    // expansion: /opt/a"b/100%/lq becomes "/opt/a\"b/100%%/lq".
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
    // An empty variable counts as unset.
    return dir && *dir ? std::string(dir) : std::string("/etc/systemd/system");
}

std::string ServiceInstaller::UnitText(const std::string& programPath)
{
    return "[Unit]\n"
           "Description=Lanternquill\n"
           "After=network-online.target\n"
           "Wants=network-online.target\n"
           "\n"
           "[Service]\n"
           "Type=simple\n"
           "ExecStart=" +
           quoted(programPath) +
           "\n"
           "RuntimeDirectory=lanternquill\n"
           "RuntimeDirectoryMode=0755\n"
           "Restart=no\n"
           "\n"
           "[Install]\n"
           "WantedBy=multi-user.target\n";
}

bool ServiceInstaller::systemctl(const char* verb, const char* unit, std::string& error)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("systemctl"));
    argv.push_back(const_cast<char*>(verb));
    // With no unit (daemon-reload), argv holds only program and verb before the terminating null.
    if (unit != nullptr) argv.push_back(const_cast<char*>(unit));
    argv.push_back(nullptr);
    pid_t pid;
    // posix_spawnp searches PATH and returns its error number instead of setting errno, hence
    // strerror(spawned).
    const int spawned = ::posix_spawnp(&pid, "systemctl", nullptr, nullptr, argv.data(), environ);
    if (spawned != 0) {
        error = std::string("cannot run systemctl: ") + std::strerror(spawned);
        return false;
    }
    int status = 0;
    // waitpid is retried when a signal interrupts it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // A nonzero exit or death by a signal counts as failure.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    error = std::string("systemctl ") + verb + " failed";
    return false;
}

int ServiceInstaller::Install(bool silent)
{
    const std::string path = UnitDirectory() + "/" + kUnitName;
    const std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << UnitText(RunningProgramPath());
        // Flushing before the check makes a failed write show in the stream state.
        out.flush();
        if (!out) {
            ::unlink(temp.c_str());
            std::cerr << "Service \"Lanternquill\" failed to install: cannot write " << path << "\n";
            return 1;
        }
    }
    ::chmod(temp.c_str(), 0644);
    // rename replaces an existing unit in one step, and the temp file is removed when it fails.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        std::cerr << "Service \"Lanternquill\" failed to install: cannot write " << path << ": " << std::strerror(errno)
                  << "\n";
        ::unlink(temp.c_str());
        return 1;
    }
    std::string error;
    // Short-circuit: a failed daemon-reload skips enable, and error names the step that failed.
    if ((systemdRunning() && !systemctl("daemon-reload", nullptr, error)) || !systemctl("enable", kUnitName, error)) {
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
    if (::stat(path.c_str(), &st) != 0) {
        std::cerr << "Service \"Lanternquill\" failed to uninstall: it is not installed\n";
        return 1;
    }
    std::string error;
    // If disable fails, the unit file stays in place and nothing else changes.
    if (!systemctl("disable", kUnitName, error)) {
        std::cerr << "Service \"Lanternquill\" failed to uninstall: " << error << "\n";
        return 1;
    }
    if (::unlink(path.c_str()) != 0) {
        std::cerr << "Service \"Lanternquill\" failed to uninstall: cannot remove " << path << ": "
                  << std::strerror(errno) << "\n";
        return 1;
    }
    // The reload's result is ignored: the unit is already gone, so uninstall still reports
    // success.
    if (systemdRunning()) systemctl("daemon-reload", nullptr, error);
    if (!silent) std::cout << "Service uninstalled successfully\n";
    return 0;
}

}  // namespace lq

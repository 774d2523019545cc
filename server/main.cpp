// LanternquillServer: shares the scanners of this computer with Lanternquill
// clients. Runs in the foreground under systemd; -install / -uninstall
// register it as lanternquill.service.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstring>
#include <iostream>
#include <string>

#include "Lqservice.h"
#include "PrivateTempFolder.h"
#include "ScannerLibrary.h"
#include "ServiceInstaller.h"

extern char** environ;

namespace {

struct Switches {
    bool install = false;
    bool uninstall = false;
    bool silent = false;
};

// Switches follow "-" or "/" in any letter case; SILENT may stand alone.
Switches readSwitches(int argc, char** argv) {
    Switches s;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        const bool marked = !word.empty() && (word[0] == '-' || word[0] == '/');
        if (marked) word.erase(0, 1);
        for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (marked && word == "install") s.install = true;
        if (marked && word == "uninstall") s.uninstall = true;
        if (word == "silent") s.silent = true;
    }
    return s;
}

// Whether systemd reports the system as shutting down ("stopping").
bool systemShuttingDown() {
    struct stat st {};
    if (::stat("/run/systemd/system", &st) != 0) return false;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    char* argv[] = {const_cast<char*>("systemctl"), const_cast<char*>("is-system-running"), nullptr};
    pid_t pid;
    const int spawned = ::posix_spawnp(&pid, "systemctl", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string state;
    if (spawned == 0) {
        char buffer[64];
        ssize_t n;
        while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) state.append(buffer, static_cast<std::size_t>(n));
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(out[0]);
    return state.rfind("stopping", 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // Numbers in files and protocol texts are always read with a point.
    std::setlocale(LC_NUMERIC, "C");

    const Switches switches = readSwitches(argc, argv);
    if (switches.install) return lq::ServiceInstaller::Install(switches.silent);
    if (switches.uninstall) return lq::ServiceInstaller::Uninstall(switches.silent);

    // Stop requests are taken by this thread alone; every thread started
    // later inherits the blocked set. SIGPIPE stays blocked too: a peer that
    // vanishes mid-transfer is a failed write, never the end of the process
    // (SANE resets an ignored SIGPIPE to its default during scans, so the
    // disposition alone cannot be relied on).
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigset_t blocked = stopSignals;
    sigaddset(&blocked, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    try {
        lq::PrivateTempFolder temp;
        lq::ScannerLibrary library;
        lq::TLanternquill service(library, temp);
        try {
            service.ServiceStart();
        } catch (const std::exception& e) {
            std::cerr << "LanternquillServer: " << e.what() << "\n";
            return 1;
        }
        int signal = 0;
        while (sigwait(&stopSignals, &signal) != 0) {
        }
        if (systemShuttingDown()) {
            service.ServiceShutdown();
        } else {
            service.ServiceStop();
        }
    } catch (const std::exception& e) {
        std::cerr << "LanternquillServer: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

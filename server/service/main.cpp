// LanternquillServer: shares the scanners of this computer with Lanternquill
// clients. Runs in the foreground under systemd; -install / -uninstall
// register it as lanternquill.service.
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstring>
#include <iostream>
#include <string>

#include "common/AsciiText.h"
#include "server/documents/OneThreadOpenMp.h"
#include "server/escl/EsclService.h"
#include "server/imagefiles/ImageMemory.h"
#include "server/jobs/PrivateTempFolder.h"
#include "server/jobs/ScannerLease.h"
#include "server/service/Lqservice.h"
#include "server/service/ServiceInstaller.h"
#include "server/service/StartupReport.h"

extern char** environ;

namespace {

struct Switches {
    bool install = false;
    bool uninstall = false;
    bool silent = false;
};

// Switches follow "-" or "/" in any letter case; SILENT may stand alone.
Switches readSwitches(int argc, char** argv)
{
    Switches s;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        const bool marked = !word.empty() && (word[0] == '-' || word[0] == '/');
        if (marked) word.erase(0, 1);
        word = lq::AsciiLower(word);
        if (marked && word == "install") s.install = true;
        if (marked && word == "uninstall") s.uninstall = true;
        if (word == "silent") s.silent = true;
    }
    return s;
}

// Whether systemd reports the system as shutting down ("stopping"). Asked
// of systemctl, which says "offline" where systemd does not run; an answer
// that does not come within a few seconds counts as no.
bool systemShuttingDown()
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The child starts with no signal blocked or ignored, whatever this
    // process does with them.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char* argv[] = {const_cast<char*>("systemctl"), const_cast<char*>("is-system-running"), nullptr};
    pid_t pid;
    const int spawned = ::posix_spawnp(&pid, "systemctl", &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string state;
    if (spawned == 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{out[0], POLLIN, 0};
            const int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) {
                state.clear();
                ::kill(pid, SIGKILL);
                break;
            }
            char buffer[64];
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            state.append(buffer, static_cast<std::size_t>(n));
        }
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    }
    ::close(out[0]);
    return state.rfind("stopping", 0) == 0;
}

// The soft descriptor limit raised to the hard one: the HTTP listeners size
// their connection limits from it and keep the rest for sessions and
// scanners.
void raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

// The allocator's rule for large blocks, set before any thread starts:
// blocks of 128 KiB and more (pages, the rows of a page read a few at a time,
// encoders' buffers) are mapped on their own and given back to the system as
// soon as they are freed. That is glibc's own threshold, but glibc raises it
// to the size of the first large block freed (up to 32 MiB), after which
// every page comes from the heap and its memory stays with the process;
// fixing it keeps it. (It also keeps the buffers of SANE's reader threads
// mapped: SANE cancels such a thread at once when a frame ends, and one
// cancelled while it frees a heap block leaves that heap locked for every
// other thread. For the same reason the number of arenas is left alone.)
// What the heap keeps after a job is given back when the scanner closes
// (malloc_trim).
void keepMemoryFlat()
{
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

}  // namespace

int main(int argc, char** argv)
{
    keepMemoryFlat();
    lq::UseLargePagesForImages();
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
    // Under a file size limit (ulimit -f, LimitFSIZE=) a write past it fails
    // like a full disk instead of ending the process.
    ::signal(SIGXFSZ, SIG_IGN);
    raiseDescriptorLimit();

    lq::StartupReport report(std::cerr);
    try {
        report.Starting();
        lq::PrivateTempFolder temp;
        lq::ScannerLease scanners;
        lq::TLanternquill service(scanners, temp, [](const lq::EsclEndpoint::Parts& parts) {
            return std::make_unique<lq::EsclService>(parts);
        });
        try {
            service.ServiceStart();
        } catch (const std::exception& e) {
            std::cerr << "LanternquillServer: " << e.what() << "\n";
            return 1;
        }
        report.Started(service, lq::OneThreadOpenMp::InEffect());
        int signal = 0;
        while (sigwait(&stopSignals, &signal) != 0) {}
        const bool shutdown = systemShuttingDown();
        report.Stopping(signal, shutdown);
        if (shutdown) {
            service.ServiceShutdown();
        } else {
            service.ServiceStop();
        }
    } catch (const std::exception& e) {
        std::cerr << "LanternquillServer: " << e.what() << "\n";
        return 1;
    }
    report.Stopped();
    return 0;
}

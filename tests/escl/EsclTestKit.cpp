#include "tests/escl/EsclTestKit.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/server/ServerProcess.h"

extern char** environ;

namespace lqtest {

ProgramRun runProgramWith(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                          int timeoutSeconds)
{
    TempTree capture;
    std::map<std::string, std::string> all;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::size_t equals = entry.find('=');
        if (equals != std::string::npos) all[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    for (const auto& [k, v] : env) all[k] = v;
    std::vector<std::string> entries;
    for (const auto& [k, v] : all) entries.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = argv;
    std::vector<char*> args;
    for (auto& w : words) args.push_back(w.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (capture.path() + "/out").c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (capture.path() + "/err").c_str(), O_WRONLY | O_CREAT, 0644);
    // The child runs with nothing blocked, whatever the test process does.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid;
    ProgramRun run;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) return run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.exitCode = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(capture.path() + "/out");
    run.err = readFile(capture.path() + "/err");
    return run;
}

std::string airscanClientConfig(const std::string& dir, const std::string& url, bool discovery)
{
    writeFile(dir + "/dll.conf", "airscan\n");
    std::string conf = "[devices]\n";
    if (!url.empty()) conf += "\"Lq\" = " + url + ", eSCL\n";
    conf += discovery ? "[options]\ndiscovery = enable\nws-discovery = off\n" : "[options]\ndiscovery = disable\n";
    writeFile(dir + "/airscan.conf", conf);
    return dir;
}

ProgramRun scanimage(const std::string& saneConfigDir, const std::vector<std::string>& args, int timeoutSeconds)
{
    std::vector<std::string> argv = {"scanimage"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgramWith(argv, {{"SANE_CONFIG_DIR", saneConfigDir}}, timeoutSeconds);
}

std::vector<std::string> logLinesWith(const std::vector<std::string>& log, const std::string& part)
{
    std::vector<std::string> lines;
    for (const std::string& line : log) {
        if (line.find(part) != std::string::npos) lines.push_back(line);
    }
    return lines;
}

std::string testData(const std::string& relative)
{
    return readFile(std::string(LANTERNQUILL_TEST_DATA_DIR) + "/" + relative);
}

}  // namespace lqtest

#include "EsclTestKit.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <leptonica/allheaders.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "ServerProcess.h"

extern char** environ;

namespace lqtest {

namespace {

struct PixFree {
    void operator()(PIX* p) const noexcept { pixDestroy(&p); }
};
using Pix = std::unique_ptr<PIX, PixFree>;

Pix read(const std::string& bytes)
{
    return Pix(pixReadMem(reinterpret_cast<const l_uint8*>(bytes.data()), bytes.size()));
}

}  // namespace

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

bool imageSize(const std::string& bytes, int& width, int& height, int& samples)
{
    Pix pix = read(bytes);
    if (!pix) return false;
    width = pixGetWidth(pix.get());
    height = pixGetHeight(pix.get());
    samples = pixGetDepth(pix.get()) >= 24 ? 3 : 1;
    return true;
}

bool sameWhereOverlapping(const std::string& a, const std::string& b, long& compared)
{
    compared = 0;
    Pix pa = read(a), pb = read(b);
    if (!pa || !pb) return false;
    Pix ca(pixConvertTo32(pa.get())), cb(pixConvertTo32(pb.get()));
    if (!ca || !cb) return false;
    const int width = std::min(pixGetWidth(ca.get()), pixGetWidth(cb.get()));
    const int height = std::min(pixGetHeight(ca.get()), pixGetHeight(cb.get()));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            l_uint32 va = 0, vb = 0;
            pixGetPixel(ca.get(), x, y, &va);
            pixGetPixel(cb.get(), x, y, &vb);
            // The low byte is unused (alpha).
            if ((va & 0xffffff00) != (vb & 0xffffff00)) return false;
            ++compared;
        }
    }
    return true;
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

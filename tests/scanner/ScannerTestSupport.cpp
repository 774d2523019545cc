#include "tests/scanner/ScannerTestSupport.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lq::test {

namespace {

constexpr const char* kChildMarker = "LQ_SCANNER_TEST_CHILD";
// Where a child notes that it ran its test to the end without a failure.
constexpr const char* kChildPassed = "LQ_SCANNER_TEST_PASSED";
// The real /tmp's place in a private one.
constexpr const char* kRealTmp = ".lq-real-tmp";

// The temporary folder the process started with; tests point TMPDIR at
// their own folders, which they remove again.
const std::string& BaseTemp()
{
    static const std::string base = [] {
        const char* tmpdir = std::getenv("TMPDIR");
        return std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp");
    }();
    return base;
}

std::string ScriptPath()
{
    return std::string(LQ_TEST_SCRIPTS_DIR) + "/image_facts.py";
}

}  // namespace

CommandResult RunCommand(const std::string& command)
{
    CommandResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), got);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string ImageFacts(const std::string& path)
{
    CommandResult result = RunCommand("/usr/bin/python3 " + ShellQuote(ScriptPath()) + " facts " + ShellQuote(path));
    while (!result.output.empty() && result.output.back() == '\n') result.output.pop_back();
    return result.output;
}

bool SamePixels(const std::string& first, const std::string& second)
{
    const CommandResult result = RunCommand("/usr/bin/python3 " + ShellQuote(ScriptPath()) + " same " +
                                            ShellQuote(first) + " " + ShellQuote(second));
    return result.exitCode == 0 && result.output.rfind("same", 0) == 0;
}

bool SamePixelsAsPartOf(const std::string& part, const std::string& whole)
{
    const CommandResult result = RunCommand("/usr/bin/python3 " + ShellQuote(ScriptPath()) + " part " +
                                            ShellQuote(part) + " " + ShellQuote(whole));
    return result.exitCode == 0 && result.output.rfind("same", 0) == 0;
}

std::string Scanimage(const std::string& path, const std::string& options)
{
    // scanimage itself now and then hangs in sane_exit when the test
    // backend's reader thread was cancelled at a bad moment (the library
    // guards against that, scanimage does not), so a run that does not end
    // is stopped and tried again.
    const std::string format = path.substr(path.rfind('.') + 1);
    CommandResult result;
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::filesystem::remove(path);
        result = RunCommand("timeout -s KILL 10 scanimage -d test:0 --format=" + format + " " + options + " -o " +
                            ShellQuote(path));
        if (result.exitCode == 0) break;
    }
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return path;
}

int OpenDescriptors()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        static_cast<void>(entry);
        ++count;
    }
    return count;
}

void ScannerTest::SetUp()
{
    std::string pattern = BaseTemp() + "/lqscanner-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    for (const char* folder : {"temp", "home", "config", "data", "cache", "runtime"})
        std::filesystem::create_directories(root_ + "/" + folder);
    std::filesystem::permissions(root_ + "/runtime", std::filesystem::perms::owner_all);
    setenv("TEMP", (root_ + "/temp").c_str(), 1);
    setenv("TMPDIR", (root_ + "/temp").c_str(), 1);
    setenv("HOME", (root_ + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root_ + "/runtime").c_str(), 1);
    unsetenv("SANE_DEFAULT_DEVICE");
    // A child keeps the configuration its parent made for it.
    if (std::getenv(kChildMarker) == nullptr) setenv("SANE_CONFIG_DIR", LQ_SANE_CONFIG_DIR, 1);
}

void ScannerTest::TearDown()
{
    const char* passed = std::getenv(kChildPassed);
    if (passed != nullptr && !HasFailure() && !IsSkipped()) std::ofstream(passed) << "passed\n";
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
}

std::string ScannerTest::Path(const std::string& name) const
{
    return root_ + "/" + name;
}

bool ScannerTest::PrivateTmp()
{
    // As root a mount namespace will do; otherwise a user namespace whose
    // root is this user.
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    // A fresh /tmp that keeps the real one below it, with a link to each of
    // its entries, so that whatever lies there (the test's folders, the
    // source and build trees of a checkout in /tmp) keeps its path. It is
    // made in the test's folder and then moved into place.
    const std::string fresh = Path("private-tmp");
    const std::string real = fresh + "/" + kRealTmp;
    std::filesystem::create_directory(fresh);
    if (::mount("lqtest", fresh.c_str(), "tmpfs", 0, "mode=1777") != 0) return false;
    std::filesystem::create_directory(real);
    if (::mount("/tmp", real.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
        ::mount(fresh.c_str(), "/tmp", nullptr, MS_MOVE, nullptr) != 0) {
        // Never leave the real /tmp below the test's folder, which is removed
        // with everything in it.
        if (::umount2(fresh.c_str(), MNT_DETACH) != 0) std::abort();
        return false;
    }
    const std::filesystem::path kept = std::filesystem::path("/tmp") / kRealTmp;
    for (const auto& entry : std::filesystem::directory_iterator(kept)) {
        const std::filesystem::path name = entry.path().filename();
        // The test writes its own input.ppm.
        if (name == kRealTmp || name == "input.ppm") continue;
        std::filesystem::create_symlink(entry.path(), "/tmp" / name);
    }
    return true;
}

bool ScannerTest::InProcessWithConfig(const std::map<std::string, std::string>& testConf,
                                      const std::string& fakeDevices, const std::vector<std::string>& backends)
{
    if (std::getenv(kChildMarker) != nullptr) return true;

    const std::string config = Path("sane");
    std::filesystem::create_directories(config);
    std::filesystem::copy_file(std::string(LQ_SANE_CONFIG_DIR) + "/dll.conf", config + "/dll.conf");
    for (const std::string& backend : backends) std::ofstream(config + "/dll.conf", std::ios::app) << backend << "\n";
    if (!fakeDevices.empty()) {
        std::ofstream(config + "/dll.conf", std::ios::app) << "lqfake\n";
        std::ofstream(config + "/lqfake.conf") << fakeDevices;
    }
    std::ifstream in(std::string(LQ_SANE_CONFIG_DIR) + "/test.conf");
    std::ostringstream out;
    std::map<std::string, std::string> pending = testConf;
    for (std::string line; std::getline(in, line);) {
        const std::string key = line.substr(0, line.find(' '));
        if (auto it = pending.find(key); it != pending.end() && !key.empty() && key[0] != '#') {
            out << key << ' ' << it->second << '\n';
            pending.erase(it);
        } else {
            out << line << '\n';
        }
    }
    for (const auto& [key, value] : pending) out << key << ' ' << value << '\n';
    std::ofstream(config + "/test.conf") << out.str();

    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("SANE_CONFIG_DIR=", 0) != 0 && (fakeDevices.empty() || text.rfind("LD_LIBRARY_PATH=", 0) != 0))
            environment.push_back(text);
    }
    // SANE's dll backend looks for backends along LD_LIBRARY_PATH.
    if (!fakeDevices.empty()) environment.push_back(std::string("LD_LIBRARY_PATH=") + LQ_FAKE_SANE_DIR);
    const std::string passed = Path("child-passed");
    environment.push_back("SANE_CONFIG_DIR=" + config);
    environment.push_back(std::string(kChildMarker) + "=1");
    environment.push_back(std::string(kChildPassed) + "=" + passed);
    std::vector<char*> envp;
    for (std::string& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string filterArgument = filter;
    std::vector<char*> argv = {self.data(), filterArgument.data(), nullptr};

    pid_t child = 0;
    EXPECT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the test failed in its own process (" << filter << ")";
    // A child whose filter matched nothing would exit 0 as well.
    EXPECT_TRUE(std::filesystem::exists(passed)) << "the test did not run in its own process (" << filter << ")";
    return false;
}

}  // namespace lq::test

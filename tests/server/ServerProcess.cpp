/*
 * The test harness around the server program: temporary folder trees, file helpers, free-port
 * picking, SANE configuration copies, and ServerProcess. ServerProcess writes a Settings.ini with
 * the ports it picked and spawns the server with an environment of its own that points the
 * server's folders into its tree, optionally inside a private mount namespace. Readiness, exit and
 * log contents are learnt by polling the log file and waitpid every 10 ms. start retries on fresh
 * ports when the server reports a port taken. The destructor kills a server still running, and
 * each TempTree removes its folder when destroyed.
 */
#include "tests/server/ServerProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace lqtest {

namespace {

// Binds port 0 on loopback so the kernel picks a free port, reads the port back with getsockname
// and closes the socket; the port is only known to be free at that moment.
std::uint16_t freePort(int type)
{
    const int fd = ::socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// The nftw callback: with FTW_DEPTH a folder's entries come before the folder, so remove finds
// each folder already empty. A nonzero return stops the walk.
int removeEntry(const char* path, const struct stat*, int, FTW*)
{
    return ::remove(path);
}

void makeFolders(const std::string& path)
{
    // Creates every prefix that ends before a slash and then the whole path: /a/b/c makes /a, /a/b
    // and /a/b/c. Starting the search at index 1 skips the root slash, and mkdir errors such as an
    // existing folder are ignored.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0755);
        if (slash == std::string::npos) break;
    }
}

std::vector<std::string> listFolder(const std::string& dir)
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list; "." and ".." are never listed.
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        }
        ::closedir(d);
    }
    return names;
}

// The sanitizers' settings of a checking build reach every server the tests
// start, so that its findings are reported where the test run keeps them.
void passSanitizerSettings(std::map<std::string, std::string>& env)
{
    // emplace never overwrites, so a value the caller already set for one of these names is kept.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) env.emplace(name, value);
    }
}

}  // namespace

std::uint16_t freeTcpPort()
{
    return freePort(SOCK_STREAM);
}
std::uint16_t freeUdpPort()
{
    return freePort(SOCK_DGRAM);
}

TempTree::TempTree()
{
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the created folder's path.
    char pattern[] = "/tmp/lqsrv-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

// FTW_PHYS removes symbolic links themselves instead of walking into their targets; 16 caps the
// descriptors nftw keeps open.
TempTree::~TempTree()
{
    ::nftw(path_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string TempTree::sub(const std::string& relative) const
{
    // The returned path is created as a folder along with its parents, even when the caller uses
    // it as a file name.
    const std::string path = path_ + "/" + relative;
    makeFolders(path);
    return path;
}

void writeFile(const std::string& path, const std::string& text)
{
    // trunc replaces any earlier contents, and binary writes the bytes as given; a failure to open
    // goes unreported.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string readFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool fileExists(const std::string& path)
{
    // True for any entry that stat can reach, folders included.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string saneConfigCopy(const std::string& dir, const std::map<std::string, std::string>& testConf)
{
    makeFolders(dir);
    writeFile(dir + "/dll.conf", readFile(std::string(LANTERNQUILL_SANE_CONFIG_DIR) + "/dll.conf"));
    std::istringstream in(readFile(std::string(LANTERNQUILL_SANE_CONFIG_DIR) + "/test.conf"));
    std::string line, out;
    // Each non-comment line of test.conf whose first word is a key of testConf gets that key's
    // value instead. A key replaces only its first such line and is then erased, and keys never
    // matched are appended at the end; for example, {"k", "2"} turns "k 1" into "k 2".
    std::map<std::string, std::string> pending = testConf;
    while (std::getline(in, line)) {
        const std::string key = line.substr(0, line.find(' '));
        if (auto it = pending.find(key); it != pending.end() && !line.empty() && line[0] != '#') {
            line = key + " " + it->second;
            pending.erase(it);
        }
        out += line + "\n";
    }
    for (const auto& [key, value] : pending) out += key + " " + value + "\n";
    writeFile(dir + "/test.conf", out);
    return dir;
}

// Runs the server program to its end with exactly the given variables plus the sanitizer settings,
// nothing inherited. stdout and stderr go to files in a temporary tree and come back through out
// and err. It returns the exit status, or -1 when spawning fails or a signal ends the program, and
// it waits without a time limit.
int runServerProgram(const std::vector<std::string>& args, const std::map<std::string, std::string>& given,
                     std::string& out, std::string& err)
{
    TempTree capture;
    std::map<std::string, std::string> env = given;
    passSanitizerSettings(env);
    std::vector<std::string> entries;
    for (const auto& [k, v] : env) entries.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = LANTERNQUILL_SERVER_BINARY;
    std::vector<std::string> words = args;
    // argv[0] is the program path itself, as posix_spawn expects.
    std::vector<char*> argv{program.data()};
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The capture tree is new, so opening without O_TRUNC still starts from empty files.
    posix_spawn_file_actions_addopen(&actions, 1, (capture.path() + "/out").c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (capture.path() + "/err").c_str(), O_WRONLY | O_CREAT, 0644);
    pid_t pid;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    out = readFile(capture.path() + "/out");
    err = readFile(capture.path() + "/err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Options for a server that sees only the lqfake backend: dll.conf names it, each given line
// becomes a line of lqfake.conf, and LD_LIBRARY_PATH points at the folder holding the fake
// backend.
ServerProcess::Options ServerProcess::withFakeScanners(const std::string& dir, const std::vector<std::string>& devices)
{
    makeFolders(dir);
    writeFile(dir + "/dll.conf", "lqfake\n");
    std::string conf;
    for (const auto& line : devices) conf += line + "\n";
    writeFile(dir + "/lqfake.conf", conf);
    Options options;
    options.saneConfigDir = dir;
    options.env["LD_LIBRARY_PATH"] = LANTERNQUILL_FAKE_SANE_DIR;
    return options;
}

ServerProcess::ServerProcess() : ServerProcess(Options{}) {}

// The ports are picked before the settings are written, because Settings.ini carries them. The sub
// calls create the folders under the tree that startOnce's environment and settingsPath point
// into.
ServerProcess::ServerProcess(Options options)
    : options_(std::move(options)), tcpPort_(freeTcpPort()), udpPort_(freeUdpPort())
{
    tree_.sub("data/Brightfen/Lanternquill Server");
    tree_.sub("temp");
    tree_.sub("home");
    tree_.sub("config");
    tree_.sub("xdgdata");
    // By default the control socket lives inside the tree, so parallel tests do not share one.
    pipePath_ = options_.pipePath.empty() ? tree_.path() + "/pipe" : options_.pipePath;
    if (!options_.noSettingsFile) {
        std::string text = "[Server]\n";
        // With noPortKeys no Port line is written, and start then never retries on fresh ports.
        if (!options_.noPortKeys) {
            text += "Port=" + std::to_string(tcpPort_) + "\n";
        }
        text += "DiscoveryPort=" + std::to_string(udpPort_) + "\n";
        for (const auto& line : options_.server) text += line + "\n";
        // EsclPort and EsclTlsPort are always written; a fresh port replaces the member's initial
        // value only when eSCL (and TLS along with it) is asked for.
        if (options_.escl) esclPort_ = freeTcpPort();
        text += "EsclPort=" + std::to_string(esclPort_) + "\n";
        if (options_.escl && options_.tls) tlsPort_ = freeTcpPort();
        text += "EsclTlsPort=" + std::to_string(tlsPort_) + "\n";
        // mDNS stays off unless the options ask for it.
        if (!options_.mdns) text += "Mdns=0\n";
        text += "[Scanners]\n";
        for (const auto& line : options_.scanners) text += line + "\n";
        // The [Documents] header is written only when there are lines to put under it.
        if (!options_.documents.empty()) text += "[Documents]\n";
        for (const auto& line : options_.documents) text += line + "\n";
        writeFile(settingsPath(), text);
    }
}

ServerProcess::~ServerProcess()
{
    // SIGKILL and then a blocking waitpid, so no server or unreaped child outlives the test.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::string ServerProcess::settingsPath() const
{
    return dataRoot() + "/Brightfen/Lanternquill Server/Settings.ini";
}

std::string ServerProcess::logPath() const
{
    return dataRoot() + "/Brightfen/Lanternquill Server/LanternquillService.log";
}

std::string ServerProcess::stderrText() const
{
    return readFile(tree_.path() + "/stderr.txt");
}

std::string ServerProcess::esclUrl() const
{
    return "http://127.0.0.1:" + std::to_string(esclPort_);
}

bool ServerProcess::esclListening() const
{
    // Polls the log for up to 10 seconds. Ready means the plain eSCL listening line is present
    // and, when a TLS port was picked, the TLS line too; either "cannot listen" line ends the wait
    // at once with false.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string log = readFile(logPath());
        const bool tls = tlsPort_ == 0 || log.find("eSCL over TLS: listening on TCP port " +
                                                   std::to_string(tlsPort_)) != std::string::npos;
        if (tls && log.find("eSCL: listening on TCP port " + std::to_string(esclPort_)) != std::string::npos)
            return true;
        if (log.find("eSCL: cannot listen") != std::string::npos ||
            log.find("eSCL over TLS: cannot listen") != std::string::npos)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool ServerProcess::start()
{
    // Up to three attempts, each spawning a fresh server.
    for (int attempt = 1;; ++attempt) {
        bool started = startOnce();
        bool esclTaken = false;
        if (started && options_.escl && !esclListening()) {
            stop();
            started = false;
            esclTaken = true;
        }
        if (started) return true;
        // A port found free can be taken by another process before the server
        // binds it (tests run in parallel): then try again on fresh ports.
        const std::string error = stderrText();
        // A taken port shows as an eSCL listener that never came up, or as a listen or
        // discovery-socket error in this attempt's stderr.
        const bool portTaken = esclTaken || error.find("cannot listen on TCP port") != std::string::npos ||
                               error.find("cannot open the discovery socket") != std::string::npos;
        // Gives up after the third attempt. It also gives up when the server is still running,
        // when the failure was not a taken port, when retrying is off, or when the ports were not
        // written by this harness into the settings file.
        if (attempt == 3 || running() || !portTaken || !options_.retryTakenPorts || options_.noSettingsFile ||
            options_.noPortKeys) {
            return false;
        }
        const std::uint16_t tcp = freeTcpPort(), udp = freeUdpPort();
        // The leading newline lets the first line match "\n" + key + "\n" as well. Matching whole
        // lines keeps "Port=9100" from hitting "DiscoveryPort=9100" or "EsclPort=9100", and
        // substr(1) drops that newline again when writing.
        std::string text = "\n" + readFile(settingsPath());
        auto replace = [&](const std::string& from, const std::string& to) {
            const std::size_t at = text.find("\n" + from + "\n");
            // Only the from.size() characters after the newline are replaced, so the line's own
            // newline stays.
            if (at != std::string::npos) text.replace(at + 1, from.size(), to);
        };
        replace("Port=" + std::to_string(tcpPort_), "Port=" + std::to_string(tcp));
        replace("DiscoveryPort=" + std::to_string(udpPort_), "DiscoveryPort=" + std::to_string(udp));
        if (options_.escl) {
            const std::uint16_t escl = freeTcpPort();
            replace("EsclPort=" + std::to_string(esclPort_), "EsclPort=" + std::to_string(escl));
            esclPort_ = escl;
            if (tlsPort_ != 0) {
                const std::uint16_t tls = freeTcpPort();
                replace("EsclTlsPort=" + std::to_string(tlsPort_), "EsclTlsPort=" + std::to_string(tls));
                tlsPort_ = tls;
            }
        }
        writeFile(settingsPath(), text.substr(1));
        // The members follow the file, so tests reach the new ports. The old log is then removed,
        // so the next attempt's readiness checks read only its own lines.
        tcpPort_ = tcp;
        udpPort_ = udp;
        ::unlink(logPath().c_str());
    }
}

bool ServerProcess::startOnce()
{
    // The environment is built from scratch: only PATH is taken from the test's own environment,
    // LC_ALL=C fixes the locale, and the remaining entries point into the tree. options_.env then
    // overrides any of these, and the sanitizer settings fill in only names still unset.
    std::map<std::string, std::string> env = {
        {"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"},
        {"LANTERNQUILL_COMMON_APPDATA", dataRoot()},
        {"TEMP", tempDir()},
        {"TMPDIR", tempDir()},
        {"HOME", tree_.path() + "/home"},
        {"XDG_CONFIG_HOME", configHome()},
        {"XDG_DATA_HOME", tree_.path() + "/xdgdata"},
        {"XDG_CACHE_HOME", tree_.path() + "/home/.cache"},
        {"LANTERNQUILL_PIPE", pipePath_},
        {"SANE_CONFIG_DIR",
         options_.saneConfigDir.empty() ? std::string(LANTERNQUILL_SANE_CONFIG_DIR) : options_.saneConfigDir},
        {"LC_ALL", "C"},
    };
    for (const auto& [k, v] : options_.env) env[k] = v;
    passSanitizerSettings(env);
    std::vector<std::string> entries;
    for (const auto& [k, v] : env) entries.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // O_TRUNC makes stderr.txt hold only this attempt's output, which start reads to decide
    // whether to retry.
    posix_spawn_file_actions_addopen(&actions, 1, (tree_.path() + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, (tree_.path() + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::string program = LANTERNQUILL_SERVER_BINARY;
    std::vector<std::string> words = {program};
    if (options_.privateTmp) {
        // unshare and sh replace themselves by the server: pid_ stays its.
        // The namespace's /tmp is a fresh one that keeps the real one below
        // it, with a link to each of its entries (the test's folders, the
        // source and build trees of a checkout in /tmp), and input.ppm from
        // the server's folder. It is made in the server's folder and then
        // moved into place; should a step fail, the namespace ends with sh.
        static const char* const kScript = R"(set -e
fresh="$1/private-tmp"
mkdir -p "$fresh"
mount -t tmpfs -o mode=1777 lqtest "$fresh"
mkdir "$fresh/.lq-real-tmp"
mount --rbind /tmp "$fresh/.lq-real-tmp"
mount --move "$fresh" /tmp
for entry in /tmp/.lq-real-tmp/* /tmp/.lq-real-tmp/.[!.]*; do
    if [ -e "$entry" ] || [ -L "$entry" ]; then
        [ -e "/tmp/${entry##*/}" ] || [ -L "/tmp/${entry##*/}" ] || ln -s "$entry" /tmp/
    fi
done
ln -sfn "$1/input.ppm" /tmp/input.ppm
exec "$2")";
        words = {"/usr/bin/unshare", "--mount", "--propagation", "private"};
        // Without root, --map-root-user maps the caller to root in a new user namespace, so the
        // script's mounts are allowed.
        if (::geteuid() != 0) words.push_back("--map-root-user");
        // After -c and the script, "sh" becomes $0, the tree path $1 and the program $2.
        words.insert(words.end(), {"/bin/sh", "-c", kScript, "sh", tree_.path(), program});
    }
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // posix_spawn does not search PATH, so argv[0] must be a full path, as the program and
    // /usr/bin/unshare are.
    const int rc = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        pid_ = -1;
        return false;
    }
    // Waits up to 20 seconds. With a pipe expected, the server is ready once the socket file
    // exists and the log has the pipe thread's entry line; otherwise it is ready once any log
    // message consists only of digits.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        // A server that has already exited ends the wait at once, with its code recorded by
        // running.
        if (!running()) return false;
        if (options_.pipeExpected) {
            if (fileExists(pipePath_) && readFile(logPath()).find("Pipe Thread Function entry") != std::string::npos) {
                return true;
            }
        } else {
            for (const auto& message : logMessages()) {
                if (!message.empty() && message.find_first_not_of("0123456789") == std::string::npos) return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool ServerProcess::running()
{
    // Reaps with WNOHANG and records the exit code; once the process is reaped, pid_ is -1 and
    // later calls return false without waiting.
    if (pid_ <= 0) return false;
    int status;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        pid_ = -1;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    return true;
}

// Returns the exit code, or -1 for an end by a signal. It returns -2 when timeoutMs passes with
// the server still running, and exitCode_ from earlier when the process is already reaped.
int ServerProcess::waitExit(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (pid_ > 0) {
        int status;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return exitCode_;
        }
        if (std::chrono::steady_clock::now() > deadline) return -2;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exitCode_;
}

// SIGTERM first, with up to 20 seconds to exit; otherwise SIGKILL, a reap and -1. It also returns
// -1 when no server runs.
int ServerProcess::stop()
{
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    const int code = waitExit(20000);
    if (code == -2) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return -1;
    }
    return code;
}

std::vector<std::string> ServerProcess::logMessages() const
{
    const std::string text = readFile(logPath());
    std::vector<std::string> messages;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Messages end with CRLF; a last piece without one is still taken, and pos = end + 2 then
        // moves past the text and ends the loop.
        std::size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 2;
        bool blank = true;
        for (char c : line) blank = blank && static_cast<unsigned char>(c) <= 32;
        const std::size_t tab = line.find('\t');
        // The part up to the first tab is dropped. A line with no tab, or one made only of bytes
        // up to 32 (spaces and control characters), is kept whole.
        messages.push_back(blank || tab == std::string::npos ? line : line.substr(tab + 1));
    }
    return messages;
}

std::vector<std::string> ServerProcess::lastSessionLog() const
{
    const auto all = logMessages();
    // Searches backwards for the last start banner and returns the messages from it on, or nothing
    // when the log has no banner.
    for (std::size_t i = all.size(); i-- > 0;) {
        if (all[i] == "=========== Start execution ===========") {
            return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(i), all.end());
        }
    }
    return {};
}

bool ServerProcess::waitForLog(const std::string& message, int count, int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int seen = 0;
        // Counts exact matches on each fresh read of the log, so count asks for that many
        // occurrences in total, including earlier ones.
        for (const auto& m : logMessages()) seen += m == message;
        if (seen >= count) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool ServerProcess::waitForNoTempFiles(int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!tempFiles().empty()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Counts the entries of /proc/<pid>/fd, that is, the server's open descriptors; under privateTmp
// the shell and unshare exec into the server, so pid_ is still the server's.
int ServerProcess::openFds() const
{
    return static_cast<int>(listFolder("/proc/" + std::to_string(pid_) + "/fd").size());
}

std::vector<std::string> ServerProcess::tempFiles() const
{
    std::vector<std::string> files;
    for (const auto& name : listFolder(tempDir())) {
        const std::string path = tempDir() + "/" + name;
        struct stat st {};
        // A folder whose name starts with "lanternquill-" is listed by its contents as name/inner,
        // so an empty one counts as nothing left; any other entry is listed by its name.
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && name.rfind("lanternquill-", 0) == 0) {
            for (const auto& inner : listFolder(path)) files.push_back(name + "/" + inner);
        } else {
            files.push_back(name);
        }
    }
    return files;
}

namespace {

// A "Key: value kB" line of /proc/PID/status, or -1.
long statusKb(pid_t pid, const std::string& key)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind with position 0 tests for the prefix; strtol skips the spaces after the key and
        // stops at " kB".
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + key.size(), nullptr, 10);
    }
    return -1;
}

}  // namespace

long ServerProcess::rssKb() const
{
    // VmRSS is the current resident size in kB, or -1 when the process or the line is not found.
    return statusKb(pid_, "VmRSS:");
}

long ServerProcess::peakRssKb() const
{
    // VmHWM is the peak resident size in kB over the process's life.
    return statusKb(pid_, "VmHWM:");
}

}  // namespace lqtest

#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lqtest {

// A free port on 127.0.0.1 for TCP or UDP, found by binding port 0.
std::uint16_t freeTcpPort();
std::uint16_t freeUdpPort();

// A temporary folder tree removed with everything in it.
class TempTree {
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;
    const std::string& path() const { return path_; }
    std::string sub(const std::string& relative) const;  // created on demand

private:
    std::string path_;
};

void writeFile(const std::string& path, const std::string& text);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

// Copies the SANE config folder of the tests into dir and replaces (or adds)
// the given test.conf keys.
std::string saneConfigCopy(const std::string& dir, const std::map<std::string, std::string>& testConf);

// Runs the server program with arguments and a complete environment; returns
// its exit code and fills what it printed.
int runServerProgram(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                     std::string& out, std::string& err);

// The real server program, started with its own data root, TEMP, HOME, XDG
// folders, control socket and free ports.
class ServerProcess {
public:
    struct Options {
        // Lines for [Server] after Port and DiscoveryPort; written unless
        // noSettingsFile is set.
        std::vector<std::string> server;
        std::vector<std::string> scanners;   // lines for [Scanners]
        std::vector<std::string> documents;  // lines for [Documents]
        bool noSettingsFile = false;
        bool noPortKeys = false;
        std::string saneConfigDir;               // default: the repository's
        std::map<std::string, std::string> env;  // extra environment
        std::string pipePath;                    // default: one of its own
        // False: the server is expected to run without a control socket;
        // start() then waits for the logged error number instead.
        bool pipeExpected = true;
        // Start again on fresh ports when the server finds one of its free
        // ports taken meanwhile.
        bool retryTakenPorts = true;
        // The eSCL listener on a free port of its own (else EsclPort=0), and
        // mDNS announcements (else Mdns=0). Lines in `server` come first and
        // so win.
        bool escl = false;
        bool mdns = false;
        // With escl: the HTTPS listener on a free port of its own too (else
        // EsclTlsPort=0).
        bool tls = false;
        // The server runs in a mount namespace of its own whose /tmp holds
        // root()/input.ppm as input.ppm, which SANE's pnm backend scans.
        bool privateTmp = false;
    };

    ServerProcess();
    explicit ServerProcess(Options options);

    // Options whose SANE configuration holds only fake devices (see
    // LqFakeBackend.cpp), written into dir.
    static Options withFakeScanners(const std::string& dir, const std::vector<std::string>& devices);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts the program and waits until its control pipe is up (or it ended,
    // or, without pipeExpected, it logged why there is none).
    bool start();
    // SIGTERM and wait; the exit status, or -1 when it had to be killed.
    int stop();
    bool running();
    // Waits for the process to end on its own; its exit code or -1.
    int waitExit(int timeoutMs);

    pid_t pid() const { return pid_; }
    std::uint16_t tcpPort() const { return tcpPort_; }
    std::uint16_t udpPort() const { return udpPort_; }
    // The eSCL port (0 unless Options::escl).
    std::uint16_t esclPort() const { return esclPort_; }
    // "http://127.0.0.1:<eSCL port>".
    std::string esclUrl() const;
    // The HTTPS port (0 unless Options::tls).
    std::uint16_t tlsPort() const { return tlsPort_; }
    const std::string& pipePath() const { return pipePath_; }
    const std::string& root() const { return tree_.path(); }
    std::string dataRoot() const { return tree_.path() + "/data"; }
    std::string tempDir() const { return tree_.path() + "/temp"; }
    std::string configHome() const { return tree_.path() + "/config"; }
    std::string settingsPath() const;
    std::string logPath() const;
    std::string stderrText() const;

    // Log messages without their time stamps, in order.
    std::vector<std::string> logMessages() const;
    // The messages of the last session (from its "Start execution" line on).
    std::vector<std::string> lastSessionLog() const;
    // Waits until the log holds `message` at least `count` times.
    bool waitForLog(const std::string& message, int count = 1, int timeoutMs = 10000) const;

    // Open descriptors of the process.
    int openFds() const;
    // Files left in TEMP and in the server's private folder in it.
    std::vector<std::string> tempFiles() const;
    // Waits until no such file is left: a session's files go once its
    // closing lines are logged. False when some are left after the time.
    bool waitForNoTempFiles(int timeoutMs = 10000) const;
    // Resident memory in kB.
    long rssKb() const;
    // The largest resident memory so far in kB (the kernel's high-water mark).
    long peakRssKb() const;

private:
    bool startOnce();
    // With eSCL: waits until the eSCL listener has opened; false when its
    // port was taken.
    bool esclListening() const;

    Options options_;
    TempTree tree_;
    std::uint16_t tcpPort_;
    std::uint16_t udpPort_;
    std::uint16_t esclPort_ = 0;
    std::uint16_t tlsPort_ = 0;
    std::string pipePath_;
    pid_t pid_ = -1;
    int exitCode_ = -1;  // of an ended process, once reaped
};

}  // namespace lqtest

// Start, stop, settings, the control socket and discovery of the real server.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "common/Protocol.h"
#include "tests/server/LocalChannels.h"
#include "tests/server/ProtocolClient.h"
#include "tests/server/ServerProcess.h"

using namespace lqtest;

namespace {

// What the server must answer: the first IPv4 address of the host name.
std::string hostAddress()
{
    // The buffer is one byte longer than the size passed to gethostname and starts zeroed, so the
    // name stays terminated even when it is cut short. When the lookup fails the result is empty,
    // and expectedReply then yields just ":" and the port, which no real answer matches.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    addrinfo hints{};
    // Only IPv4 results are asked for, and only the first one found is used, since the reply
    // compared against carries one dotted address.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &found) != 0) return {};
    char text[INET_ADDRSTRLEN];
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    ::freeaddrinfo(found);
    return text;
}

std::string discovery(const ServerProcess& server, const std::string& payload = "Lanternquill")
{
    return udpExchange("127.0.0.1", server.udpPort(), payload, 300).value_or("<none>");
}

std::string expectedReply(std::uint16_t port)
{
    return hostAddress() + ":" + std::to_string(port);
}

// Matches whole log messages only; a message that merely contains the line does not count.
bool contains(const std::vector<std::string>& log, const std::string& line)
{
    return std::find(log.begin(), log.end(), line) != log.end();
}

// Holds a TCP port on all addresses.
class PortHolder {
public:
    explicit PortHolder(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 1) == 0;
    }
    // Closing gives the port back, so a holder must outlive the server start it is meant to block.
    ~PortHolder() { ::close(fd_); }
    bool bound() const { return bound_; }

private:
    int fd_;
    bool bound_ = false;
};

}  // namespace

TEST(Service, StartEntriesThenStopOnSigterm)
{
    ServerProcess server;
    ASSERT_TRUE(server.start());
    const auto log = server.logMessages();
    // An assertion rather than an expectation, so the test stops before indexing past the end when
    // the log is short.
    ASSERT_GE(log.size(), 15u);
    EXPECT_EQ(log[0], " ");
    EXPECT_EQ(log[1], " ");
    EXPECT_EQ(log[2], "************* Server started as service *************");
    // rfind starting at position 0 can only match at the beginning, so this is a prefix test.
    EXPECT_EQ(log[3].rfind("Computer:  ", 0), 0u);
    EXPECT_EQ(log[12], "Version: 2.30.0.0");
    EXPECT_EQ(log[13], "Created pipe");
    EXPECT_EQ(log[14], "Pipe Thread Function entry");
    // The raw log: the two separators carry no time stamp.
    EXPECT_EQ(readFile(server.logPath()).substr(0, 6), " \r\n \r\n");

    EXPECT_EQ(discovery(server), expectedReply(server.tcpPort()));
    // stop() sends SIGTERM and waits; 0 is the exit status after an orderly stop.
    EXPECT_EQ(server.stop(), 0);
    EXPECT_TRUE(contains(server.logMessages(), "Stop Service"));
    EXPECT_FALSE(fileExists(server.pipePath()));
    EXPECT_TRUE(server.tempFiles().empty());
}

// The lines the server wrote on stderr, once the start-up report ends.
std::vector<std::string> startLines(const ServerProcess& server)
{
    // Polls the captured stderr every 10 ms, up to 2000 times (about 20 seconds), until "Log file:
    // " appears at the start of a line, the last line of the start-up report. If it never appears
    // the text so far is still returned and the comparison fails.
    for (int i = 0; i < 2000 && server.stderrText().find("\nLog file: ") == std::string::npos; ++i) ::usleep(10000);
    std::vector<std::string> lines;
    std::istringstream in(server.stderrText());
    // getline drops the newlines, and a last line without one is kept too.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(Service, StartAndStopSayWhatTheServerDoes)
{
    // The server links its own OpenMP region entries and exports them.
    static const char* const kOpenMpLine = "OpenMP regions: on the thread that starts them (the program's own entries)";
    struct Case {
        const char* name;
        std::vector<std::string> server;
        std::vector<std::string> scanners;
        bool pipeFails;
        // Each marker is replaced by the value from the running server, since ports and paths
        // differ on every run.
        std::vector<std::string> expected;  // with @TCP@, @UDP@, @PIPE@, @LOG@ filled in
    };
    const Case cases[] = {
        {"listening",
         {},
         {"Disabled=Noname frontend-tester (test:1)"},
         false,
         {"Lanternquill Server 2.30.0.0 starting", "Scan sessions: TCP port @TCP@", "Discovery: UDP port @UDP@",
          "eSCL scanning and web page: off (EsclPort=0)", "Scanner: Noname frontend-tester (test:0)",
          "Scanner: Noname frontend-tester (test:1) (disabled in Settings.ini)", kOpenMpLine, "Control socket: @PIPE@",
          "Log file: @LOG@"}},
        {"waiting for the control socket, no discovery, no socket",
         {"Mode=1", "AllowUDP=0"},
         {},
         true,
         {"Lanternquill Server 2.30.0.0 starting",
          "Scan sessions: not listening until a Start or Restart command comes on the control socket (Mode=1)",
          "Discovery: off (AllowUDP=0)", "eSCL scanning and web page: off (EsclPort=0)",
          "Scanner: Noname frontend-tester (test:0)", "Scanner: Noname frontend-tester (test:1)", kOpenMpLine,
          "Control socket: none, /proc/lanternquill-none/pipe: No such file or directory", "Log file: @LOG@"}},
    };
    // In the second case the control socket path lies under /proc, where no socket can be created,
    // so the server must report why it runs without one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerProcess::Options options;
        options.server = c.server;
        options.scanners = c.scanners;
        if (c.pipeFails) {
            options.pipePath = "/proc/lanternquill-none/pipe";
            options.pipeExpected = false;
        }
        ServerProcess server(options);
        ASSERT_TRUE(server.start());
        std::vector<std::string> expected;
        // Taken by value so the replacements work on a copy, not on the case table.
        for (std::string line : c.expected) {
            for (const auto& [mark, value] :
                 {std::pair<std::string, std::string>{"@TCP@", std::to_string(server.tcpPort())},
                  {"@UDP@", std::to_string(server.udpPort())},
                  {"@PIPE@", server.pipePath()},
                  {"@LOG@", server.logPath()}}) {
                // Only the first occurrence of each marker is replaced; each expected line holds
                // at most one of each.
                if (const auto at = line.find(mark); at != std::string::npos) line.replace(at, mark.size(), value);
            }
            expected.push_back(line);
        }
        EXPECT_EQ(startLines(server), expected);
        EXPECT_EQ(server.stop(), 0);
        // stop() waits for the process to end, so its stderr is complete; startLines finds the
        // "Log file: " line at once and returns the two shutdown lines after the start-up report.
        expected.push_back("Stopping on SIGTERM");
        expected.push_back("Stopped");
        EXPECT_EQ(startLines(server), expected);
    }
}

TEST(Service, StopOrShutdownAsSystemdReportsTheSystem)
{
    // systemctl is asked whether the system is stopping; one that does not
    // answer in time counts as an ordinary stop.
    struct Case {
        std::string script;
        std::string logged;
        std::string notLogged;
    };
    // The first script answers "stopping" only when asked is-system-running; the second always
    // answers "running"; the third never answers, since exec turns the script's own process into
    // the sleep.
    const Case cases[] = {
        {"[ \"$1\" = is-system-running ] && echo stopping", "Shutdown Service", "Stop Service"},
        {"echo running", "Stop Service", "Shutdown Service"},
        {"exec sleep 60", "Stop Service", "Shutdown Service"},
    };
    for (const Case& c : cases) {
        TempTree tools;
        const std::string bin = tools.sub("bin");
        writeFile(bin + "/systemctl", "#!/bin/sh\n" + c.script + "\n");
        ::chmod((bin + "/systemctl").c_str(), 0755);
        ServerProcess::Options options;
        // The scripts' folder comes first in PATH, so the server runs this systemctl rather than
        // the system's.
        options.env["PATH"] = bin + ":/usr/bin:/bin";
        ServerProcess server(options);
        ASSERT_TRUE(server.start());
        // The exit status is 0 in every case, including the one where systemctl never answers.
        EXPECT_EQ(server.stop(), 0) << c.script;
        const auto log = server.logMessages();
        EXPECT_TRUE(contains(log, c.logged)) << c.script;
        EXPECT_FALSE(contains(log, c.notLogged)) << c.script;
    }
}

TEST(Service, SessionSocketsHaveNoDelayAndKeepAlive)
{
    ServerProcess server;
    ASSERT_TRUE(server.start());
    ProtocolClient client(server.tcpPort());
    client.opening();
    sockaddr_in mine{};
    socklen_t length = sizeof mine;
    // The client's local port is what the server's socket reports as its peer port, which is how
    // its descriptor is recognised below.
    ASSERT_EQ(::getsockname(client.stream().fd(), reinterpret_cast<sockaddr*>(&mine), &length), 0);
    // pidfd_open is called through syscall directly; a kernel without it makes the test skip
    // rather than fail.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, server.pid(), 0));
    if (pidfd < 0) GTEST_SKIP() << "pidfd_open: " << std::strerror(errno);
    // The server's end of this connection, borrowed from the process.
    int session = -1;
    // Walks the server's descriptor numbers from 3 up, duplicating each into this process with
    // pidfd_getfd, until one is an IPv4 socket whose peer port equals this client's port. Both
    // ports are in network byte order, so they compare without conversion.
    for (int fd = 3; fd < 1024 && session < 0; ++fd) {
        const int copy = static_cast<int>(::syscall(SYS_pidfd_getfd, pidfd, fd, 0));
        if (copy < 0) {
            // EPERM (no right to reach into the process) or ENOSYS (no such call) skip the whole
            // test; any other error, such as an unused number, just moves on to the next
            // descriptor.
            if (errno == EPERM || errno == ENOSYS) {
                ::close(pidfd);
                GTEST_SKIP() << "pidfd_getfd: " << std::strerror(errno);
            }
            continue;
        }
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        if (::getpeername(copy, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0 && peer.sin_family == AF_INET &&
            peer.sin_port == mine.sin_port) {
            session = copy;
        } else {
            ::close(copy);
        }
    }
    ::close(pidfd);
    ASSERT_GE(session, 0);
    // The duplicate refers to the server's own open socket, so these options are the ones the
    // server set; a failed getsockopt leaves -1, which fails every check.
    auto option = [&](int level, int name) {
        int value = -1;
        socklen_t size = sizeof value;
        ::getsockopt(session, level, name, &value, &size);
        return value;
    };
    EXPECT_EQ(option(IPPROTO_TCP, TCP_NODELAY), 1);
    EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
    // Only the idle time before the first keep-alive probe has a fixed expected value; interval
    // and probe count need only be positive.
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPIDLE), 60);
    EXPECT_GT(option(IPPROTO_TCP, TCP_KEEPINTVL), 0);
    EXPECT_GT(option(IPPROTO_TCP, TCP_KEEPCNT), 0);
    ::close(session);
}

TEST(Service, TakenPortFailsTheStartAndOpensNothingElse)
{
    ServerProcess::Options options;
    // Without retries the kit's first port stays taken, so the start must fail.
    options.retryTakenPorts = false;
    ServerProcess server(options);
    // The ports are picked when the ServerProcess is built, so the holder can take the TCP port
    // before start().
    PortHolder holder(server.tcpPort());
    ASSERT_TRUE(holder.bound());
    EXPECT_FALSE(server.start());
    EXPECT_EQ(server.waitExit(10000), 1);
    EXPECT_NE(server.stderrText().find("cannot listen on TCP port " + std::to_string(server.tcpPort())),
              std::string::npos)
        << server.stderrText();
    EXPECT_FALSE(fileExists(server.pipePath()));
    EXPECT_FALSE(contains(server.logMessages(), "Created pipe"));
    // The discovery port was never taken.
    const int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
    // Binding the discovery port here succeeds only if the server never bound it, which shows the
    // failed TCP listen came before any UDP bind.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(server.udpPort());
    EXPECT_EQ(::bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::close(udp);
    EXPECT_TRUE(server.tempFiles().empty());
}

TEST(Service, TestKitStartsAgainWhenItsFreePortWasTaken)
{
    ServerProcess server;
    // The port chosen at construction; start() picks new ports when the server finds this one
    // held.
    const std::uint16_t first = server.tcpPort();
    PortHolder holder(first);
    ASSERT_TRUE(holder.bound());
    ASSERT_TRUE(server.start()) << server.stderrText();
    EXPECT_NE(server.tcpPort(), first);
    ProtocolClient client(server.tcpPort());
    EXPECT_EQ(client.opening(), lq::protocol::VersionVerdict::Same);
    EXPECT_EQ(discovery(server), expectedReply(server.tcpPort()));
    // The log holds only the start that succeeded.
    const auto log = server.logMessages();
    // std::count returns a difference type, compared here with the int literal 1.
    EXPECT_EQ(std::count(log.begin(), log.end(), "************* Server started as service *************"), 1);
}

// A Port value above 65535 is cut to its low 16 bits, e.g. free port 40000 written as 105536 gives
// 105536 - 65536 = 40000. noPortKeys keeps the kit's own Port line out of the settings, so this
// one is read.
TEST(Service, PortTakesItsLow16Bits)
{
    const std::uint16_t port = freeTcpPort();
    ServerProcess::Options options;
    options.noPortKeys = true;
    options.server = {"Port=" + std::to_string(port + 65536)};
    ServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.stderrText();
    ProtocolClient client(port);
    EXPECT_EQ(client.opening(), lq::protocol::VersionVerdict::Same);
    EXPECT_EQ(discovery(server), expectedReply(port));
}

TEST(Service, ModeOneWaitsForThePipe)
{
    ServerProcess::Options options;
    options.server = {"Mode=1"};
    ServerProcess server(options);
    ASSERT_TRUE(server.start());
    // Command 14 reports the state: 0 while not listening. Command 11 then starts the server, and
    // 14 reports 1.
    EXPECT_EQ(pipeCommand(server.pipePath(), 14), 0u);
    EXPECT_FALSE(tcpAccepts(server.tcpPort()));
    EXPECT_EQ(discovery(server), "<none>");
    EXPECT_EQ(pipeCommand(server.pipePath(), 11), 1u);
    EXPECT_EQ(pipeCommand(server.pipePath(), 14), 1u);
    ProtocolClient client(server.tcpPort());
    EXPECT_EQ(client.opening(), lq::protocol::VersionVerdict::Same);
    EXPECT_EQ(discovery(server), expectedReply(server.tcpPort()));
    const auto log = server.logMessages();
    EXPECT_TRUE(contains(log, "Pipe: Received command: 14"));
    EXPECT_TRUE(contains(log, "Pipe: Reporting state"));
    EXPECT_TRUE(contains(log, "Pipe: Start server"));
}

TEST(Service, AllowUdpZeroKeepsDiscoveryOff)
{
    // Both "0" and the non-numeric "yes" leave discovery off, and a restart with command 13 does
    // not turn it on.
    for (const std::string value : {"0", "yes"}) {
        ServerProcess::Options options;
        options.server = {"AllowUDP=" + value};
        ServerProcess server(options);
        ASSERT_TRUE(server.start());
        ProtocolClient client(server.tcpPort());
        EXPECT_EQ(client.opening(), lq::protocol::VersionVerdict::Same);
        EXPECT_EQ(discovery(server), "<none>") << value;
        EXPECT_EQ(pipeCommand(server.pipePath(), 13), 1u);
        EXPECT_EQ(discovery(server), "<none>") << value;
    }
}

TEST(Service, DiscoveryRequestVariants)
{
    ServerProcess server;
    ASSERT_TRUE(server.start());
    struct Case {
        std::string payload;
        bool answered;
    };
    // Only the exact twelve bytes "Lanternquill" are answered: other letter case, a trailing CRLF
    // or NUL, one byte short, 16 bytes, 400 bytes and a single byte all go unanswered.
    const Case cases[] = {
        {"Lanternquill", true},
        {"lanternquill", false},
        {"LanternQuill", false},
        {"Lanternquill\r\n", false},
        {std::string("Lanternquill\0", 13), false},
        {"Lanternquil", false},
        {"Lanternquill1234", false},  // 16 bytes
        {std::string(400, 'L'), false},
        {"x", false},
    };
    for (const Case& c : cases) {
        // The payload size identifies the failing case, since some payloads do not print readably.
        EXPECT_EQ(discovery(server, c.payload), c.answered ? expectedReply(server.tcpPort()) : "<none>")
            << c.payload.size();
    }
    // Discovery is answered while a session runs.
    ProtocolClient client(server.tcpPort());
    client.opening();
    EXPECT_EQ(discovery(server), expectedReply(server.tcpPort()));
}

TEST(Service, PipeCommandsAndMessages)
{
    ServerProcess server;
    ASSERT_TRUE(server.start());
    struct stat st {};
    ASSERT_EQ(::stat(server.pipePath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // Read and write for owner and group, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0660u);

    EXPECT_EQ(pipeCommand(server.pipePath(), 14), 1u);
    // Code 12 and other values: logged, no action, no reply.
    EXPECT_EQ(pipeCommand(server.pipePath(), 12), std::nullopt);
    EXPECT_EQ(pipeCommand(server.pipePath(), 0xFFFFFFFFu), std::nullopt);
    // Eight bytes: no command at all, and the next client is served.
    EXPECT_EQ(pipeMessage(server.pipePath(), std::string("\x0a\0\0\0\0\0\0\0", 8)), std::nullopt);
    // A client that sends nothing.
    EXPECT_EQ(pipeMessage(server.pipePath(), ""), std::nullopt);
    // One byte 10 is command 10.
    EXPECT_EQ(pipeMessage(server.pipePath(), std::string("\x0a", 1)), 1u);
    EXPECT_FALSE(tcpAccepts(server.tcpPort()));
    EXPECT_EQ(discovery(server), "<none>");
    EXPECT_EQ(pipeCommand(server.pipePath(), 14), 0u);
    EXPECT_EQ(pipeCommand(server.pipePath(), 13), 1u);
    EXPECT_TRUE(tcpAccepts(server.tcpPort()));

    const auto log = server.logMessages();
    // Index of the first occurrence; a missing line gives log.size(), so the ordering checks below
    // then fail.
    auto at = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
    EXPECT_TRUE(contains(log, "Pipe: Received command: 12"));
    EXPECT_TRUE(contains(log, "Pipe: Received command: 4294967295"));
    EXPECT_TRUE(contains(log, "Pipe: Shutdown server"));
    EXPECT_TRUE(contains(log, "Pipe: Restart server"));
    EXPECT_LT(at("Pipe client connected"), at("Pipe: Received command: 14"));
    EXPECT_EQ(at("Pipe: Received command: 14") + 1, at("Pipe: Reporting state"));
    // A reply of 1 to command 10 is logged right after it as the shutdown.
    EXPECT_EQ(at("Pipe: Received command: 10") + 1, at("Pipe: Shutdown server"));
    // Six commands were received; the empty and the eight-byte message are not among them.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& m) { return m.rfind("Pipe: Received command: ", 0) == 0; }),
              6);
}

TEST(Service, RestartMovesToTheNewPortAndReloadsDisabled)
{
    ServerProcess server;
    ASSERT_TRUE(server.start());
    const std::uint16_t newPort = freeTcpPort();
    // DiscoveryPort=1 is written but, as the next checks show, the restart keeps the UDP port of
    // the first start.
    writeFile(server.settingsPath(), "[Server]\nPort=" + std::to_string(newPort) + "\nDiscoveryPort=1\n" +
                                         "[Scanners]\nDisabled=Noname frontend-tester (test:0)\n");
    // Command 10 shuts the server down and 11 starts it again, reading the new Port and Disabled
    // values.
    EXPECT_EQ(pipeCommand(server.pipePath(), 10), 1u);
    EXPECT_EQ(pipeCommand(server.pipePath(), 11), 1u);
    EXPECT_FALSE(tcpAccepts(server.tcpPort()));
    // The discovery port is kept from the start.
    EXPECT_EQ(discovery(server), expectedReply(newPort));
    EXPECT_TRUE(server.waitForLog("Disabled scanners: Noname frontend-tester (test:0)"));
    {
        ProtocolClient client(newPort);
        client.opening();
        client.line("Lanternquill Pro");
        EXPECT_EQ(client.scannerList(), (std::vector<std::string>{"Noname frontend-tester (test:1)"}));
    }
    // Without a Port key a restart keeps the port of the previous one, and an
    // empty Disabled value enables every scanner again.
    writeFile(server.settingsPath(), "[Server]\nMode=1\n[Scanners]\nDisabled=\n");
    EXPECT_EQ(pipeCommand(server.pipePath(), 13), 1u);
    EXPECT_EQ(discovery(server), expectedReply(newPort));
    ProtocolClient client(newPort);
    client.opening();
    client.line("Lanternquill Pro");
    EXPECT_EQ(client.scannerList().size(), 2u);
}

TEST(Service, ControlSocketLeftBehindOrInUse)
{
    // The folder outlives every server below, so the socket file stays at the same path between
    // them.
    TempTree shared;
    const std::string path = shared.path() + "/LanternquillPipe";
    ServerProcess::Options options;
    options.pipePath = path;
    {
        // A server killed outright leaves its socket file; the next one replaces it.
        ServerProcess killed(options);
        ASSERT_TRUE(killed.start());
        ::kill(killed.pid(), SIGKILL);
        // waitExit reaps the killed process; the socket file it held is left in place.
        killed.waitExit(10000);
        ASSERT_TRUE(fileExists(path));
    }
    ServerProcess first(options);
    ASSERT_TRUE(first.start()) << first.stderrText();
    EXPECT_EQ(pipeCommand(path, 14), 1u);
    // One a running server answers on is kept: the second server logs the
    // error number alone and serves sessions without a control socket.
    options.pipeExpected = false;
    ServerProcess second(options);
    ASSERT_TRUE(second.start());
    const auto log = second.logMessages();
    // The error is logged as the bare decimal value of EADDRINUSE.
    EXPECT_TRUE(contains(log, std::to_string(EADDRINUSE)));
    EXPECT_FALSE(contains(log, "Created pipe"));
    EXPECT_FALSE(contains(log, "Pipe Thread Function entry"));
    ProtocolClient client(second.tcpPort());
    EXPECT_EQ(client.opening(), lq::protocol::VersionVerdict::Same);
    // The path still answers from the first server.
    EXPECT_EQ(pipeCommand(path, 14), 1u);
    EXPECT_EQ(second.stop(), 0);
    // The second server leaves the first one's socket alone.
    EXPECT_EQ(pipeCommand(path, 14), 1u);
}

TEST(Service, RestartOnATakenPortAnswersZero)
{
    ServerProcess server;
    ASSERT_TRUE(server.start());
    const std::uint16_t taken = freeTcpPort();
    PortHolder holder(taken);
    ASSERT_TRUE(holder.bound());
    // The new settings hold only Port, pointing at a port the holder keeps.
    writeFile(server.settingsPath(), "[Server]\nPort=" + std::to_string(taken) + "\n");
    // Command 13 answers 0 when the restart cannot listen, and the state stays 0 afterwards.
    EXPECT_EQ(pipeCommand(server.pipePath(), 13), 0u);
    EXPECT_EQ(pipeCommand(server.pipePath(), 14), 0u);
    // The pipe keeps working and a later restart on a free port succeeds.
    writeFile(server.settingsPath(), "[Server]\nPort=" + std::to_string(server.tcpPort()) + "\n");
    EXPECT_EQ(pipeCommand(server.pipePath(), 13), 1u);
    EXPECT_TRUE(tcpAccepts(server.tcpPort()));
}

// With LANTERNQUILL_SYSTEMD_UNIT_DIR, -install writes the unit and its wants
// link there and touches nothing else: the account tools and systemctl are
// stand-ins that record any call. (The system path, as root, is run by
// scripts/test-packages.)
TEST(Service, InstallAndUninstallIntoAStagedFolderTouchNothingElse)
{
    TempTree tree;
    const std::string bin = tree.sub("bin");
    const std::string units = tree.sub("units");
    const std::string record = tree.path() + "/calls.log";
    // Each script appends its name and arguments to calls.log, so the file exists afterwards only
    // if some tool ran.
    for (const char* tool : {"systemctl", "useradd", "usermod", "getent", "adduser"}) {
        writeFile(bin + "/" + tool, "#!/bin/sh\necho " + std::string(tool) + " \"$@\" >> '" + record + "'\n");
        ::chmod((bin + "/" + tool).c_str(), 0755);
    }
    const std::map<std::string, std::string> env = {
        {"PATH", bin + ":/usr/bin:/bin"}, {"LANTERNQUILL_SYSTEMD_UNIT_DIR", units}, {"HOME", tree.sub("home")}};
    std::string out, err;
    // With SILENT nothing goes to stdout; the run below without it prints the success message.
    EXPECT_EQ(runServerProgram({"-install", "SILENT"}, env, out, err), 0) << err;
    EXPECT_EQ(out, "");
    // The unit the package installs, for this program.
    std::string packaged = readFile(LANTERNQUILL_PACKAGE_UNIT_FILE);
    const std::string installed = "ExecStart=\"/usr/bin/LanternquillServer\"";
    ASSERT_NE(packaged.find(installed), std::string::npos) << packaged;
    // The packaged unit names the installed binary; the expected text names the built one,
    // matching what -install writes for this program.
    packaged.replace(packaged.find(installed), installed.size(),
                     "ExecStart=\"" + std::string(LANTERNQUILL_SERVER_BINARY) + "\"");
    EXPECT_EQ(readFile(units + "/lanternquill.service"), packaged);
    std::error_code ignored;
    // The error_code overload yields an empty path on failure, so a missing link fails the
    // comparison instead of throwing.
    EXPECT_EQ(std::filesystem::read_symlink(units + "/multi-user.target.wants/lanternquill.service", ignored),
              "../lanternquill.service");
    // Installing again replaces both.
    EXPECT_EQ(runServerProgram({"-Install"}, env, out, err), 0) << err;
    EXPECT_EQ(out, "Service installed successfully\n");

    EXPECT_EQ(runServerProgram({"/UNINSTALL"}, env, out, err), 0) << err;
    EXPECT_EQ(out, "Service uninstalled successfully\n");
    EXPECT_FALSE(fileExists(units + "/lanternquill.service"));
    // The wants folder goes as well as the link in it.
    EXPECT_FALSE(std::filesystem::exists(units + "/multi-user.target.wants"));
    // On failure the recorded calls are printed.
    EXPECT_FALSE(fileExists(record)) << readFile(record);
    // Nothing to uninstall is an error.
    EXPECT_NE(runServerProgram({"-uninstall", "-silent"}, env, out, err), 0);
    EXPECT_NE(err.find("failed to uninstall"), std::string::npos);
}

TEST(Service, TheUnitIsValidAndItsExposureLow)
{
    // systemd's own judges of the unit -install writes for this program.
    TempTree tree;
    const std::string path = tree.path() + "/lanternquill.service";
    writeFile(path, readFile(LANTERNQUILL_PACKAGE_UNIT_FILE));
    std::string text = readFile(path);
    const std::string installed = "\"/usr/bin/LanternquillServer\"";
    text.replace(text.find(installed), installed.size(), "\"" + std::string(LANTERNQUILL_SERVER_BINARY) + "\"");
    writeFile(path, text);
    // Runs a shell command with stderr merged into the captured output; returns its exit code, or
    // -1 when popen fails or the command does not exit normally.
    const auto run = [](const std::string& command, std::string& output) {
        output.clear();
        FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
        if (pipe == nullptr) return -1;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        const int status = ::pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string output;
    // --man=no skips the checks of documentation pages, so only the unit itself is judged; any
    // warning makes the output non-empty.
    EXPECT_EQ(run("systemd-analyze verify --man=no '" + path + "'", output), 0) << output;
    EXPECT_EQ(output, "");
    // Bounds of its own: memory, threads, descriptors.
    for (const char* bound : {"\nMemoryMax=", "\nTasksMax=", "\nLimitNOFILE="})
        EXPECT_NE(text.find(bound), std::string::npos) << bound;
    // The threshold is ten times the exposure: at most 2.5.
    EXPECT_EQ(run("systemd-analyze security --offline=true --threshold=25 '" + path + "'", output), 0) << output;
    const std::size_t at = output.find("Overall exposure level for lanternquill.service: ");
    ASSERT_NE(at, std::string::npos) << output;
    // Prints the exposure line for the record; with no newline after it, substr keeps the rest of
    // the output.
    std::cout << output.substr(at, output.find('\n', at) - at) << "\n";
}

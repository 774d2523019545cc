/*
 * Creates the local control socket and serves it on one thread, one client at a time.
 * CreateControlPipe binds a SOCK_SEQPACKET Unix socket and makes an eventfd, and only a successful
 * call lets start() launch the thread. The thread polls both descriptors, accepts a client, reads
 * one message, decodes it in HandleMessage and drives the ControlTarget, then writes back a 4-byte
 * reply. The destructor signals the eventfd to end the thread, joins it, and only then closes and
 * unlinks the socket. The port used by the next Start or Restart lives on the thread's stack, so
 * it carries over from one client to the next.
 */
#include "server/service/ControlPipe.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "common/Protocol.h"
#include "common/Unitverosinfo.h"
#include "server/service/ControlTarget.h"
#include "server/settings/ServerSettings.h"

namespace lq {

namespace {

void log(std::string_view text)
{
    LogWriter(kServerLog, text);
}

// The address is zeroed first, so the byte after the copied path is the terminating NUL. A path as
// long as sun_path is refused because it would leave no room for that byte: with a 108-byte
// sun_path, at most 107 characters fit. An empty path is refused too.
bool socketAddress(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// True when a server answers at path.
bool someoneListens(const sockaddr_un& address)
{
    // connect succeeds only while some process listens on the socket file. A file left behind with
    // nobody bound to it makes connect fail, and that is the case in which the caller may remove
    // it.
    const UniqueFd probe(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    return probe.valid() && ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

ControlPipe::ControlPipe(ControlTarget& service) : service_(service) {}

ControlPipe::~ControlPipe()
{
    // The thread is joinable only after start(). The eventfd write makes the poll return with
    // fds[1] readable, which ends the loop. Joining before listen_ is closed keeps the thread from
    // polling a closed descriptor.
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_.get(), &one, sizeof one);
        thread_.join();
    }
    // path_ is set together with listen_, so the file is unlinked only when this object bound it.
    if (listen_.valid()) {
        listen_.close();
        ::unlink(path_.c_str());
    }
}

std::string ControlPipe::DefaultPath()
{
    // An empty variable counts as unset.
    const char* path = std::getenv("LANTERNQUILL_PIPE");
    return path && *path ? std::string(path) : std::string("/run/lanternquill/LanternquillPipe");
}

bool ControlPipe::CreateControlPipe(const std::string& path)
{
    // Keeps the error for Error() and logs only its number.
    const auto fail = [this](int error) {
        error_ = error;
        log(std::to_string(static_cast<unsigned>(error)));
        return false;
    };
    sockaddr_un address;
    // ENAMETOOLONG stands for both an empty path and one that does not fit.
    if (!socketAddress(path, address)) return fail(ENAMETOOLONG);
    const std::size_t slash = path.rfind('/');
    // Only the last directory level is created. Its result is ignored, since an existing directory
    // is normal and bind reports any real problem. slash > 0 keeps a path such as "/x" from
    // calling mkdir with an empty name.
    if (slash != std::string::npos && slash > 0) ::mkdir(path.substr(0, slash).c_str(), 0755);

    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!fd.valid()) return fail(errno);
    struct stat st {};
    // lstat does not follow a link. Only a socket file with no listener is removed; a live
    // server's socket stays, and bind then fails.
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && !someoneListens(address)) {
        ::unlink(path.c_str());
    }
    // Bound with no access for others from the first moment, then opened to
    // the group.
    const mode_t previous = ::umask(0177);
    // bind's errno is saved before the later calls can overwrite it.
    const bool bound = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    const int bindError = errno;
    ::umask(previous);
    // On a failure after bind, the file is removed so the next attempt finds no leftover socket.
    // The error reported is bind's own when bind failed, otherwise that of chmod or listen.
    if (!bound || ::chmod(path.c_str(), 0660) != 0 || ::listen(fd.get(), 8) != 0) {
        const int error = bound ? errno : bindError;
        if (bound) ::unlink(path.c_str());
        return fail(error);
    }
    // The eventfd is used only to wake the thread for shutdown.
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC));
    if (!wake.valid()) {
        const int error = errno;
        ::unlink(path.c_str());
        return fail(error);
    }
    // The members change only after every step succeeded.
    listen_ = std::move(fd);
    wake_ = std::move(wake);
    path_ = path;
    error_ = 0;
    return true;
}

void ControlPipe::start()
{
    // Starts nothing without a created socket, and never a second thread.
    if (listen_.valid() && !thread_.joinable()) thread_ = std::thread(&ControlPipe::ControlPipeThread, this);
}

void ControlPipe::ControlPipeThread()
{
    // Kept across clients. When Settings.ini has no Port key, a Start keeps the last port used.
    std::uint16_t port = protocol::kDefaultSessionPort;
    log("Pipe Thread Function entry");
    for (;;) {
        pollfd fds[2] = {{listen_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
        // poll waits without a time limit. An error other than EINTR is retried after 200 ms
        // rather than in a tight loop.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            continue;
        }
        // The wake descriptor is checked first, so shutdown wins even when a client is waiting.
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        const UniqueFd client(::accept4(listen_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!client.valid()) {
            // A failing wait is not repeated at full speed.
            if (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            continue;
        }
        log("Pipe client connected");
        // Served on this thread, so a second client waits in the backlog until this one is done.
        serveClient(client.get(), port);
        std::this_thread::yield();
    }
}

void ControlPipe::serveClient(int client, std::uint16_t& port)
{
    // A client that connects and never writes must not hold the pipe.
    timeval timeout{5, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // Zeroed so that bytes a short message did not fill are never read as garbage.
    unsigned char bytes[4] = {};
    ssize_t got;
    do {
        // MSG_TRUNC makes recv return the message's real length even when it is longer than the
        // buffer. A 6-byte message therefore reports 6 and is refused as no command. If the
        // timeout passes first, got is -1, which HandleMessage also refuses.
        got = ::recv(client, bytes, sizeof bytes, MSG_TRUNC);
    } while (got < 0 && errno == EINTR);
    const std::optional<std::uint32_t> reply = HandleMessage(bytes, static_cast<long>(got), port);
    if (!reply) return;
    // The reply goes out low byte first: 1 becomes 01 00 00 00. MSG_NOSIGNAL stops a client that
    // already left from raising SIGPIPE.
    const unsigned char out[4] = {static_cast<unsigned char>(*reply), static_cast<unsigned char>(*reply >> 8),
                                  static_cast<unsigned char>(*reply >> 16), static_cast<unsigned char>(*reply >> 24)};
    ::send(client, out, sizeof out, MSG_NOSIGNAL);
}

std::optional<std::uint32_t> ControlPipe::HandleMessage(const unsigned char* bytes, long received, std::uint16_t& port)
{
    // Nothing sent, or more than 4 bytes: no command. Fewer than 4 are the
    // low bytes of the number.
    if (received <= 0 || received > 4) return std::nullopt;
    std::uint32_t command = 0;
    // Little-endian. A single byte 0x0B gives 11 (kStart); the bytes 0A 00 00 00 give 10
    // (kShutdown).
    for (long i = 0; i < received; ++i) command |= std::uint32_t{bytes[i]} << (8 * i);
    log("Pipe: Received command: " + std::to_string(command));

    std::uint32_t reply;
    switch (command) {
        case kShutdown:
            log("Pipe: Shutdown server");
            service_.StopListeners();
            // For Shutdown, 1 means the TCP listener is now down. For the other commands, 1 means
            // it is up.
            reply = service_.TcpActive() ? 0 : 1;
            break;
        case kStart:
        case kRestart:
            log(command == kStart ? "Pipe: Start server" : "Pipe: Restart server");
            // reload's result is ignored. Without a readable Settings.ini the previous settings
            // and port stay in force.
            reload(port);
            try {
                // The exception is only logged so the thread keeps serving. If the TCP bind
                // failed, the reply below is 0; if only the discovery socket failed, TCP is
                // already up and the reply is 1.
                service_.RestartListeners(port);
            } catch (const std::exception& e) {
                log(std::string("Pipe: ") + e.what());
            }
            reply = service_.TcpActive() ? 1 : 0;
            break;
        case kReportState:
            log("Pipe: Reporting state");
            reply = service_.TcpActive() ? 1 : 0;
            break;
        // A code that is no command gets no reply.
        default: return std::nullopt;
    }
    return reply;
}

bool ControlPipe::reload(std::uint16_t& port)
{
    ServerSettings settings;
    if (!settings.load(ServerSettings::SettingsPath(SpecialFolderPath(CSIDL_COMMON_APPDATA)))) return false;
    service_.SetDisabledScanners(settings.value("Scanners", "Disabled").value_or(std::string()));
    service_.SetAllowedClients(settings.value("Server", "AllowedClients").value_or(std::string()));
    service_.ConfigureEscl(settings);
    // The port changes only when the key is present; otherwise the last one stays.
    if (settings.value("Server", "Port")) {
        port = static_cast<std::uint16_t>(
            settings.integer("Server", "Port", protocol::kDefaultSessionPort, protocol::kDefaultSessionPort));
    }
    return true;
}

}  // namespace lq

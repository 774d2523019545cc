#include "EsclListener.h"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "EsclResources.h"
#include "Unitverosinfo.h"

namespace lq {

namespace {

// Scans stream for a while, and a few idle keep-alive connections must not
// hold every thread.
constexpr std::size_t kThreads = 16;
constexpr time_t kKeepAliveSeconds = 5;
constexpr time_t kReadTimeoutSeconds = 10;
// A client that takes no bytes for this long has gone.
constexpr time_t kWriteTimeoutSeconds = 60;
// ScanSettings and form bodies are small.
constexpr std::size_t kLargestBody = 256 * 1024;

// Address reuse for quick restarts, but never a shared port: a port another
// process listens on must stay taken. One socket takes IPv4 peers too.
void SocketOptions(int fd)
{
    const int yes = 1;
    const int no = 0;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
}

}  // namespace

EsclListener::EsclListener(std::function<void(httplib::Server&)> routes,
                           std::function<bool(std::string_view peer)> admits)
    : server_(std::make_unique<httplib::Server>()), admits_(std::move(admits))
{
    server_->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    server_->set_socket_options(SocketOptions);
    // Answers go out in more than one write (headers, then body); without
    // this a kept-alive client waits for its own delayed acknowledgement.
    server_->set_tcp_nodelay(true);
    server_->set_keep_alive_timeout(kKeepAliveSeconds);
    server_->set_read_timeout(kReadTimeoutSeconds, 0);
    server_->set_write_timeout(kWriteTimeoutSeconds, 0);
    server_->set_payload_max_length(kLargestBody);
    server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (!admits_ || admits_(req.remote_addr)) return httplib::Server::HandlerResponse::Unhandled;
        Refuse(EsclResources::PeerAddress(req));
        res.status = 403;
        res.set_content("This computer may not use these scanners.\n", "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    });
    routes(*server_);
}

EsclListener::~EsclListener()
{
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

bool EsclListener::Open(std::uint16_t port, std::string& failure)
{
    errno = 0;
    bool bound = port == 0 ? (port_ = static_cast<std::uint16_t>(server_->bind_to_any_port("::")), port_ != 0)
                           : server_->bind_to_port("::", port);
    int error = errno;
    if (!bound && error != EADDRINUSE && error != EACCES) {
        // A host without IPv6.
        errno = 0;
        bound = port == 0 ? (port_ = static_cast<std::uint16_t>(server_->bind_to_any_port("0.0.0.0")), port_ != 0)
                          : server_->bind_to_port("0.0.0.0", port);
        error = errno;
    }
    if (!bound) {
        failure = error != 0 ? std::strerror(error) : "the port cannot be had";
        return false;
    }
    if (port != 0) port_ = port;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    return true;
}

void EsclListener::Refuse(const std::string& address)
{
    // One line per client and minute is enough to see who knocks.
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> lock(refusedMutex_);
        if (address == lastRefused_ && now - lastRefusedAt_ < std::chrono::minutes(1)) return;
        lastRefused_ = address;
        lastRefusedAt_ = now;
    }
    LogWriter(kServerLog, "eSCL: refused " + address + ", which AllowedClients does not name");
}

}  // namespace lq

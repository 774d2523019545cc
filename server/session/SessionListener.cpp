#include "server/session/SessionListener.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>

#include <asio.hpp>

#include "common/SocketStream.h"

namespace lq {

namespace {

// How long a new client waits for the server's own look at its scanners.
constexpr std::chrono::seconds kCatalogWait{10};

}  // namespace

// An Asio acceptor with the thread that runs it.
class SessionListener::Acceptor {
public:
    Acceptor(SessionListener& owner, std::uint16_t port) : owner_(owner), acceptor_(context_), retry_(context_)
    {
        const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::any(), port);
        acceptor_.open(endpoint.protocol());
        acceptor_.set_option(asio::socket_base::reuse_address(true));
        acceptor_.bind(endpoint);
        acceptor_.listen(asio::socket_base::max_listen_connections);
        accept();
        thread_ = std::thread([this] { context_.run(); });
    }

    ~Acceptor()
    {
        context_.stop();
        if (thread_.joinable()) thread_.join();
    }

    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

private:
    void accept()
    {
        acceptor_.async_accept([this](const std::error_code& ec, asio::ip::tcp::socket socket) {
            if (ec == asio::error::operation_aborted) return;
            if (ec) {
                // Out of descriptors or similar: try again shortly rather than spin.
                retry_.expires_after(std::chrono::milliseconds(200));
                retry_.async_wait([this](const std::error_code& waitError) {
                    if (!waitError) accept();
                });
                return;
            }
            std::error_code ignored;
            const asio::ip::tcp::endpoint peer = socket.remote_endpoint(ignored);
            if (!owner_.admit_(peer.address())) {
                socket.close(ignored);
                accept();
                return;
            }
            const int fd = socket.release(ignored);
            if (fd >= 0) owner_.startSession(fd);
            accept();
        });
    }

    SessionListener& owner_;
    asio::io_context context_;
    asio::ip::tcp::acceptor acceptor_;
    asio::steady_timer retry_;
    std::thread thread_;
};

SessionListener::SessionListener(ScannerLease& lease, Execute execute, Disconnect disconnect, Admit admit)
    : lease_(lease), execute_(std::move(execute)), disconnect_(std::move(disconnect)), admit_(std::move(admit))
{
}

SessionListener::~SessionListener()
{
    deactivate();
    std::thread finishing;
    {
        std::lock_guard<std::mutex> lock(slotMutex_);
        finishing = std::move(sessionThread_);
    }
    if (finishing.joinable()) finishing.join();
}

void SessionListener::activate(std::uint16_t port)
{
    deactivate();
    port_ = port;
    acceptor_ = std::make_unique<Acceptor>(*this, port);
    port_ = acceptor_->port();
    active_ = true;
}

void SessionListener::deactivate()
{
    acceptor_.reset();
    active_ = false;
    std::lock_guard<std::mutex> lock(slotMutex_);
    if (current_ != nullptr) current_->shutdown();
}

bool SessionListener::sessionClosing() const
{
    if (current_ == nullptr) return true;
    // Closed here, or by the peer: either way the session ends at its next
    // read or write.
    pollfd p{current_->fd(), POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
}

void SessionListener::startSession(int fd)
{
    std::unique_lock<std::mutex> lock(slotMutex_);
    if (busy_ && sessionClosing()) {
        slotFree_.wait_for(lock, std::chrono::seconds(5), [this] { return !busy_; });
    }
    // The server's own short look at its scanners is waited out; a running
    // eSCL job makes this client a second one.
    ScannerLease::Hold hold;
    if (!busy_) hold = lease_.TryAcquire(ScannerLease::User::Session, kCatalogWait);
    if (busy_ || !hold) {
        ::close(fd);
        return;
    }
    // The previous session's thread has finished its work; collect it.
    if (sessionThread_.joinable()) sessionThread_.join();
    auto stream = std::make_unique<SocketStream>(fd);
    stream->configureSession();
    busy_ = true;
    current_ = stream.get();
    sessionThread_ = std::thread(&SessionListener::runSession, this, std::move(stream), std::move(hold));
}

void SessionListener::runSession(std::unique_ptr<SocketStream> stream, ScannerLease::Hold hold)
{
    try {
        execute_(*stream, hold);
    } catch (...) {
        // The session has logged and closed what it had; the thread ends here.
    }
    {
        std::lock_guard<std::mutex> lock(slotMutex_);
        current_ = nullptr;
        stream->close();
    }
    try {
        disconnect_(hold);
    } catch (...) {
    }
    hold.release();
    std::lock_guard<std::mutex> lock(slotMutex_);
    busy_ = false;
    slotFree_.notify_all();
}

}  // namespace lq

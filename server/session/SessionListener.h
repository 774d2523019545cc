#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <asio/ip/address.hpp>

#include "server/jobs/ScannerLease.h"

namespace lq {

class SocketStream;

// The TCP listener for scan sessions: accepts on a thread of its own and
// serves one session at a time, each on a new thread. A client that arrives
// while a session runs is accepted and closed at once without a byte; one that
// arrives while the previous session is only winding down (its connection
// already closed by either side) is served as soon as that session has
// released the scanner, waiting up to 5 s. A session holds the scanner lease
// from its acceptance until its disconnect handler has run; a client that
// finds the lease held by an eSCL job is closed at once like a second client.
class SessionListener {
public:
    // Whether a client at this address may connect; one that may not is
    // closed at once, without a byte and without taking the session slot.
    using Admit = std::function<bool(const asio::ip::address& peer)>;

    // execute runs the session on its thread; disconnect runs on the same
    // thread after the connection was closed. Both get the session's lease.
    using Execute = std::function<void(SocketStream&, const ScannerLease::Hold&)>;
    using Disconnect = std::function<void(const ScannerLease::Hold&)>;
    SessionListener(ScannerLease& lease, Execute execute, Disconnect disconnect, Admit admit);
    ~SessionListener();
    SessionListener(const SessionListener&) = delete;
    SessionListener& operator=(const SessionListener&) = delete;

    // Listens on all local IPv4 addresses at port; throws std::system_error
    // when the port cannot be bound. Port 0 takes a free one.
    void activate(std::uint16_t port);

    // Stops accepting and ends the running session's connection (its thread
    // winds down on its own; the next client waits until it has).
    void deactivate();

    bool active() const { return active_.load(); }

    // The port listened on, or last set.
    std::uint16_t port() const { return port_.load(); }

private:
    class Acceptor;

    void startSession(int fd);
    // True when the running session's connection is closed already, by the
    // session or by its peer.
    bool sessionClosing() const;
    void runSession(std::unique_ptr<SocketStream> stream, ScannerLease::Hold hold);

    ScannerLease& lease_;
    Execute execute_;
    Disconnect disconnect_;
    Admit admit_;
    std::unique_ptr<Acceptor> acceptor_;
    std::atomic<bool> active_{false};
    std::atomic<std::uint16_t> port_{0};

    // The one session slot, shared by every activation.
    std::mutex slotMutex_;
    std::condition_variable slotFree_;
    bool busy_ = false;
    SocketStream* current_ = nullptr;
    std::thread sessionThread_;
};

}  // namespace lq

/*
 * Runs a scripted list server on loopback in a background thread. The constructor binds to a port
 * the system picks and starts serve. Serve takes one connection at a time: it reads the version
 * offer and answers with the scripted verdict, reads the token and command, then writes the count,
 * an empty line, the names and the terminator, and reads the codes that follow. Each session's
 * Received is stored under mutex_ for sessions() and received(). The destructor shuts the listener
 * down so accept fails and the thread ends.
 */
#include "tests/client/FakeServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/Protocol.h"
#include "common/SocketStream.h"
#include "common/VersionExchange.h"
#include "common/Wire.h"

FakeServer::FakeServer(Script script) : script_(std::move(script))
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero-filled, so sin_port is 0 and bind takes a free port; getsockname below reads which one
    // it got.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, because serve uses listener_ and script_, which must be ready first.
    thread_ = std::thread(&FakeServer::serve, this);
}

FakeServer::~FakeServer()
{
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
}

int FakeServer::sessions() const
{
    std::lock_guard lock(mutex_);
    return sessions_;
}

FakeServer::Received FakeServer::received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

void FakeServer::serve()
{
    for (;;) {
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        lq::SocketStream stream(fd);
        Received received;
        try {
            received.version = lq::VersionExchange::receiveOffer(stream);
            lq::VersionExchange::answer(stream, static_cast<lq::protocol::VersionVerdict>(script_.verdict));
            received.token = lq::wire::readLine(stream);
            received.command = lq::wire::readInteger(stream);
            if (script_.resetAfterCommand) {
                // Linger on with a zero timeout makes closing the socket abort with a reset
                // instead of a normal close.
                const linger abort{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
                throw lq::ProtocolError("reset");
            }
            // Any count, not only what the names make: written by hand.
            lq::wire::writeInteger(stream, script_.count);
            // The empty line is the first of the announced count, so the default of 3 covers it
            // and the two names.
            lq::wire::writeLine(stream, "");
            for (const std::string& name : script_.names) lq::wire::writeLine(stream, name);
            lq::wire::writeLine(stream, lq::protocol::kListTerminator);
            received.afterList = lq::wire::readInteger(stream);
            received.end = received.afterList;
            if (received.afterList == lq::protocol::C_JobOffers && script_.offers) {
                script_.offers->write(stream);
                received.end = lq::wire::readInteger(stream);
            }
        } catch (const lq::ProtocolError&) {
        }
        // Reached after a caught ProtocolError too, so an aborted session still counts and keeps
        // the fields read before the error.
        std::lock_guard lock(mutex_);
        received_ = received;
        ++sessions_;
    }
}

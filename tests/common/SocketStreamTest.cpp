/*
 * Exercises SocketStream over real loopback TCP connections. Listener binds port 0 so the system
 * picks a free port, and accept hands the accepted socket's native handle to a SocketStream. Each
 * test connects a client to it, running the server side in a thread where both ends must block at
 * the same time. The tests cover implicit flushing before reads, peer close, waking blocked reads
 * from another thread, deadlines and idle limits, the kinds of connect failure, and a
 * multi-megabyte file sent with its length.
 */
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <asio.hpp>

#include "common/SocketStream.h"
#include "common/Wire.h"

using namespace lq;

namespace {

// A loopback listener on a free port.
struct Listener {
    asio::io_context context;
    asio::ip::tcp::acceptor acceptor{context, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
    std::uint16_t port() const { return acceptor.local_endpoint().port(); }
    std::unique_ptr<SocketStream> accept()
    {
        asio::ip::tcp::socket s(context);
        acceptor.accept(s);
        // release() gives up asio's ownership, so the SocketStream alone closes the descriptor.
        return std::make_unique<SocketStream>(s.release());
    }
};

TEST(SocketStreamTest, ItemsCrossLoopbackAndWritesFlushBeforeReads)
{
    Listener listener;
    std::thread server([&] {
        auto s = listener.accept();
        s->configureSession();
        const std::int32_t code = wire::readInteger(*s);
        EXPECT_EQ(wire::readLine(*s), "Lanternquill Pro");
        wire::writeInteger(*s, code + 1);
        wire::writeLine(*s, "reply");
        s->flush();
        // The server waits for 999, which the client sends and flushes last, so the join returns
        // only after both directions worked.
        EXPECT_EQ(wire::readInteger(*s), 999);
    });
    auto client = SocketStream::connect("127.0.0.1", listener.port());
    wire::writeInteger(*client, 21);
    wire::writeLine(*client, "Lanternquill Pro");
    EXPECT_EQ(wire::readInteger(*client), 22);  // the read pushed our items out first
    EXPECT_EQ(wire::readLine(*client), "reply");
    wire::writeInteger(*client, 999);
    client->flush();
    server.join();
}

TEST(SocketStreamTest, PeerCloseIsSeenAndReadsEnd)
{
    Listener listener;
    auto client = SocketStream::connect("127.0.0.1", listener.port());
    auto server = listener.accept();
    EXPECT_FALSE(server->peerClosed());
    client->close();
    // The close is noticed asynchronously, so this polls up to 100 times 5 ms before checking.
    for (int i = 0; i < 100 && !server->peerClosed(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(server->peerClosed());
    EXPECT_THROW(wire::readInteger(*server), StreamClosedError);
}

TEST(SocketStreamTest, ShutdownFromAnotherThreadWakesABlockedRead)
{
    Listener listener;
    auto client = SocketStream::connect("127.0.0.1", listener.port());
    auto server = listener.accept();
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        server->shutdown();
    });
    // A shutdown of the stream's own side ends the blocked read with ProtocolError, unlike the
    // peer's close above.
    EXPECT_THROW(wire::readInteger(*server), ProtocolError);
    stopper.join();
}

TEST(SocketStreamTest, EndingTheReadingSideWakesAReadAndKeepsWriting)
{
    Listener listener;
    auto client = SocketStream::connect("127.0.0.1", listener.port());
    auto server = listener.accept();
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        client->shutdownReading();
    });
    // Ending the reading side surfaces as StreamClosedError instead.
    EXPECT_THROW(wire::readInteger(*client), StreamClosedError);
    stopper.join();
    // The peer still gets what is written afterwards.
    wire::writeCharacters(*client, "n");
    client->flush();
    EXPECT_EQ(wire::readCharacters(*server, 1), "n");
}

// The kind of failure a call ends with; Other when it ends without one.
template <class Call>
StreamError::Kind failureOf(Call&& call)
{
    // An exception of any other type is not caught here and passes through to the test.
    try {
        call();
    } catch (const StreamError& e) {
        return e.kind();
    }
    return StreamError::Kind::Other;
}

TEST(SocketStreamTest, DeadlineAndIdleLimitEndWaitsForASilentPeer)
{
    Listener listener;
    auto client = SocketStream::connect("127.0.0.1", listener.port());
    auto server = listener.accept();

    // A deadline ends a read that waits for bytes, however they trickle in.
    server->setDeadline(SocketStream::Clock::now() + std::chrono::milliseconds(300));
    wire::writeInteger(*client, 7);
    client->flush();
    EXPECT_EQ(wire::readInteger(*server), 7);
    // The second read finds no bytes before the 300 ms deadline and fails with TimedOut.
    EXPECT_EQ(failureOf([&] { wire::readInteger(*server); }), StreamError::Kind::TimedOut);

    // Without limits the stream blocks as ever and takes what comes.
    server->setDeadline(SocketStream::Clock::time_point::max());
    // The writer waits 400 ms, past the old deadline, so the read succeeds only because max()
    // lifted it.
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        wire::writeInteger(*client, 8);
        client->flush();
    });
    EXPECT_EQ(wire::readInteger(*server), 8);
    late.join();

    // An idle limit ends a write that a peer which never reads holds up.
    server->setIdleLimit(std::chrono::milliseconds(300));
    // 256 writes of 1 MiB make 256 MiB, more than the socket buffers absorb while the client never
    // reads, so some write stalls past the 300 ms idle limit.
    const std::string block(1 << 20, 'x');
    EXPECT_EQ(failureOf([&] {
                  for (int i = 0; i < 256; ++i) server->write(block.data(), block.size());
              }),
              StreamError::Kind::TimedOut);
}

TEST(SocketStreamTest, ConnectFailuresCarryTheirMeaning)
{
    std::uint16_t freePort;
    {
        Listener l;
        // The listener closes at the end of this scope, so its port has no listener when connect
        // runs.
        freePort = l.port();
    }
    try {
        SocketStream::connect("127.0.0.1", freePort);
        FAIL();
    } catch (const StreamError& e) {
        EXPECT_EQ(e.kind(), StreamError::Kind::Refused);
    }
    try {
        // The .invalid top-level domain is reserved and never resolves.
        SocketStream::connect("no-such-host.invalid", 8900);
        FAIL();
    } catch (const StreamError& e) {
        EXPECT_EQ(e.kind(), StreamError::Kind::HostNotFound);
    }
}

TEST(SocketStreamTest, FileDataGoesThroughSendfile)
{
    char name[] = "/tmp/lq-sendfile-XXXXXX";
    const int fd = ::mkstemp(name);
    // 3 MiB plus 17 bytes filled with i % 251, a period that does not divide common block sizes,
    // so shifted or repeated chunks fail the comparison.
    std::string data(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
    ASSERT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    ::close(fd);

    Listener listener;
    std::thread server([&] {
        auto s = listener.accept();
        wire::sendFileWithLength(*s, name);
        s->flush();
    });
    auto client = SocketStream::connect("127.0.0.1", listener.port());
    const std::int32_t length = wire::readInteger(*client);
    ASSERT_EQ(length, static_cast<std::int32_t>(data.size()));
    std::string got(data.size(), '\0');
    // readExact reads until every byte has arrived; the last argument names the data.
    client->readExact(got.data(), got.size(), "File data");
    EXPECT_EQ(got, data);
    server.join();
    ::unlink(name);
}

}  // namespace

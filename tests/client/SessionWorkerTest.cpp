// The session thread: order, hand-over to the window, and ending it while a
// session is blocked.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "client/sessions/SessionHost.h"
#include "client/sessions/SessionWorker.h"
#include "common/Wire.h"
#include "tests/client/ClientFixture.h"

namespace {

using namespace std::chrono_literals;

// The three sessions are queued before any of them can finish, and the expected list shows that
// each session's post, call and done all come before the next session's first event.
TEST(SessionWorkerTest, SessionsRunInOrderEachFollowedByItsDone)
{
    SessionWorker worker;
    QStringList events;
    // The test thread plays the window thread here: session bodies must run on another thread,
    // while a call's lambda must run on this one.
    const auto uiThread = std::this_thread::get_id();
    for (int i = 1; i <= 3; ++i) {
        worker.run(
            [&, i](SessionContext& ctx) {
                EXPECT_NE(std::this_thread::get_id(), uiThread);
                // The posted lambda is expected to reach the window before the call that follows
                // it in the same session.
                ctx.post([&, i] { events << QString("post %1").arg(i); });
                ctx.call([&, i] {
                    EXPECT_EQ(std::this_thread::get_id(), uiThread);
                    events << QString("call %1").arg(i);
                });
            },
            [&, i] { events << QString("done %1").arg(i); });
    }
    // A call holds its session until the window thread runs it, so the sessions only complete once
    // processEventsUntil pumps events.
    EXPECT_FALSE(worker.isIdle());
    ASSERT_TRUE(processEventsUntil([&] { return worker.isIdle(); }, 10s));
    EXPECT_EQ(events,
              QStringList({"post 1", "call 1", "done 1", "post 2", "call 2", "done 2", "post 3", "call 3", "done 3"}));
}

TEST(SessionWorkerTest, AFailureIsReportedByKindAndDoneStillRuns)
{
    SessionWorker worker;
    QStringList events;
    // The handler is expected once for each failing session, and always before that session's
    // done.
    worker.setFailureHandler([&](const SessionFailure& failure) {
        events << QString("failure %1 %2").arg(static_cast<int>(failure.kind())).arg(failure.subject());
    });
    // Only the last argument shows up as the subject in the report; "x" does not appear in it.
    worker.run([](SessionContext&) { throw SessionFailure(SessionFailure::Kind::FileCreate, "x", "/a/b"); },
               [&] { events << "done 1"; });
    // Anything else is an unexpected failure; the session's own text stays
    // out of the report.
    worker.run([](SessionContext&) { throw std::runtime_error("port '90x0'"); }, [&] { events << "done 2"; });
    ASSERT_TRUE(processEventsUntil([&] { return worker.isIdle(); }, 10s));
    EXPECT_EQ(events,
              QStringList({QString("failure %1 /a/b").arg(static_cast<int>(SessionFailure::Kind::FileCreate)), "done 1",
                           QString("failure %1 ").arg(static_cast<int>(SessionFailure::Kind::Unexpected)), "done 2"}));
}

// Session 1 is parked in waitCommand when the stop arrives; it unwinds with SessionStopped, the
// queued body never runs, yet both done handlers still run.
TEST(SessionWorkerTest, AStopEndsTheRunningSessionAndSkipsTheQueuedOnes)
{
    SessionWorker worker;
    // Atomic because the session thread writes it while the test thread polls it.
    std::atomic<bool> waiting = false;
    QStringList events;
    worker.run(
        [&](SessionContext& ctx) {
            waiting = true;
            try {
                // No command is ever posted, so only the stop can end this wait.
                ctx.waitCommand();
            } catch (const SessionStopped&) {
                events << "stopped";
                // Rethrown so the session leaves through the stop rather than returning as if it
                // had finished.
                throw;
            }
        },
        [&] { events << "done 1"; });
    worker.run([&](SessionContext&) { events << "second ran"; }, [&] { events << "done 2"; });
    ASSERT_TRUE(processEventsUntil([&] { return waiting.load(); }, 10s));
    worker.requestStop();
    ASSERT_TRUE(processEventsUntil([&] { return worker.isIdle(); }, 10s));
    EXPECT_EQ(events, QStringList({"stopped", "done 1", "done 2"}));

    // The next session runs as usual.
    bool ran = false;
    // A stop must not stay pending after the stopped session ends; this session waits briefly and
    // must complete normally.
    worker.run([&](SessionContext& ctx) { ctx.wait(1ms); }, [&] { ran = true; });
    ASSERT_TRUE(processEventsUntil([&] { return worker.isIdle(); }, 10s));
    EXPECT_TRUE(ran);
}

TEST(SessionWorkerTest, CommandsReachTheRunningSession)
{
    SessionWorker worker;
    std::atomic<int> sum = 0;
    worker.run([&](SessionContext& ctx) {
        // Each waitCommand consumes one posted command.
        sum += ctx.waitCommand();
        sum += ctx.waitCommand();
    });
    // Both commands may be posted before the session reaches waitCommand, so the worker has to
    // queue them rather than drop them.
    worker.postCommand(2);
    worker.postCommand(40);
    ASSERT_TRUE(processEventsUntil([&] { return worker.isIdle(); }, 10s));
    EXPECT_EQ(sum, 42);
}

// Each round blocks the session in a different way and then destroys the worker; the destructor
// must unwind the session within two seconds.
TEST(SessionWorkerTest, EndingTheProgramWakesABlockedSession)
{
    // A server that accepts and then never answers.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 is left in the address so the kernel picks a free port, which getsockname then reads
    // back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::listen(listener, 1);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    // Case 0 blocks on a read from a silent socket, case 1 in a one-hour wait, and case 2 in a
    // call to a window thread that no longer pumps events.
    for (int blockedIn = 0; blockedIn < 3; ++blockedIn) {
        SCOPED_TRACE(blockedIn);
        std::atomic<bool> started = false;
        std::atomic<bool> ended = false;
        QElapsedTimer timer;
        {
            SessionWorker worker;
            worker.run([&](SessionContext& ctx) {
                // Its destructor sets ended only when the session's stack unwinds, which proves
                // the body was left rather than abandoned.
                struct Flag {
                    std::atomic<bool>& ended;
                    ~Flag() { ended = true; }
                } flag{ended};
                if (blockedIn == 0) {
                    // Nothing ever accepts, but the listen backlog completes the connection, so
                    // connect returns and the read that follows blocks.
                    lq::ByteStream& stream = ctx.connect("127.0.0.1", ntohs(address.sin_port));
                    started = true;
                    lq::wire::readInteger(stream);
                }
                started = true;
                if (blockedIn == 1) ctx.wait(1h);
                if (blockedIn == 2) ctx.call([] {});
            });
            ASSERT_TRUE(processEventsUntil([&] { return started.load(); }, 10s));
            // From here the window processes no events, so the call of case 2 never runs.
            std::this_thread::sleep_for(50ms);
            // The timer starts just before the worker's destructor runs at the closing brace, so
            // it measures only the shutdown.
            timer.start();
        }
        EXPECT_TRUE(ended);
        EXPECT_LT(timer.elapsed(), 2000);
    }
    ::close(listener);
}

}  // namespace

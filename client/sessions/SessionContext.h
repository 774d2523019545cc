#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "common/ByteStream.h"
#include "common/SocketStream.h"

class QObject;

// What a session running on the worker thread may use: its one connection and
// the window, which it reaches only through post() and call() (the functions
// run on the user-interface thread, in the order they were handed over).
class SessionContext {
public:
    // Thrown out of every call below once the program is ending. Deliberately
    // not a std::exception, so that a session's own failure handling lets it
    // pass.
    struct Cancelled {};

    explicit SessionContext(QObject* receiver);
    ~SessionContext();

    SessionContext(const SessionContext&) = delete;
    SessionContext& operator=(const SessionContext&) = delete;

    // Runs fn on the user-interface thread later.
    void post(std::function<void()> fn);

    // Runs fn on the user-interface thread and returns once it has run; a
    // message box shown by fn pauses the session until it is closed. An
    // exception thrown by fn is thrown here.
    void call(std::function<void()> fn);

    // Waits more than the given time; the window stays responsive meanwhile.
    // Throws SessionStopped once the window asked the session to stop.
    void wait(std::chrono::microseconds time);

    // The next command handed over by SessionWorker::postCommand (for dialogs
    // that drive a running session). Throws SessionStopped like wait().
    int waitCommand();

    // True once the window asked the sessions to stop (see
    // SessionWorker::requestStop).
    bool stopRequested() const;

    // Connects to host:port, closing any earlier connection of this context.
    // Throws lq::StreamError with the failure's meaning.
    lq::ByteStream& connect(const std::string& host, std::uint16_t port);

    // Closes the connection (unsent output is dropped; flush first).
    void disconnect();

    bool connected() const;

private:
    friend class SessionWorker;

    using Work = std::function<void(SessionContext&)>;
    struct Job {
        Work work;
        std::function<void()> done;
    };

    // User-interface side.
    void cancel();
    void requestStop();
    void enqueue(Job job);
    void pushCommand(int command);

    // Worker side: the next job, or false when cancelled.
    bool nextJob(Job& job);
    void endJob();
    void markFinished();
    bool waitFinished(std::chrono::milliseconds time);

    QObject* const receiver_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool cancelled_ = false;
    // Set until the queue has run dry: reads of the running session find the
    // end of the stream, its waits end, queued sessions are skipped.
    bool stopping_ = false;
    bool running_ = false;
    bool finished_ = false;
    std::deque<Job> jobs_;
    std::deque<int> commands_;
    std::unique_ptr<lq::SocketStream> stream_;
};

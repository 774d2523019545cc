#pragma once

#include <functional>
#include <memory>
#include <thread>

#include <QObject>

#include "client/sessions/SessionContext.h"
#include "client/sessions/SessionFailure.h"

// The thread on which the client's sessions run, one after the other in the
// order they were asked for, with the blocking wire calls of the common unit.
// The window stays responsive; a session reaches it through its
// SessionContext. Lives on the user-interface thread.
class SessionWorker : public QObject {
    Q_OBJECT

public:
    using Work = std::function<void(SessionContext&)>;

    explicit SessionWorker(QObject* parent = nullptr);
    // Ends the running session (its connection is shut down, its waits end)
    // and stops the thread.
    ~SessionWorker() override;

    // Queues a session. work runs on the worker thread (it may be empty);
    // done then runs on the user-interface thread, however work ended, before
    // the next session starts. A failure escaping work goes to the failure
    // handler first, as a kind.
    void run(Work work, std::function<void()> done = {});

    // Hands a command to the running session's waitCommand().
    void postCommand(int command);

    // Asks the running session to end at once and skips the queued ones (their
    // done still runs): its reads find the end of the stream, its waits
    // throw SessionStopped. Writes still go out.
    void requestStop();

    // True when no session is queued or running.
    bool isIdle() const { return pending_ == 0; }

    // Shows a failure that a session did not handle itself.
    void setFailureHandler(std::function<void(const SessionFailure&)> handler);

signals:
    void idle();

private:
    static void threadMain(std::shared_ptr<SessionContext> context, SessionWorker* owner);
    void jobFinished();
    void reportFailure(const SessionFailure& failure);

    std::shared_ptr<SessionContext> context_;
    std::thread thread_;
    int pending_ = 0;
    std::function<void(const SessionFailure&)> failureHandler_;
};

#pragma once

#include <functional>
#include <memory>
#include <thread>

#include <QObject>
#include <QString>

#include "SessionContext.h"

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
    // done then runs on the user-interface thread before the next session
    // starts. A failure escaping work skips done and goes to the failure
    // handler.
    void run(Work work, std::function<void()> done = {});

    // Hands a command to the running session's waitCommand().
    void postCommand(int command);

    // True when no session is queued or running.
    bool isIdle() const { return pending_ == 0; }

    // Shows a failure that a session did not handle (the default error report).
    void setFailureHandler(std::function<void(const QString&)> handler);

signals:
    void idle();

private:
    static void threadMain(std::shared_ptr<SessionContext> context, SessionWorker* owner);
    void jobFinished();
    void reportFailure(const QString& message);

    std::shared_ptr<SessionContext> context_;
    std::thread thread_;
    int pending_ = 0;
    std::function<void(const QString&)> failureHandler_;
};

/*
 * Holds the state the window thread and the session worker share, all under mutex_ with the
 * condition changed_: the job queue, prompt commands, the current stream and the flags. cancelled_
 * is final and makes every wait throw Cancelled. stopping_ covers a run of jobs and makes waits
 * throw SessionStopped until endJob finds the queue empty. post and call hand work to the
 * receiver's thread, while wait, waitCommand and nextJob block the worker until their condition or
 * a flag is set.
 */
#include "client/sessions/SessionContext.h"

#include <QMetaObject>
#include <QObject>

#include "client/sessions/SessionHost.h"

SessionContext::SessionContext(QObject* receiver) : receiver_(receiver) {}

SessionContext::~SessionContext() = default;

void SessionContext::post(std::function<void()> fn)
{
    // The receiver lives as long as the session is not cancelled; checking
    // under the lock keeps it from going away in between.
    std::lock_guard lock(mutex_);
    if (cancelled_) throw Cancelled{};
    QMetaObject::invokeMethod(receiver_, std::move(fn), Qt::QueuedConnection);
}

// Blocks the worker until fn has run on the receiver's thread, and rethrows there whatever it
// threw. outcome is shared so the queued lambda still has it if call leaves early on a cancel.
void SessionContext::call(std::function<void()> fn)
{
    struct Outcome {
        bool done = false;
        std::exception_ptr failure;
    };
    auto outcome = std::make_shared<Outcome>();
    post([this, fn = std::move(fn), outcome] {
        std::exception_ptr failure;
        try {
            fn();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(mutex_);
        outcome->done = true;
        outcome->failure = failure;
        changed_.notify_all();
    });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return outcome->done || cancelled_; });
    if (!outcome->done) throw Cancelled{};
    if (outcome->failure) std::rethrow_exception(outcome->failure);
}

void SessionContext::wait(std::chrono::microseconds time)
{
    // Returns normally only when the deadline passes with neither flag set; a cancel or stop
    // during the wait throws, and a cancel takes precedence.
    const auto deadline = std::chrono::steady_clock::now() + time + std::chrono::microseconds(1);
    std::unique_lock lock(mutex_);
    if (changed_.wait_until(lock, deadline, [&] { return cancelled_ || stopping_; })) {
        if (cancelled_) throw Cancelled{};
        throw SessionStopped{};
    }
}

int SessionContext::waitCommand()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return cancelled_ || stopping_ || !commands_.empty(); });
    if (cancelled_) throw Cancelled{};
    if (stopping_) throw SessionStopped{};
    const int command = commands_.front();
    commands_.pop_front();
    return command;
}

lq::ByteStream& SessionContext::connect(const std::string& host, std::uint16_t port)
{
    // The connect runs outside the lock; a cancel or stop raised meanwhile is checked afterwards,
    // and the new stream is then dropped.
    disconnect();
    auto stream = lq::SocketStream::connect(host, port);
    stream->configureSession();
    std::lock_guard lock(mutex_);
    if (cancelled_) throw Cancelled{};
    if (stopping_) throw SessionStopped{};
    stream_ = std::move(stream);
    return *stream_;
}

bool SessionContext::stopRequested() const
{
    std::lock_guard lock(mutex_);
    return stopping_;
}

void SessionContext::requestStop()
{
    std::lock_guard lock(mutex_);
    // A stop with no job running or queued is ignored, so it cannot reach a later job.
    if (!running_ && jobs_.empty()) return;
    stopping_ = true;
    // Wakes a read; what the session still writes (a last "n") goes out.
    if (stream_) stream_->shutdownReading();
    changed_.notify_all();
}

void SessionContext::disconnect()
{
    // The stream is moved out under the lock and destroyed when the function returns, outside it.
    std::unique_ptr<lq::SocketStream> old;
    {
        std::lock_guard lock(mutex_);
        old = std::move(stream_);
    }
}

bool SessionContext::connected() const
{
    std::lock_guard lock(mutex_);
    return stream_ != nullptr;
}

void SessionContext::cancel()
{
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    // Wakes a read or write that is blocked on the connection.
    if (stream_) stream_->shutdown();
    changed_.notify_all();
}

void SessionContext::enqueue(Job job)
{
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    changed_.notify_all();
}

void SessionContext::pushCommand(int command)
{
    std::lock_guard lock(mutex_);
    commands_.push_back(command);
    changed_.notify_all();
}

bool SessionContext::nextJob(Job& job)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return cancelled_ || !jobs_.empty(); });
    // A cancel ends the worker's loop even with jobs still queued.
    if (cancelled_) return false;
    job = std::move(jobs_.front());
    jobs_.pop_front();
    running_ = true;
    return true;
}

void SessionContext::endJob()
{
    std::lock_guard lock(mutex_);
    // Commands the session did not take must not reach the next one.
    commands_.clear();
    running_ = false;
    // stopping_ survives while jobs remain queued, so they stop too.
    if (jobs_.empty()) stopping_ = false;
}

void SessionContext::markFinished()
{
    std::lock_guard lock(mutex_);
    finished_ = true;
    changed_.notify_all();
}

bool SessionContext::waitFinished(std::chrono::milliseconds time)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, time, [&] { return finished_; });
}

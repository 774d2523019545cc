/*
 * Runs queued sessions one at a time on its own thread, which shares a SessionContext with this
 * object. Work runs on the worker, while failures are reported and done runs on the user-interface
 * thread through call(). A posted jobFinished then counts pending_ down to emit idle.
 */
#include "client/sessions/SessionWorker.h"

#include <optional>

#include "client/sessions/SessionHost.h"

SessionWorker::SessionWorker(QObject* parent) : QObject(parent), context_(std::make_shared<SessionContext>(this))
{
    // The thread holds its own share of the context, so a detached thread still has it after this
    // object is gone.
    thread_ = std::thread(&SessionWorker::threadMain, context_, this);
}

SessionWorker::~SessionWorker()
{
    context_->cancel();
    // A session stuck in name resolution or connecting cannot be woken; the
    // program does not wait for it longer than this.
    if (context_->waitFinished(std::chrono::seconds(3)))
        thread_.join();
    else
        thread_.detach();
}

void SessionWorker::run(Work work, std::function<void()> done)
{
    // Counted on the user-interface thread and counted down by the posted jobFinished, so isIdle
    // stays false until done has run.
    ++pending_;
    context_->enqueue({std::move(work), std::move(done)});
}

void SessionWorker::postCommand(int command)
{
    context_->pushCommand(command);
}

void SessionWorker::requestStop()
{
    context_->requestStop();
}

void SessionWorker::setFailureHandler(std::function<void(const SessionFailure&)> handler)
{
    failureHandler_ = std::move(handler);
}

void SessionWorker::threadMain(std::shared_ptr<SessionContext> context, SessionWorker* owner)
{
    SessionContext::Job job;
    while (context->nextJob(job)) {
        try {
            std::optional<SessionFailure> failure;
            try {
                if (job.work && !context->stopRequested()) job.work(*context);
            } catch (const SessionStopped&) {
            } catch (const SessionFailure& e) {
                failure = e;
            } catch (const std::exception& e) {
                failure = SessionFailure(SessionFailure::Kind::Unexpected, e.what());
            }
            context->disconnect();
            // The failure reaches the handler before done runs, since call returns only after it
            // has run.
            if (failure) context->call([owner, f = *failure] { owner->reportFailure(f); });
            try {
                if (job.done) context->call(job.done);
            } catch (const std::exception& e) {
                context->call([owner, f = SessionFailure(SessionFailure::Kind::Unexpected, e.what())] {
                    owner->reportFailure(f);
                });
            }
            context->endJob();
            context->post([owner] { owner->jobFinished(); });
        } catch (const SessionContext::Cancelled&) {
            // Cancelled thrown out of any call ends the loop, and the remaining jobs are not run.
            break;
        }
        job = {};
    }
    context->disconnect();
    context->markFinished();
}

void SessionWorker::jobFinished()
{
    if (--pending_ == 0) emit idle();
}

void SessionWorker::reportFailure(const SessionFailure& failure)
{
    if (failureHandler_) failureHandler_(failure);
}

/*
 * Owns one thread that takes queued jobs from a shared SessionContext. Each job's work runs on
 * that thread, while its done step and any failure report are called over to the owner. A posted
 * jobFinished then counts the job off, so idle fires when nothing is left.
 */
#include "SessionWorker.h"

SessionWorker::SessionWorker(QObject* parent) : QObject(parent), context_(std::make_shared<SessionContext>(this))
{
    // The thread holds its own share of the context, so after the destructor detaches it, the
    // context stays valid even though this object is gone.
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
    // Counted up here on the window's side and counted down only by jobFinished, so isIdle stays
    // false until the posted finish arrives.
    ++pending_;
    context_->enqueue({std::move(work), std::move(done)});
}

void SessionWorker::postCommand(int command)
{
    context_->pushCommand(command);
}

void SessionWorker::setFailureHandler(std::function<void(const QString&)> handler)
{
    failureHandler_ = std::move(handler);
}

void SessionWorker::threadMain(std::shared_ptr<SessionContext> context, SessionWorker* owner)
{
    SessionContext::Job job;
    while (context->nextJob(job)) {
        try {
            QString failure;
            try {
                if (job.work) job.work(*context);
                // Skipped when work throws, so done never runs after a failed work.
                if (job.done) context->call(job.done);
            } catch (const std::exception& e) {
                failure = QString::fromLocal8Bit(e.what());
            }
            context->disconnect();
            // Disconnect and endJob run for failed and successful jobs alike, and before the
            // failure is shown.
            context->endJob();
            if (!failure.isNull()) context->call([owner, failure] { owner->reportFailure(failure); });
            context->post([owner] { owner->jobFinished(); });
        } catch (const SessionContext::Cancelled&) {
            // Cancelled leaves the loop with the job unfinished, and no finish is posted for it.
            break;
        }
        // Releases the finished job's captures before blocking for the next one.
        job = {};
    }
    context->disconnect();
    context->markFinished();
}

void SessionWorker::jobFinished()
{
    // With two jobs queued, pending goes 2, then 1, then 0, and only the last finish emits idle.
    if (--pending_ == 0) emit idle();
}

void SessionWorker::reportFailure(const QString& message)
{
    if (failureHandler_) failureHandler_(message);
}

/*
 * Connects a scan session to the main window and the page prompt dialog. Network access, waits and
 * stop checks go straight to the session context, while anything that touches widgets goes to the
 * window through the context. Reports use post with copied values and return nothing. Questions
 * whose answer the session needs use call, and the answer is read from a captured local after call
 * returns. Every prompt step is skipped when no dialog was given.
 */
#include "WindowHost.h"

#include "SessionContext.h"
#include "Unitmain.h"
#include "Unitprocess.h"

WindowHost::WindowHost(SessionContext& ctx, Tfrm_Main& window, Tfrm_Process* prompt)
    : ctx_(ctx), window_(window), prompt_(prompt)
{
}

lq::ByteStream& WindowHost::connect(const std::string& host, std::uint16_t port)
{
    return ctx_.connect(host, port);
}

void WindowHost::disconnect()
{
    ctx_.disconnect();
}

void WindowHost::wait(std::chrono::microseconds time)
{
    ctx_.wait(time);
}

bool WindowHost::stopRequested() const
{
    return ctx_.stopRequested();
}

void WindowHost::status(SessionStatus status, bool error)
{
    ctx_.post([w = &window_, status, error] { w->showSessionStatus(status, error); });
}

void WindowHost::failure(const SessionFailure& failure)
{
    ctx_.post([w = &window_, failure] { w->showSessionFailure(failure); });
}

void WindowHost::versionVerdict(std::int32_t verdict)
{
    // The session waits until the box is closed; the verdict never ends it.
    ctx_.call([this, verdict] { window_.showVersionVerdict(verdict); });
}

void WindowHost::pageNumber(std::int32_t page)
{
    // The newest page is always stored, but only one display is queued at a time: while one is
    // pending, it will read this newer value, so a burst of pages gives a single update.
    pageNumber_->page = page;
    if (pageNumber_->posted.exchange(true)) return;
    ctx_.post([w = &window_, state = pageNumber_] {
        // The flag is cleared before the page is shown, so a report arriving meanwhile queues a
        // fresh update rather than being lost.
        state->posted = false;
        w->showPageNumber(state->page);
    });
}

bool WindowHost::checkDestinationFolder()
{
    bool exists = false;
    ctx_.call([&] { exists = window_.CheckDestinationFolder(); });
    return exists;
}

int WindowHost::quantity()
{
    int value = 0;
    ctx_.call([&] { value = window_.timerQuantity(); });
    return value;
}

int WindowHost::delaySeconds()
{
    int value = 0;
    ctx_.call([&] { value = window_.timerDelay(); });
    return value;
}

void WindowHost::openPrompt(bool timed)
{
    if (!prompt_) return;
    ctx_.post([p = prompt_, timed] { timed ? p->startTimedRun() : p->startRun(); });
}

ScanJobHost::PromptCommand WindowHost::nextPromptCommand()
{
    // Without a dialog nobody can ask for a page: the document ends.
    if (!prompt_) return PromptCommand::Cancel;
    return static_cast<PromptCommand>(ctx_.waitCommand());
}

void WindowHost::promptAnswered(bool havePage)
{
    if (prompt_) ctx_.post([p = prompt_, havePage] { p->pageAnswered(havePage); });
}

void WindowHost::timedPromptPage(int pageCount)
{
    if (prompt_) ctx_.post([p = prompt_, pageCount] { p->showTimedPage(pageCount); });
}

void WindowHost::closeTimedPrompt()
{
    if (prompt_) ctx_.post([p = prompt_] { p->endTimedRun(); });
}

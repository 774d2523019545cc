/*
 * Carries session calls from the worker thread to the window and the page prompt on the
 * user-interface thread through the context. Reports are posted so the session goes on, and
 * questions are called so the session waits. Results come back through references captured by the
 * called functions. Page numbers and progress are coalesced through shared atomic state, so at
 * most one of each is pending.
 */
#include "client/sessions/WindowHost.h"

#include "client/files/ClientLog.h"

#include "client/sessions/PreviewSession.h"
#include "client/sessions/ScannerListSession.h"
#include "client/sessions/SessionContext.h"
#include "client/sessions/SessionWindow.h"
#include "client/window/Unitprocess.h"

WindowHost::WindowHost(SessionContext& ctx, SessionWindow& window, Tfrm_Process* prompt)
    : ctx_(ctx), window_(window), prompt_(prompt)
{
}

void WindowHost::listScanners()
{
    ClientLog::write("");
    ClientLog::write("Receiving scanners list");
    SessionWindow::ListTarget target;
    // The reference capture holds because call returns only after the function has run.
    ctx_.call([&] { target = window_.prepareListing(); });
    ServerOffers offers;
    try {
        ScannerListSession(
            *this, target.server, target.target,
            [this](const QStringList& names) { ctx_.post([w = &window_, names] { w->scannersListed(names); }); },
            [&offers](const ServerOffers& offered) { offers = offered; })
            .run();
    } catch (...) {
        // The window gets empty offers before the failure is rethrown unchanged.
        ctx_.post([w = &window_] { w->setServerOffers({}); });
        throw;
    }
    ctx_.post([w = &window_, offers] { w->setServerOffers(offers); });
}

void WindowHost::askOffers()
{
    SessionWindow::ListTarget target;
    ctx_.call([&] { target = window_.sessionTarget(); });
    ServerOffers offers;
    ScannerListSession(*this, target.server, target.target, {}, [&offers](const ServerOffers& offered) {
        offers = offered;
    }).runOffersOnly();
    ctx_.post([w = &window_, offers] { w->setServerOffers(offers); });
}

void WindowHost::preview()
{
    SessionWindow::ListTarget target;
    QString scanner;
    ctx_.call([&] {
        target = window_.sessionTarget();
        scanner = window_.scannerName();
    });
    PreviewSession(*this, target.server, target.target, scanner, [this](const QImage& image, int resolution) {
        ctx_.post([w = &window_, image, resolution] { w->showPreview(image, resolution); });
    }).run();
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
    // Posted functions capture the window and copies of the values, not this, so they read nothing
    // of this host when they run later.
    ctx_.post([w = &window_, status, error] { w->showSessionStatus(status, error); });
}

void WindowHost::failure(const SessionFailure& failure)
{
    ctx_.post([w = &window_, failure] { w->showSessionFailure(failure); });
}

void WindowHost::versionVerdict(lq::protocol::VersionVerdict verdict)
{
    // The session waits until the box is closed; the verdict never ends it.
    ctx_.call([this, verdict] { window_.showVersionVerdict(verdict); });
}

void WindowHost::pageNumber(std::int32_t page)
{
    pageNumber_->page = page;
    // When a post is already pending it will show the page just stored. The posted function clears
    // the flag before reading, so a later page starts a new post. Pages 3, 4 and 5 arriving before
    // it runs show only 5.
    if (pageNumber_->posted.exchange(true)) return;
    ctx_.post([w = &window_, state = pageNumber_] {
        state->posted = false;
        w->showPageNumber(state->page);
    });
}

bool WindowHost::checkDestinationFolder()
{
    bool create = false;
    ctx_.call([&] { create = window_.askCreateFolder(); });
    return create;
}

void WindowHost::transferProgress(std::uint64_t received, std::uint64_t announced)
{
    progress_->received = received;
    progress_->announced = announced;
    // Same coalescing as pageNumber, for the received and announced counts.
    if (progress_->posted.exchange(true)) return;
    ctx_.post([w = &window_, state = progress_] {
        state->posted = false;
        w->showTransferProgress(state->received, state->announced);
    });
}

void WindowHost::fileReceived(const QString& path)
{
    ctx_.post([w = &window_, path] { w->addReceivedFile(path); });
}

int WindowHost::quantity()
{
    int value = 0;
    // A BadField failure thrown by the window's field is thrown here again by call.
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
    // A timed run opens the timed prompt, any other run the plain one.
    ctx_.post([p = prompt_, timed] { timed ? p->startTimedRun() : p->startRun(); });
}

ScanJobHost::PromptCommand WindowHost::nextPromptCommand()
{
    // Without a dialog nobody can ask for a page: the document ends.
    if (!prompt_) return PromptCommand::Cancel;
    // The command is read as a PromptCommand, and waitCommand throws SessionStopped once a stop is
    // asked.
    return static_cast<PromptCommand>(ctx_.waitCommand());
}

void WindowHost::promptAnswered(bool havePage)
{
    // Without a dialog these reports are dropped.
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

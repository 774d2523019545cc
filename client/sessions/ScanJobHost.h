#pragma once

#include <cstdint>

#include <QString>

#include "client/sessions/SessionHost.h"

// What a scan job needs of the window beyond any session: the second status
// panel, the destination folder question, the timer fields read afresh, and
// the page prompt dialog.
class ScanJobHost : public SessionHost {
public:
    enum class PromptCommand { Next, Cancel };

    // "Page # " + page in the second status panel.
    virtual void pageNumber(std::int32_t page) = 0;

    // Asks the user whether to create the missing destination folder; true
    // for Yes. The job examines and creates the folder itself.
    virtual bool checkDestinationFolder() = 0;

    // Bytes that arrived of the file being received, and its announced size.
    virtual void transferProgress(std::uint64_t, std::uint64_t) {}
    // A file arrived (as much of it as the server sent) at the path.
    virtual void fileReceived(const QString&) {}

    // The timer fields as they read now; throw SessionFailure (BadField) when
    // a field holds no whole number.
    virtual int quantity() = 0;
    virtual int delaySeconds() = 0;

    // The page prompt of a page-by-page job. Shown for the user (Next and
    // Cancel drive the job), or as a counter of a timed run.
    virtual void openPrompt(bool timed) = 0;
    // The user's next press; throws SessionStopped when the window closes.
    virtual PromptCommand nextPromptCommand() = 0;
    // The server's reply to a page request: "havepage" or not.
    virtual void promptAnswered(bool havePage) = 0;
    virtual void timedPromptPage(int pageCount) = 0;
    virtual void closeTimedPrompt() = 0;
};

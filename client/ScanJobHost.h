#pragma once

#include <cstdint>

#include "SessionHost.h"

// What a scan job needs of the window beyond any session: the second status
// panel, the destination folder question, the timer fields read afresh, and
// the page prompt dialog.
class ScanJobHost : public SessionHost {
public:
    enum class PromptCommand { Next, Cancel };

    // "Page # " + page in the second status panel.
    virtual void pageNumber(std::int32_t page) = 0;

    // Asks about a missing folder and creates it on Yes; false when the job
    // must not start.
    virtual bool checkDestinationFolder() = 0;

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

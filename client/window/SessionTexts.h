#pragma once

#include <QString>
#include <QStringList>

#include "client/sessions/SessionFailure.h"
#include "client/sessions/SessionHost.h"

// The texts the main window shows for what sessions report: statuses,
// failures and version verdicts, in the active language, picked on the
// window's thread when they are shown.
class SessionTexts {
public:
    // The choice texts some statuses name.
    struct Names {
        QString server;   // the server choice as shown
        QString scanner;  // the scanner choice as shown
        QString target;   // the start option srv, or else the server choice
    };

    // What a failure shows: a message box (when box is not empty), then each
    // status in turn in the error colour (the last one stays).
    struct Failure {
        QString box;
        QStringList statuses;
        // A warning under the product's name rather than an error.
        bool warning = false;
    };

    static QString status(SessionStatus status, const Names& names);
    static Failure failure(const SessionFailure& failure);
    // The id of a verdict's box text; nullptr for a verdict that has none.
    static const char* verdictId(lq::protocol::VersionVerdict verdict);
    static QString verdictTitle();
    // "Page # " + page.
    static QString pageNumber(int page);
};

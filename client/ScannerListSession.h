#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class SessionHost;

// One scanner-list session, run on the session worker: connect, version
// check, the list in command mode, the end code, disconnect, then one second
// before the window is fully back. Reports through the host; the names go to
// `listed`, which the caller hands to the window's thread.
class ScannerListSession {
public:
    ScannerListSession(SessionHost& host, QString serverText, QString targetText,
                       std::function<void(const QStringList&)> listed);

    void run();

private:
    SessionHost& host_;
    QString serverText_;
    QString targetText_;
    std::function<void(const QStringList&)> listed_;
};

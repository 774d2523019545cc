#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "ByteStream.h"
#include "ServerOffers.h"

class SessionHost;

// One scanner-list session, run on the session worker: connect, version
// check, the list in command mode, the end code, disconnect, then one second
// before the window is fully back. Reports through the host; the names go to
// `listed` and what the server offers to `offered`, which the caller hands to
// the window's thread.
class ScannerListSession {
public:
    ScannerListSession(SessionHost& host, QString serverText, QString targetText,
                       std::function<void(const QStringList&)> listed,
                       std::function<void(const ServerOffers&)> offered = {});

    void run();

    // What the server offers beyond today's wire, asked after the list: a
    // server of today's wire offers nothing.
    static ServerOffers askOffers(lq::ByteStream& stream);

private:
    SessionHost& host_;
    QString serverText_;
    QString targetText_;
    std::function<void(const QStringList&)> listed_;
    std::function<void(const ServerOffers&)> offered_;
};

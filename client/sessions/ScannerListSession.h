#pragma once

#include <cstdint>
#include <functional>

#include <QString>
#include <QStringList>

#include "client/settings/ServerOffers.h"
#include "common/ByteStream.h"

class SessionHost;

// One scanner-list session, run on the session worker: connect, version
// check, the list in command mode, what the server offers of the job
// extension, the end code, disconnect, then one second before the window is
// fully back. Reports through the host; the names go to `listed` and what
// the server offers to `offered`, which the caller hands to the window's
// thread.
class ScannerListSession {
public:
    ScannerListSession(SessionHost& host, QString serverText, QString targetText,
                       std::function<void(const QStringList&)> listed,
                       std::function<void(const ServerOffers&)> offered = {});

    void run();
    // The same session without the list, for a scan that names its scanner:
    // only what the server offers, and no wait at its end. Failures are
    // logged and leave the offers empty; the scan shows its own.
    void runOffersOnly();

    // What the server offers beyond today's wire (C_JobOffers), asked
    // when a reply has been read whole. A server of today's wire closes the
    // connection on the code: it offers nothing, `closed` is set, and the
    // session ends without its end code.
    static ServerOffers askOffers(lq::ByteStream& stream, bool& closed);
    // The rest of a list reply read as the client reads it (AsClient): the
    // lines left and the terminator. False when the reply does not end as
    // it should; nothing more may then be asked.
    static bool readListEnd(lq::ByteStream& stream, std::int32_t count);

private:
    SessionHost& host_;
    QString serverText_;
    QString targetText_;
    std::function<void(const QStringList&)> listed_;
    std::function<void(const ServerOffers&)> offered_;
};

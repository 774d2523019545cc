#pragma once

#include <cstdint>

#include <QImage>
#include <QString>
#include <QStringList>

#include "client/sessions/SessionFailure.h"
#include "client/sessions/SessionHost.h"
#include "client/settings/ServerOffers.h"
#include "common/Protocol.h"

// What the sessions reach of the main window, and nothing more: WindowHost
// calls these on the window's thread, so the session side never sees the
// window's controls (and the window's header never sees the session side's).
class SessionWindow {
public:
    // What a session needs of the choices when it starts.
    struct ListTarget {
        QString server;  // the server choice as shown
        QString target;  // the start option srv, or else the server choice
    };

    // A listing starts: the first server is chosen when none is, the scanner
    // choice is emptied and the status says so.
    virtual ListTarget prepareListing() = 0;
    virtual ListTarget sessionTarget() const = 0;
    // The start option scanner, or else the scanner choice.
    virtual QString scannerName() const = 0;
    virtual void scannersListed(const QStringList& names) = 0;
    // What the chosen server offers; the window shows only what it can do.
    virtual void setServerOffers(const ServerOffers& offers) = 0;

    // What sessions report, turned into texts of the active language.
    virtual void showSessionStatus(SessionStatus status, bool error) = 0;
    virtual void showSessionFailure(const SessionFailure& failure) = 0;
    // Logs the box's English text and shows it (the verdicts that have a box).
    virtual void showVersionVerdict(lq::protocol::VersionVerdict verdict) = 0;
    // "Page # " + page in the second status panel.
    virtual void showPageNumber(int page) = 0;
    virtual void showPreview(const QImage& image, int resolution) = 0;
    virtual void showTransferProgress(std::uint64_t received, std::uint64_t announced) = 0;
    virtual void addReceivedFile(const QString& path) = 0;

    // The question about a missing destination folder: true for Yes.
    virtual bool askCreateFolder() = 0;
    // The timer fields as they read now; throw SessionFailure (BadField).
    virtual int timerQuantity() const = 0;
    virtual int timerDelay() const = 0;

protected:
    ~SessionWindow() = default;
};

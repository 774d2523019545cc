#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "client/sessions/SessionFailure.h"
#include "common/ByteStream.h"
#include "common/Protocol.h"

// The status texts a session asks the window to show, by meaning; the window
// adds the server, scanner and target texts it shows itself.
enum class SessionStatus {
    ReceivingList,      // "Receiving scanner's list from server " + server + "..."
    NoScanners,         // "This server doesn't have any TWAIN devices ..."
    Ready,              // "Ready"
    Starting,           // "Starting scanning from remote scanner"
    Connecting,         // "Connecting"
    SendingParameters,  // "Sending parameters to server"
    StartWithTimer,     // "Start scanning with Timer"
    ScanningFrom,       // "Scanning from remote " + scanner + " at " + server
    StartFeeder,        // "Start scanning from automatic document feeder"
    ConnectingTo,       // "Connecting to remote (" + target + ") server"
    ConnectedTo,        // "Connected to remote (" + target + ") server. Open scanner"
    Scanning,           // "Scanning..."
    OpenFailed,         // "Error opening remote Data Source"
    ScanFailed,         // "Scanning failed. Check the scanner"
    FolderDeclined,     // "Selected folder doesn't exists. Would you like to create it?"
    Previewing,         // "Scanning a preview..."
};

// Thrown out of a session's waits once the window has asked the running
// session to stop (it is closing). Not a std::exception, so that only the
// edge of a session catches it.
struct SessionStopped {};

// What a session running on the worker thread reaches of the window. Every
// call is made on the worker thread; an implementation hands each to the
// window's thread (see WindowHost), a test may answer them itself.
class SessionHost {
public:
    virtual ~SessionHost() = default;

    // The session's one connection; connecting closes an earlier one. Throws
    // lq::StreamError with the failure's meaning.
    virtual lq::ByteStream& connect(const std::string& host, std::uint16_t port) = 0;
    virtual void disconnect() = 0;

    // Waits more than the given time, the window staying responsive; throws
    // SessionStopped when the window asks the session to stop.
    virtual void wait(std::chrono::microseconds time) = 0;
    virtual bool stopRequested() const = 0;

    virtual void status(SessionStatus status, bool error) = 0;
    virtual void failure(const SessionFailure& failure) = 0;
    // Shows the box of a version verdict that has one; returns once it is closed.
    virtual void versionVerdict(lq::protocol::VersionVerdict verdict) = 0;

    // The version exchange that follows every connect; the verdict never ends
    // the session. Returns it.
    lq::protocol::VersionVerdict CheckVersion(lq::ByteStream& stream);
};

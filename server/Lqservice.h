#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "DiscoveryResponder.h"
#include "SessionListener.h"

namespace lq {

class ControlPipe;
class PrivateTempFolder;
class ScannerLibrary;
class SocketStream;

// The one service object of the server: its TCP listener for scan sessions,
// its discovery socket, its settings and the control pipe.
class TLanternquill {
public:
    TLanternquill(ScannerLibrary& library, const PrivateTempFolder& temp);
    ~TLanternquill();
    TLanternquill(const TLanternquill&) = delete;
    TLanternquill& operator=(const TLanternquill&) = delete;

    // Logs the start-up entries, reads Settings.ini, opens the listeners
    // (unless Mode says otherwise), prepares the scanner library and starts
    // the control pipe. Throws when the listeners cannot be opened; nothing
    // else is set up then.
    void ServiceStart();
    void ServiceStop();
    void ServiceShutdown();

    // Reopens the TCP listener at port and, when allowed, the discovery
    // socket. Throws std::system_error when a socket cannot be bound.
    void RestartListeners(std::uint16_t port);
    void StopListeners();
    bool TcpActive() const;
    std::uint16_t TcpPort() const;

    // The raw "Disabled" value; copied under the lock.
    std::string DisabledScanners() const;
    // Replaces it whole and logs a value that is not blank.
    void SetDisabledScanners(std::string value);

    // Handlers of the TCP listener, on the session's own thread.
    void IdTCPServerExecute(SocketStream& connection);
    void IdTCPServerDisconnect();

    // ForceA4 of the running standard-mode session.
    std::atomic<std::int32_t> FForceA4{0};

private:
    void stopService(std::string_view logText);

    ScannerLibrary& library_;
    const PrivateTempFolder& temp_;
    // Held by RestartListeners, StopListeners and every access to
    // FDisabledScanners.
    mutable std::mutex FLock;
    // Keeps scanner library calls of the start sequence apart from a session.
    // Where both are held, it is taken before FLock.
    std::mutex FLibraryLock;
    std::string FDisabledScanners;
    bool FAllowUDP = true;
    SessionListener IdTCPServer;
    DiscoveryResponder IdUDPServer1;
    std::unique_ptr<ControlPipe> FPipeThread;
};

}  // namespace lq

#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/escl/EsclEndpoint.h"
#include "server/jobs/ScannerLease.h"
#include "server/service/ClientAccessList.h"
#include "server/service/ControlTarget.h"
#include "server/service/DiscoveryResponder.h"
#include "server/service/ServerLimits.h"
#include "server/session/SessionListener.h"

namespace lq {

class ControlPipe;
class PrivateTempFolder;
class ServerSettings;
class SocketStream;

// What a started service listens on and where it keeps its control socket.
struct ServiceFacts {
    bool tcpActive = false;
    std::uint16_t tcpPort = 0;
    std::int32_t mode = 0;  // the Mode setting the service started with
    bool discoveryAllowed = true;
    bool udpActive = false;
    std::uint16_t udpPort = 0;
    std::string controlSocket;   // its path
    int controlSocketError = 0;  // why it could not be made; 0 when it was
    std::string dataFolder;      // the common application data folder
    std::string escl;            // the eSCL side's summary; empty without one
};

// The one service object of the server: its TCP listener for scan sessions,
// its discovery socket, the eSCL side (when main() gives one), its settings
// and the control pipe. Sessions, the eSCL side and the control pipe's look
// at the devices reach the scanners through `scanners`.
class TLanternquill : public ControlTarget {
public:
    TLanternquill(ScannerLease& scanners, PrivateTempFolder& temp, const EsclEndpoint::Factory& escl = {});
    ~TLanternquill() override;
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
    // socket, then the eSCL listener as last configured. Throws
    // std::system_error when the TCP or discovery socket cannot be bound; a
    // taken eSCL port is only logged.
    void RestartListeners(std::uint16_t port) override;
    void StopListeners() override;
    // Takes the eSCL keys of Settings.ini for the next RestartListeners.
    void ConfigureEscl(const ServerSettings& settings) override;
    // The eSCL listener's port, 0 when it is closed.
    std::uint16_t EsclPort() const;
    bool TcpActive() const override;
    std::uint16_t TcpPort() const;

    // A snapshot of the listeners and the control socket.
    ServiceFacts Facts() const;
    // The scanners SANE lists now (disabled ones too); false with the
    // library's reason when listing fails.
    bool ScannerNames(std::vector<std::string>& names, std::string& failure);

    // The raw "Disabled" value; copied under the lock.
    std::string DisabledScanners() const;
    // Replaces it whole and logs a value that is not blank.
    void SetDisabledScanners(std::string value) override;

    // Who may connect (the AllowedClients text); entries that are no
    // address or range are logged and allow nobody.
    void SetAllowedClients(std::string_view text) override;
    // Whether a client at this address may open a session; a refusal is
    // logged. Discovery asks quietly.
    bool AdmitsSession(const asio::ip::address& peer);
    bool AdmitsDiscovery(const asio::ip::address& peer) const;

    // Handlers of the TCP listener, on the session's own thread, which holds
    // the scanner lease.
    void IdTCPServerExecute(SocketStream& connection, const ScannerLease::Hold& hold);
    void IdTCPServerDisconnect(const ScannerLease::Hold& hold);

private:
    void stopService(std::string_view logText);

    // One user of the scanners at a time: a session or an eSCL job.
    ScannerLease& FLease;
    PrivateTempFolder& temp_;
    // Makes RestartListeners and StopListeners one step each. Closing the
    // eSCL listener waits for its requests, so FLock is not held meanwhile.
    std::mutex FListenersLock;
    // Held by the TCP and discovery steps of RestartListeners and
    // StopListeners and by every access to FDisabledScanners. Where several
    // are held, the scanner library's lock comes first, then
    // FListenersLock, then FLock.
    mutable std::mutex FLock;
    std::string FDisabledScanners;
    ClientAccessList FAllowedClients;
    // The limits read at start; sessions take them from here.
    ServerLimits FLimits;
    bool FAllowUDP = true;
    std::int32_t FMode = 0;
    std::string FPipePath;
    int FPipeError = 0;
    SessionListener IdTCPServer;
    DiscoveryResponder IdUDPServer1;
    std::unique_ptr<EsclEndpoint> FEscl;
    std::unique_ptr<ControlPipe> FPipeThread;
};

}  // namespace lq

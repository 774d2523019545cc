/*
 * Runs the service: the TCP session listener, the UDP discovery responder, the optional eSCL
 * endpoint and the control pipe, all driven from one object. ServiceStart reads Settings.ini,
 * stores the limits and the client access list, opens the listeners while the scanner library's
 * setup is held, and then creates the control pipe. The listeners call back into this object for
 * admission through AdmitsSession and AdmitsDiscovery, for each session through
 * IdTCPServerExecute, and for the discovery reply's port through TcpPort. RestartListeners and
 * StopListeners each run as one step under FListenersLock, and they take FLock only around the TCP
 * and UDP steps. The eSCL endpoint checks clients against the same FAllowedClients, reached under
 * FLock.
 */
#include "server/service/Lqservice.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <system_error>
#include <vector>

#include "common/Discovery.h"
#include "common/PeerText.h"
#include "common/Protocol.h"
#include "common/SocketStream.h"
#include "common/Unitverosinfo.h"
#include "server/jobs/PrivateTempFolder.h"
#include "server/jobs/ScannerUse.h"
#include "server/scanner/ScannerLibrary.h"
#include "server/service/ControlPipe.h"
#include "server/service/ServerLimits.h"
#include "server/session/CommandProcessor.h"
#include "server/session/ScanSession.h"
#include "server/session/StandardJob.h"
#include "server/settings/DisabledScannerList.h"
#include "server/settings/DocumentSettings.h"
#include "server/settings/ServerSettings.h"

namespace lq {

namespace {

void log(std::string_view text)
{
    LogWriter(kServerLog, text);
}

// Every byte up to 32 (control characters and space) counts as blank, so an empty value is blank.
// Bytes above 127 count as text.
bool isBlank(std::string_view text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) > 32) return false;
    }
    return true;
}

}  // namespace

// The listener callbacks capture this. The eSCL endpoint's access check takes the address in text
// form and uses the same list under FLock as discovery does.
TLanternquill::TLanternquill(ScannerLease& scanners, PrivateTempFolder& temp, const EsclEndpoint::Factory& escl)
    : FLease(scanners),
      temp_(temp),
      IdTCPServer(
          FLease,
          [this](SocketStream& connection, const ScannerLease::Hold& hold) { IdTCPServerExecute(connection, hold); },
          [this](const ScannerLease::Hold& hold) { IdTCPServerDisconnect(hold); },
          [this](const asio::ip::address& peer) { return AdmitsSession(peer); }),
      IdUDPServer1([this] { return TcpPort(); },
                   [this](const asio::ip::address& peer) { return AdmitsDiscovery(peer); })
{
    if (escl) {
        FEscl = escl(EsclEndpoint::Parts{FLease, temp_, [this](std::string_view peer) {
                                             std::lock_guard<std::mutex> lock(FLock);
                                             return FAllowedClients.Allows(peer);
                                         }});
    }
}

TLanternquill::~TLanternquill()
{
    // The pipe goes first: joining its thread means no Start command can reopen listeners while
    // they are being stopped.
    FPipeThread.reset();
    StopListeners();
}

void TLanternquill::ServiceStart()
{
    // Bounded from the first entry; Settings.ini may change the size below.
    SetLogSizeLimit(ServerLimits::Megabytes(ServerLimits::kDefaultLogMegabytes));
    log(" ");
    log(" ");
    log("************* Server started as service *************");
    log(SystemReport());

    const std::string dataFolder = SpecialFolderPath(CSIDL_COMMON_APPDATA);
    std::int32_t port = protocol::kDefaultSessionPort;
    std::int32_t mode = 0;
    FAllowUDP = true;
    ServerSettings settings;
    const bool haveSettings = settings.load(ServerSettings::SettingsPath(dataFolder));
    // Read is called even when loading failed, so the limits and the allowed clients come from
    // whatever Read gives for empty settings.
    const ServerLimits limits = ServerLimits::Read(settings);
    SetLogSizeLimit(ServerLimits::Megabytes(limits.logMegabytes));
    {
        std::lock_guard<std::mutex> lock(FLock);
        FLimits = limits;
    }
    // An empty AllowedClients text lets everyone in.
    SetAllowedClients(limits.allowedClients);
    // Jobs that ask for text without naming languages get these.
    if (std::string failure; !DocumentSettings::Read(settings).LanguagesInstalled(failure))
        log("[Documents] OcrLanguages: " + failure);
    if (haveSettings) {
        SetDisabledScanners(settings.value("Scanners", "Disabled").value_or(std::string()));
        port = settings.integer("Server", "Port", protocol::kDefaultSessionPort, protocol::kDefaultSessionPort);
        mode = settings.integer("Server", "Mode", 0, 0);
        // Discovery stays on unless AllowUDP is set to 0.
        FAllowUDP = settings.integer("Server", "AllowUDP", 1, 0) != 0;
        IdUDPServer1.setPort(static_cast<std::uint16_t>(
            settings.integer("Server", "DiscoveryPort", kDiscoveryServerPort, kDiscoveryServerPort)));
        ConfigureEscl(settings);
    }
    {
        // Held from before the listener opens: a client accepted at once
        // waits these few calls out, and the start never waits for a session.
        LibrarySetup library = FLease.Setup();
        FMode = mode;
        // With any Mode other than 0 nothing listens until a Start arrives on the control pipe. If
        // this throws, the library calls below and the control pipe are skipped.
        if (mode == 0) RestartListeners(static_cast<std::uint16_t>(port));
        library.SetTraceSizeLimit(ServerLimits::Megabytes(limits.logMegabytes));
        library.SetImageSizeLimit(ServerLimits::Megabytes(limits.imageMegabytes));
        library.SetApplicationName("Lanternquill Service");
        library.SetTraceFile(ToAnsiText(dataFolder + "/Brightfen/Lanternquill Server/SVCscan.log"));
        library.SetTracing(true);
        // Job files go out with a 32-bit length.
        library.SetFileSizeLimit(static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()));
    }

    auto pipe = std::make_unique<ControlPipe>(*this);
    FPipePath = ControlPipe::DefaultPath();
    // A failed pipe does not stop the service; its error number is kept for Facts.
    if (pipe->CreateControlPipe(FPipePath)) {
        log("Created pipe");
        pipe->start();
        FPipeThread = std::move(pipe);
        FPipeError = 0;
    } else {
        FPipeError = pipe->Error();
    }
}

ServiceFacts TLanternquill::Facts() const
{
    ServiceFacts facts;
    {
        std::lock_guard<std::mutex> lock(FLock);
        // The listener states are read under FLock, the lock Restart and Stop hold while they
        // switch these listeners.
        facts.tcpActive = IdTCPServer.active();
        facts.tcpPort = IdTCPServer.port();
        facts.udpActive = IdUDPServer1.active();
        facts.udpPort = IdUDPServer1.port();
    }
    facts.mode = FMode;
    facts.discoveryAllowed = FAllowUDP;
    facts.controlSocket = FPipePath;
    facts.controlSocketError = FPipeError;
    facts.dataFolder = SpecialFolderPath(CSIDL_COMMON_APPDATA);
    if (FEscl) facts.escl = FEscl->Summary();
    return facts;
}

bool TLanternquill::ScannerNames(std::vector<std::string>& names, std::string& failure)
{
    names.clear();
    // A short look, as the eSCL side takes: it waits for the eSCL side's own
    // look, not for a session or a job.
    ScannerLease::Hold hold = FLease.TryAcquire(ScannerLease::User::Catalog, std::chrono::seconds(10));
    if (!hold) {
        failure = "the scanners are in use";
        return false;
    }
    ScannerUse use = hold.Use();
    ScannerLibrary& library = use.Library();
    if (!library.BeginScannerEnumeration()) {
        failure = library.LibraryErrorText();
        return false;
    }
    std::string name;
    while (library.NextScannerName(name)) names.push_back(name);
    return true;
}

void TLanternquill::stopService(std::string_view logText)
{
    log(logText);
    StopListeners();
}

void TLanternquill::ServiceStop()
{
    stopService("Stop Service");
}

void TLanternquill::ServiceShutdown()
{
    stopService("Shutdown Service");
}

void TLanternquill::RestartListeners(std::uint16_t port)
{
    // FListenersLock comes before FLock, and the eSCL restart runs outside FLock.
    std::lock_guard<std::mutex> listeners(FListenersLock);
    // The eSCL side first: it takes the scanners for its first look at them
    // before a session can, so its clients find them read.
    if (FEscl) FEscl->Restart();
    std::lock_guard<std::mutex> lock(FLock);
    // Both are closed before either opens, so the new port can be bound. If TCP fails, discovery
    // is not tried. If discovery fails, TCP stays open.
    IdTCPServer.deactivate();
    IdUDPServer1.deactivate();
    try {
        IdTCPServer.activate(port);
    } catch (const std::system_error& e) {
        // Rethrown with the port in the text and the original error code, for example "cannot
        // listen on TCP port 5000".
        throw std::system_error(e.code(), "cannot listen on TCP port " + std::to_string(port));
    }
    if (FAllowUDP) {
        try {
            IdUDPServer1.activate();
        } catch (const std::system_error& e) {
            throw std::system_error(
                e.code(), "cannot open the discovery socket on UDP port " + std::to_string(IdUDPServer1.port()));
        }
    }
}

void TLanternquill::StopListeners()
{
    std::lock_guard<std::mutex> listeners(FListenersLock);
    {
        std::lock_guard<std::mutex> lock(FLock);
        IdTCPServer.deactivate();
        IdUDPServer1.deactivate();
    }
    // Done after FLock is released, because closing the eSCL side waits for its requests.
    if (FEscl) FEscl->Stop();
}

void TLanternquill::ConfigureEscl(const ServerSettings& settings)
{
    if (FEscl) FEscl->Configure(settings);
}

std::uint16_t TLanternquill::EsclPort() const
{
    return FEscl ? FEscl->Port() : 0;
}

bool TLanternquill::TcpActive() const
{
    return IdTCPServer.active();
}

std::uint16_t TLanternquill::TcpPort() const
{
    return IdTCPServer.port();
}

std::string TLanternquill::DisabledScanners() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FDisabledScanners;
}

void TLanternquill::SetDisabledScanners(std::string value)
{
    const bool show = !isBlank(value);
    // The log text is built before the lock is taken, and logging waits until it is released.
    const std::string text = show ? "Disabled scanners: " + value : std::string();
    {
        std::lock_guard<std::mutex> lock(FLock);
        FDisabledScanners = value;
    }
    // The eSCL side gets the same value, outside FLock.
    if (FEscl) FEscl->SetDisabledScanners(value);
    if (show) log(text);
}

void TLanternquill::SetAllowedClients(std::string_view text)
{
    std::vector<std::string> rejected;
    // Parsing happens outside the lock; only the swap is locked, so an admission check never waits
    // on a parse.
    ClientAccessList list = ClientAccessList::Parse(text, &rejected);
    {
        std::lock_guard<std::mutex> lock(FLock);
        FAllowedClients = std::move(list);
    }
    for (const std::string& entry : rejected) log("AllowedClients: not an address or range: " + PeerText(entry));
}

bool TLanternquill::AdmitsSession(const asio::ip::address& peer)
{
    // Only refused sessions are logged, so discovery probes do not flood the log.
    if (AdmitsDiscovery(peer)) return true;
    log("Connection from " + peer.to_string() + " refused: not in AllowedClients");
    return false;
}

bool TLanternquill::AdmitsDiscovery(const asio::ip::address& peer) const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FAllowedClients.Allows(peer);
}

void TLanternquill::IdTCPServerExecute(SocketStream& connection, const ScannerLease::Hold& hold)
{
    ScannerUse use = hold.Use();
    const std::string dataFolder = SpecialFolderPath(CSIDL_COMMON_APPDATA);
    // The private folder is checked before every session: one that a tmp
    // cleaner removed, or that someone replaced under its name, is given up
    // for a fresh one, and nothing is written through the old name.
    temp_.RenewLogged();
    use.Library().SetFileFolder(temp_.descriptor());
    ServerLimits limits;
    {
        std::lock_guard<std::mutex> lock(FLock);
        // A copy taken under the lock; the session keeps these values even if FLimits is later
        // replaced.
        limits = FLimits;
    }
    // One idle peer must not hold the only session slot: the opening has a
    // time limit, and so has every later wait, the page prompt its own (a
    // person at the scanner may take a while).
    connection.setDeadline(SocketStream::Clock::now() + std::chrono::seconds(limits.openingSeconds));
    ScanSession session(connection, use, temp_, dataFolder, DisabledScannerList(DisabledScanners()));
    // From the first wait on, the absolute deadline is lifted and an idle limit applies:
    // pagePromptSeconds while the page prompt waits, idleSeconds otherwise. limits is captured by
    // value, so the lambda does not depend on this frame.
    session.onWait([&connection, limits](ScanSession::Wait wait) {
        connection.setDeadline(SocketStream::Clock::time_point::max());
        const bool prompt = wait == ScanSession::Wait::PagePrompt;
        connection.setIdleLimit(std::chrono::seconds(prompt ? limits.pagePromptSeconds : limits.idleSeconds));
    });
    try {
        CommandProcessor::RunScanSession(
            session, [this](ScanSession& s, bool extended) { StandardJob::RunStandardJob(s, extended); });
    } catch (...) {
        // The session's files go with it, however it ended.
        temp_.clear();
        throw;
    }
    temp_.clear();
}

void TLanternquill::IdTCPServerDisconnect(const ScannerLease::Hold& hold)
{
    ScannerUse use = hold.Use();
    // Releases the scanner through the same lease hold the session used.
    use.Library().ReleaseScanner();
}

}  // namespace lq

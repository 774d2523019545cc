#include "EsclService.h"

#include <unistd.h>

#include "EsclListener.h"
#include "MdnsAdvertiser.h"
#include "ScannerLibrary.h"
#include "ServerSettings.h"
#include "Unitverosinfo.h"

namespace lq {

namespace {

std::string HostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
    // The first label: what a user calls this computer.
    std::string host = name;
    return host.substr(0, host.find('.'));
}

}  // namespace

EsclService::EsclService(const Parts& parts)
    : library_(parts.library),
      libraryLock_(parts.libraryLock),
      admits_(parts.admits),
      catalog_(parts.library, parts.libraryLock, parts.lease),
      resources_(catalog_, jobs_, parts.lease, parts.library, parts.libraryLock),
      page_(catalog_, resources_, parts.temp)
{
    {
        std::lock_guard<std::mutex> lock(libraryLock_);
        library_.SetDeviceFilter([this](const SaneDeviceInfo& device) { return filter_.Hides(device); });
        library_.SetFeederObserver(
            [this](const std::string& name, bool loaded) { resources_.Feeders().Record(name, loaded); });
    }
    filter_.SetPort(settings_.port);
    catalog_.SetChangeHandler([this] { Announce(); });
}

EsclService::~EsclService()
{
    Stop();
    catalog_.SetChangeHandler(nullptr);
    std::lock_guard<std::mutex> lock(libraryLock_);
    library_.SetDeviceFilter(nullptr);
    library_.SetFeederObserver(nullptr);
}

void EsclService::Configure(const ServerSettings& settings)
{
    std::lock_guard<std::mutex> lock(mutex_);
    settings_ = EsclSettings::Read(settings, settings_);
    {
        std::lock_guard<std::mutex> mdnsLock(mdnsMutex_);
        location_ = settings_.location;
    }
    // Devices at the configured port are this server's, open or not.
    if (settings_.port != 0) filter_.SetPort(settings_.port);
}

void EsclService::Restart()
{
    std::lock_guard<std::mutex> lock(mutex_);
    StopListening();
    if (settings_.port == 0) return;
    auto listener = std::make_unique<EsclListener>(
        [this](httplib::Server& server) {
            resources_.Register(server);
            page_.Register(server);
        },
        admits_);
    std::string failure;
    if (!listener->Open(settings_.port, failure)) {
        failure_ = failure;
        LogWriter(kServerLog, "eSCL: cannot listen on TCP port " + std::to_string(settings_.port) + ": " + failure +
                                  "; eSCL scanning and the web page are off");
        return;
    }
    listener_ = std::move(listener);
    port_ = listener_->Port();
    filter_.SetPort(port_);
    LogWriter(kServerLog, "eSCL: listening on TCP port " + std::to_string(port_));
    catalog_.Start();
    if (settings_.mdns) {
        {
            std::lock_guard<std::mutex> mdnsLock(mdnsMutex_);
            mdns_ = std::make_unique<MdnsAdvertiser>(
                [this](std::vector<std::string> names) { filter_.SetAnnouncedNames(std::move(names)); });
        }
        Announce();
    }
}

void EsclService::Stop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    StopListening();
}

void EsclService::StopListening()
{
    failure_.clear();
    // Transfers under way stop at their next bytes, so the listener's
    // threads end soon.
    jobs_.CancelAll();
    listener_.reset();
    port_ = 0;
    {
        std::lock_guard<std::mutex> mdnsLock(mdnsMutex_);
        mdns_.reset();
    }
    catalog_.Stop();
    jobs_.CancelAll();
}

bool EsclService::Active() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return listener_ != nullptr;
}

std::uint16_t EsclService::Port() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return port_;
}

std::string EsclService::Summary() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string port = "TCP port " + std::to_string(settings_.port);
    if (listener_) return "TCP port " + std::to_string(port_) + (settings_.mdns ? ", announced by mDNS" : "");
    if (settings_.port == 0) return "off (EsclPort=0)";
    if (!failure_.empty()) return "not listening, " + port + ": " + failure_;
    return port + " once the listeners start";
}

void EsclService::SetDisabledScanners(const std::string& raw)
{
    catalog_.SetDisabledScanners(raw);
}

void EsclService::Announce()
{
    std::lock_guard<std::mutex> mdnsLock(mdnsMutex_);
    if (!mdns_) return;
    const std::string host = HostName();
    std::vector<MdnsAdvertiser::Service> services;
    for (const EsclScanner& scanner : catalog_.Scanners()) {
        MdnsAdvertiser::Service service;
        service.name = MdnsAdvertiser::InstanceName(scanner.name, host);
        service.resource = scanner.path;
        service.model = scanner.name;
        service.uuid = scanner.uuid;
        service.note = location_.empty() ? host : location_;
        service.platen = scanner.facts.flatbed;
        service.feeder = scanner.facts.feeder;
        service.duplex = scanner.facts.duplex;
        services.push_back(std::move(service));
    }
    mdns_->Publish(port_, std::move(services));
}

}  // namespace lq

/*
 * Runs the eSCL side of the server: it opens an HTTP listener and, when configured, an HTTPS one;
 * it checks each request's Host and Origin or Referer, then hands it to the router on which
 * EsclResources and WebPage registered their paths. Construction hooks a device filter and a
 * feeder observer into the lease's library setup, and the destructor stops everything before
 * unhooking them. Configure only reads settings; Restart applies them by stopping, then opening
 * the listeners, starting the catalog and creating the mDNS advertiser. The catalog's change
 * handler calls Announce from the catalog's thread, so mdns_ and location_ have their own
 * mdnsMutex_, taken after mutex_ wherever both are held.
 */
#include "server/escl/EsclService.h"

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "common/PeerText.h"
#include "common/Unitverosinfo.h"
#include "server/escl/MdnsAdvertiser.h"
#include "server/http/HttpServer.h"
#include "server/http/RefusalLog.h"
#include "server/http/TlsCredentials.h"
#include "server/jobs/ScannerLease.h"
#include "server/settings/ServerSettings.h"

namespace lq {

namespace {

std::string HostName()
{
    // The buffer is zeroed and one byte short is passed, so the name stays terminated even when
    // gethostname truncates it.
    char name[256] = {};
    // A failing call and an empty name both give "localhost".
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
    // The first label: what a user calls this computer.
    std::string host = name;
    // For "office-pc.lan" this gives "office-pc"; a name without a dot makes find return npos, and
    // substr then keeps the whole name.
    return host.substr(0, host.find('.'));
}

std::size_t DescriptorLimit()
{
    rlimit limit{};
    // The soft limit on open files sizes the listeners' HttpLimits; an unlimited or unreadable
    // limit counts as 1024.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1024;
    return static_cast<std::size_t>(limit.rlim_cur);
}

bool ChangesState(const std::string& method)
{
    // Any method not listed here, including an unknown one, gets the cross-site check in Serve.
    return method != "GET" && method != "HEAD" && method != "OPTIONS";
}

void Refused(HttpResponse& res, int status, const std::string& text)
{
    // Serve returns this void call directly, so each refusal ends the request with only this
    // status and a one-line text.
    res.status = status;
    res.SetContent(text + "\n", "text/plain; charset=utf-8");
}

}  // namespace

// refusals_ is declared before resources_, so *refusals_ already exists when resources_ is built
// from it.
EsclService::EsclService(const Parts& parts)
    : lease_(parts.lease),
      admits_(parts.admits),
      catalog_(parts.lease),
      refusals_(std::make_shared<RefusalLog>()),
      resources_(catalog_, jobs_, parts.lease, *refusals_),
      page_(catalog_, resources_, parts.temp)
{
    {
        // The braces end the setup object's life before the routes are registered.
        LibrarySetup setup = lease_.Setup();
        // Devices that OwnDeviceFilter recognises as this server's own eSCL scanners are hidden
        // from the SANE listings.
        setup.SetDeviceFilter([this](const SaneDeviceInfo& device) { return filter_.Hides(device); });
        // Sensor readings the library takes as it closes a device feed the FeederStateCache that
        // status answers come from.
        setup.SetFeederObserver(
            [this](const std::string& name, bool loaded) { resources_.Feeders().Record(name, loaded); });
    }
    resources_.Register(router_);
    page_.Register(router_);
    // Until a listener opens, the filter knows the configured (at first the default) HTTP port.
    filter_.SetPort(settings_.port);
    // Each change in the shared scanners is re-announced; Announce does nothing while mDNS is off.
    catalog_.SetChangeHandler([this] { Announce(); });
}

EsclService::~EsclService()
{
    // Stop runs first, so no listener or catalog thread is left to call the callbacks that capture
    // this.
    Stop();
    catalog_.SetChangeHandler(nullptr);
    LibrarySetup setup = lease_.Setup();
    setup.SetDeviceFilter(nullptr);
    setup.SetFeederObserver(nullptr);
}

void EsclService::Configure(const ServerSettings& settings)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Passing the current settings_ as the earlier values means keys missing from the file keep
    // what is in effect. New ports take effect only at the next Restart.
    settings_ = EsclSettings::Read(settings, settings_);
    resources_.SetDocuments(DocumentSettings::Read(settings));
    {
        std::lock_guard<std::mutex> mdnsLock(mdnsMutex_);
        // Announce reads location_ on the catalog's thread without mutex_, hence the second lock.
        location_ = settings_.location;
    }
    // Devices at the configured port are this server's, open or not.
    if (settings_.port != 0) filter_.SetPort(settings_.port);
}

void EsclService::Serve(HttpRequest& req, HttpResponse& res, const HostCheck& hosts)
{
    // A browser led here by a name of another site (DNS rebinding) sends
    // that name; clients that leave Host out speak HTTP/1.0.
    const auto host = req.Header("Host");
    // With a Host header the name must be one HostCheck accepts; without one only HTTP/1.0 passes.
    // An HTTP/1.1 request with no Host gets 400.
    if (host ? !hosts.Accepts(*host) : req.version != "HTTP/1.0") {
        // At most 80 characters of the offered host go through PeerText into the refusal log.
        refusals_->Note(req.peer, "eSCL: refused a request from " + req.peer + " for the host " +
                                      PeerText(host.value_or(std::string()).substr(0, 80)));
        return Refused(res, 400, "This server does not answer to that host name");
    }
    // A page of another site may post forms and plain text here without
    // asking first; its browser says where it came from.
    if (ChangesState(req.method)) {
        const auto origin = req.Header("Origin");
        // Origin is preferred and Referer is the fallback; a request with neither, as clients
        // outside a browser send it, passes.
        const auto from = origin ? origin : req.Header("Referer");
        // The sender's site is compared with the Host header and with whether this connection uses
        // TLS.
        if (from && !HostCheck::SameSite(*from, host.value_or(std::string()), req.tls)) {
            refusals_->Note(req.peer,
                            "eSCL: refused a " + req.method + " from " + req.peer + " sent by a page of another site");
            return Refused(res, 403, "Requests from pages of other sites are refused");
        }
    }
    router_.Dispatch(req, res);
}

void EsclService::Restart()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Stopping first lets a Restart with both ports at 0 leave everything off, catalog included.
    StopListening();
    if (settings_.port == 0 && settings_.tlsPort == 0) return;
    // One set of limits, derived from the descriptor limit, serves both listeners.
    const HttpLimits limits = HttpLimits::ForDescriptors(DescriptorLimit(), 2);
    if (settings_.port != 0) {
        // The handler holds the HostCheck by shared pointer, so it lives as long as the listener
        // that uses it.
        auto hosts = std::make_shared<HostCheck>(settings_.hostNames);
        HttpServer::Options options;
        options.name = "eSCL";
        options.limits = limits;
        options.admits = admits_;
        options.refusals = refusals_;
        options.handler = [this, hosts](HttpRequest& req, HttpResponse& res) { Serve(req, res, *hosts); };
        auto listener = std::make_unique<HttpServer>(std::move(options));
        std::string failure;
        if (listener->Open(settings_.port, failure)) {
            listener_ = std::move(listener);
            // port_ is taken from the opened listener, and the filter is told that port.
            port_ = listener_->Port();
            filter_.SetPort(port_);
            LogWriter(kServerLog, "eSCL: listening on TCP port " + std::to_string(port_));
        } else {
            // failure_ keeps the reason for Summary; the HTTPS listener is still tried.
            failure_ = failure;
            LogWriter(kServerLog, "eSCL: cannot listen on TCP port " + std::to_string(settings_.port) + ": " + failure +
                                      "; eSCL scanning and the web page are off");
        }
    }
    if (settings_.tlsPort != 0) OpenTls(limits);
    // When neither listener opened, the catalog and mDNS stay off.
    if (!listener_ && !tlsListener_) return;
    catalog_.Start();
    if (settings_.mdns) {
        {
            std::lock_guard<std::mutex> mdnsLock(mdnsMutex_);
            // The advertiser is created under mdnsMutex_ because Announce may already be running
            // on the catalog's thread; the names it finally registers, including renamed ones, go
            // to the filter.
            mdns_ = std::make_unique<MdnsAdvertiser>(
                [this](std::vector<std::string> names) { filter_.SetAnnouncedNames(std::move(names)); });
        }
        Announce();
    }
}

void EsclService::OpenTls(const HttpLimits& limits)
{
    const std::string folder = SpecialFolderPath(CSIDL_COMMON_APPDATA) + "/Brightfen/Lanternquill Server";
    std::error_code ignored;
    // Errors are ignored here; Prepare reports any that matter through tlsFailure_.
    std::filesystem::create_directories(folder, ignored);
    const std::string host = HostName();
    // The certificate names cover the short host name, its .local form, localhost, the full host
    // name when it differs, and every configured HostNames entry.
    std::vector<std::string> names = {host, host + ".local", "localhost"};
    const std::string full = HostCheck::OwnHostName();
    if (!full.empty() && full != host) names.push_back(full);
    for (const std::string& name : settings_.hostNames) names.push_back(name);
    bool made = false;
    // Prepare uses the configured certificate and key, or makes a pair in the folder and sets
    // made; on failure it leaves the reason in tlsFailure_.
    auto credentials =
        TlsCredentials::Prepare(settings_.tlsCertificate, settings_.tlsKey, folder, names, tlsFailure_, made);
    const std::string where = "eSCL over TLS: ";
    if (!credentials) {
        LogWriter(kServerLog, where + "no certificate: " + tlsFailure_ + "; HTTPS is off");
        return;
    }
    // Only a newly made certificate is logged, with its SHA-256 fingerprint.
    if (made)
        LogWriter(kServerLog, where + "made a self-signed certificate for " + host + " in " + folder + " (SHA-256 " +
                                  TlsCredentials::Fingerprint(*credentials) + ")");
    auto hosts = std::make_shared<HostCheck>(settings_.hostNames);
    HttpServer::Options options;
    options.name = "eSCL over TLS";
    options.limits = limits;
    options.tls = std::move(credentials);
    options.admits = admits_;
    options.refusals = refusals_;
    options.handler = [this, hosts](HttpRequest& req, HttpResponse& res) { Serve(req, res, *hosts); };
    auto listener = std::make_unique<HttpServer>(std::move(options));
    std::string failure;
    // On failure tlsListener_ stays null and tlsFailure_ keeps the reason for Summary.
    if (!listener->Open(settings_.tlsPort, failure)) {
        tlsFailure_ = failure;
        LogWriter(kServerLog, where + "cannot listen on TCP port " + std::to_string(settings_.tlsPort) + ": " +
                                  failure + "; HTTPS is off");
        return;
    }
    tlsListener_ = std::move(listener);
    tlsPort_ = tlsListener_->Port();
    // Devices at the HTTPS port are this server's as well.
    filter_.SetTlsPort(tlsPort_);
    LogWriter(kServerLog, where + "listening on TCP port " + std::to_string(tlsPort_));
}

void EsclService::Stop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    StopListening();
}

void EsclService::StopListening()
{
    failure_.clear();
    tlsFailure_.clear();
    // Transfers under way stop at their next bytes, so the listeners'
    // threads end soon.
    jobs_.CancelAll();
    listener_.reset();
    tlsListener_.reset();
    port_ = 0;
    tlsPort_ = 0;
    // Only the TLS port is cleared in the filter; the HTTP port stays, since devices at the
    // configured port remain this server's.
    filter_.SetTlsPort(0);
    {
        std::lock_guard<std::mutex> mdnsLock(mdnsMutex_);
        mdns_.reset();
    }
    catalog_.Stop();
    // Cancelling again catches any job that a request still being served made after the first
    // pass.
    jobs_.CancelAll();
}

bool EsclService::Active() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return listener_ != nullptr || tlsListener_ != nullptr;
}

std::uint16_t EsclService::Port() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return port_;
}

// For example, port 0 with no TLS listener gives "off (EsclPort=0)"; a configured port that has
// not yet been tried reads "TCP port 8901 once the listeners start".
std::string EsclService::Summary() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string port = "TCP port " + std::to_string(settings_.port);
    std::string text;
    if (listener_)
        text = "TCP port " + std::to_string(port_);
    else if (settings_.port == 0)
        text = "off (EsclPort=0)";
    else if (!failure_.empty())
        text = "not listening, " + port + ": " + failure_;
    else
        text = port + " once the listeners start";
    // HTTPS is mentioned only when it listens or its last attempt failed; with EsclTlsPort=0 it is
    // not mentioned.
    if (tlsListener_)
        text += ", HTTPS on TCP port " + std::to_string(tlsPort_);
    else if (settings_.tlsPort != 0 && !tlsFailure_.empty())
        text += ", no HTTPS on TCP port " + std::to_string(settings_.tlsPort) + ": " + tlsFailure_;
    if ((listener_ || tlsListener_) && settings_.mdns) text += ", announced by mDNS";
    return text;
}

void EsclService::SetDisabledScanners(const std::string& raw)
{
    catalog_.SetDisabledScanners(raw);
}

void EsclService::Announce()
{
    std::lock_guard<std::mutex> mdnsLock(mdnsMutex_);
    // Before Restart, and after Stop, mdns_ is null, so catalog changes then announce nothing.
    if (!mdns_) return;
    const std::string host = HostName();
    std::vector<MdnsAdvertiser::Service> services;
    for (const EsclScanner& scanner : catalog_.Scanners()) {
        MdnsAdvertiser::Service service;
        service.name = MdnsAdvertiser::InstanceName(scanner.name, host);
        service.resource = scanner.path;
        service.model = scanner.name;
        service.uuid = scanner.uuid;
        // With no Location set, the note carries the short host name.
        service.note = location_.empty() ? host : location_;
        service.platen = scanner.facts.flatbed;
        service.feeder = scanner.facts.feeder;
        service.duplex = scanner.facts.duplex;
        services.push_back(std::move(service));
    }
    // The ports are atomics, so they can be read here without mutex_.
    mdns_->Publish(port_, tlsPort_, std::move(services));
}

}  // namespace lq

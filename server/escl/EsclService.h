#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "server/escl/EsclEndpoint.h"
#include "server/escl/EsclResources.h"
#include "server/escl/EsclSettings.h"
#include "server/escl/OwnDeviceFilter.h"
#include "server/escl/ScanJobTable.h"
#include "server/escl/ScannerCatalog.h"
#include "server/escl/WebPage.h"
#include "server/http/HostCheck.h"
#include "server/http/HttpRouter.h"

namespace lq {

class HttpServer;
struct HttpLimits;
class MdnsAdvertiser;
class RefusalLog;

// The server's scanners over eSCL: the HTTP listener and its HTTPS twin with
// the eSCL resources and the web page, the scanners it shares, their jobs,
// their mDNS announcement, and the filter that keeps the server's own eSCL
// scanners out of its SANE listings. Every request must name this computer
// as its Host, and one that changes state must not come from a page of
// another site.
class EsclService : public EsclEndpoint {
public:
    explicit EsclService(const Parts& parts);
    ~EsclService() override;

    void Configure(const ServerSettings& settings) override;
    void Restart() override;
    void Stop() override;
    bool Active() const override;
    std::uint16_t Port() const override;
    void SetDisabledScanners(const std::string& raw) override;
    std::string Summary() const override;

private:
    void StopListening();
    // Opens the HTTPS listener as configured (with mutex_ held).
    void OpenTls(const HttpLimits& limits);
    // Host and site checks, then the resources.
    void Serve(HttpRequest& req, HttpResponse& res, const HostCheck& hosts);
    // Announces what the catalog shares now (when mDNS is on).
    void Announce();

    ScannerLease& lease_;
    const std::function<bool(std::string_view peer)> admits_;
    OwnDeviceFilter filter_;
    ScannerCatalog catalog_;
    ScanJobTable jobs_;
    std::shared_ptr<RefusalLog> refusals_;
    EsclResources resources_;
    WebPage page_;
    HttpRouter router_;

    // Serialises Configure, Restart and Stop.
    mutable std::mutex mutex_;
    EsclSettings settings_;
    std::unique_ptr<HttpServer> listener_;
    std::unique_ptr<HttpServer> tlsListener_;
    std::string failure_;     // why the last Restart could not listen
    std::string tlsFailure_;  // and why not over TLS
    // Guards mdns_, which the catalog's thread reaches through Announce.
    std::mutex mdnsMutex_;
    std::unique_ptr<MdnsAdvertiser> mdns_;
    std::string location_;  // the Location setting, guarded by mdnsMutex_
    std::atomic<std::uint16_t> port_{0};
    std::atomic<std::uint16_t> tlsPort_{0};
};

}  // namespace lq

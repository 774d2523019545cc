#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "EsclEndpoint.h"
#include "EsclResources.h"
#include "EsclSettings.h"
#include "OwnDeviceFilter.h"
#include "ScanJobTable.h"
#include "ScannerCatalog.h"
#include "WebPage.h"

namespace lq {

class EsclListener;
class MdnsAdvertiser;

// The server's scanners over eSCL: the HTTP listener with the eSCL
// resources and the web page, the scanners it shares, their jobs, their mDNS
// announcement, and the filter that keeps the server's own eSCL scanners out
// of its SANE listings.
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
    // Announces what the catalog shares now (when mDNS is on).
    void Announce();

    ScannerLibrary& library_;
    std::mutex& libraryLock_;
    const std::function<bool(std::string_view peer)> admits_;
    OwnDeviceFilter filter_;
    ScannerCatalog catalog_;
    ScanJobTable jobs_;
    EsclResources resources_;
    WebPage page_;

    // Serialises Configure, Restart and Stop.
    mutable std::mutex mutex_;
    EsclSettings settings_;
    std::unique_ptr<EsclListener> listener_;
    std::string failure_;  // why the last Restart could not listen
    // Guards mdns_, which the catalog's thread reaches through Announce.
    std::mutex mdnsMutex_;
    std::unique_ptr<MdnsAdvertiser> mdns_;
    std::string location_;  // the Location setting, guarded by mdnsMutex_
    std::atomic<std::uint16_t> port_{0};
};

}  // namespace lq

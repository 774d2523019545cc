#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "server/escl/EsclScanner.h"
#include "server/jobs/ScannerLease.h"
#include "server/settings/DisabledScannerList.h"

namespace lq {

// The scanners the eSCL side shares: what the scanner library lists (the
// names the session protocol lists), minus those the Disabled setting names,
// each with what it offers. Reading them opens each new device once, so it
// happens under the scanner lease, on a thread of its own: at start, when
// asked, and every few minutes; requests are answered from the last reading
// and never wait for a device.
class ScannerCatalog {
public:
    // The scanners are read through the lease.
    explicit ScannerCatalog(ScannerLease& lease);
    ~ScannerCatalog();
    ScannerCatalog(const ScannerCatalog&) = delete;
    ScannerCatalog& operator=(const ScannerCatalog&) = delete;

    // Starts reading (at once, then as asked and every few minutes). The
    // lease is taken here, when free, for the first reading: a session that
    // comes meanwhile waits for it, so clients find the scanners read.
    void Start();
    void Stop();

    // The shared scanners of the last reading, the first at "eSCL". Before
    // the first reading, waits up to `wait` for it.
    std::vector<EsclScanner> Scanners(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    // The shared scanner whose path this is ("eSCL" or "eSCL-<id>").
    std::optional<EsclScanner> Find(std::string_view path, std::chrono::milliseconds wait);
    // Whether the scanners have been read at least once.
    bool Read() const;

    // Asks for a new reading when the last one is older than maxAge.
    void RefreshIfOlder(std::chrono::seconds maxAge);
    // Replaces the raw Disabled value.
    void SetDisabledScanners(const std::string& raw);
    // Runs after a reading or a Disabled value changed what is shared (on
    // the thread that changed it).
    void SetChangeHandler(std::function<void()> handler);

private:
    struct Device {
        std::string name;
        ScannerFacts facts;
        std::string uuid;
    };

    void Run(ScannerLease::Hold first);
    // One reading (with this hold, else one taken now); false when the lease
    // was taken.
    bool ReadDevices(ScannerLease::Hold hold);
    void Changed();

    ScannerLease& lease_;
    const std::string machine_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable readDone_;
    std::vector<Device> devices_;
    bool read_ = false;
    bool wanted_ = false;
    bool stopping_ = false;
    std::chrono::steady_clock::time_point readAt_;
    DisabledScannerList disabled_;
    std::function<void()> changed_;
    std::thread thread_;
};

}  // namespace lq

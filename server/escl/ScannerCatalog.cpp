/*
 * Keeps the list of shared scanners. One background thread reads that list through the scanner
 * lease, while request threads read the last result under the mutex. Run sleeps until Start or
 * RefreshIfOlder sets wanted_, or until the reread interval passes, and then calls ReadDevices.
 * While the lease is taken, ReadDevices fails and Run retries every couple of seconds. Scanners
 * applies the Disabled list and assigns the eSCL paths at each call. The change handler runs
 * outside the mutex when a reading changes the names or when a Disabled value is set.
 */
#include "server/escl/ScannerCatalog.h"

#include <algorithm>

#include "common/Protocol.h"
#include "server/escl/ScannerUuid.h"
#include "server/jobs/ScannerLease.h"
#include "server/scanner/ScannerLibrary.h"

namespace lq {

namespace {

constexpr std::chrono::minutes kRereadEvery{5};
// While a session or a job holds the scanners, a wanted reading waits.
constexpr std::chrono::seconds kBusyRetry{2};
constexpr std::size_t kShortId = 8;

}  // namespace

ScannerCatalog::ScannerCatalog(ScannerLease& lease) : lease_(lease), machine_(ScannerUuid::MachineIdentity()) {}

ScannerCatalog::~ScannerCatalog()
{
    Stop();
}

void ScannerCatalog::Start()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A second Start while the thread runs does nothing.
    if (thread_.joinable()) return;
    stopping_ = false;
    wanted_ = true;
    // TryAcquire may come back empty when the lease is taken; the first ReadDevices then tries to
    // acquire it again itself.
    thread_ = std::thread(&ScannerCatalog::Run, this, lease_.TryAcquire(ScannerLease::User::Catalog));
}

void ScannerCatalog::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // readDone_ is notified too, so a caller waiting in Scanners for the first reading returns at
    // once.
    readDone_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void ScannerCatalog::Run(ScannerLease::Hold first)
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        // A timeout with neither flag set counts as a wish for the periodic reread.
        if (!wanted_ && !wake_.wait_for(lock, kRereadEvery, [this] { return stopping_ || wanted_; })) wanted_ = true;
        if (stopping_) break;
        lock.unlock();
        // first is moved only on the first pass; later passes hand over an empty hold, so
        // ReadDevices takes its own.
        const bool done = ReadDevices(std::move(first));
        lock.lock();
        if (done)
            wanted_ = false;
        else
            wake_.wait_for(lock, kBusyRetry, [this] { return stopping_; });
    }
}

bool ScannerCatalog::ReadDevices(ScannerLease::Hold hold)
{
    if (!hold) hold = lease_.TryAcquire(ScannerLease::User::Catalog);
    if (!hold) return false;
    std::vector<Device> known;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A copy of the last reading is taken so that known devices are not opened again.
        known = devices_;
    }
    std::vector<Device> found;
    bool listed = false;
    {
        ScannerUse use = hold.Use();
        ScannerLibrary& library = use.Library();
        listed = library.BeginScannerEnumeration();
        std::vector<std::string> names;
        std::string name;
        while (listed && library.NextScannerName(name)) {
            // The session list leaves this name out too.
            if (name != protocol::kCommandToken) names.push_back(name);
        }
        // All names are collected before any device is opened, so the enumeration is finished
        // first.
        for (const std::string& each : names) {
            const auto same = std::find_if(known.begin(), known.end(), [&](const Device& d) { return d.name == each; });
            if (same != known.end()) {
                // A known name keeps its facts and UUID from the earlier reading.
                found.push_back(*same);
                continue;
            }
            Device device{each, {}, ScannerUuid::Make(machine_, each)};
            // A new device is listed only when it opens and reports its facts, and it is released
            // either way.
            if (library.OpenScanner(each) && library.GetScannerFacts(device.facts)) found.push_back(device);
            library.ReleaseScanner();
        }
    }
    // The lease is let go before the mutex is taken for the update.
    hold.release();

    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A listing that failed keeps what was known.
        if (listed) {
            const auto sameNames = [](const Device& a, const Device& b) { return a.name == b.name; };
            // Only the names and their order count. The first reading always counts as changed,
            // and so does a reordered list.
            changed = !read_ || !std::equal(found.begin(), found.end(), devices_.begin(), devices_.end(), sameNames);
            devices_ = std::move(found);
        }
        // read_ is set even when the listing failed, so callers waiting for a first reading do not
        // sit out their whole timeout.
        read_ = true;
        readAt_ = std::chrono::steady_clock::now();
    }
    readDone_.notify_all();
    if (changed) Changed();
    return true;
}

std::vector<EsclScanner> ScannerCatalog::Scanners(std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The wait happens only before the first reading, and only when the caller gives a wait.
    if (!read_ && wait.count() > 0) readDone_.wait_for(lock, wait, [this] { return read_ || stopping_; });
    std::vector<EsclScanner> shared;
    for (const Device& device : devices_) {
        if (disabled_.contains(device.name)) continue;
        // Paths are given by position after the Disabled filter. The first shared scanner is eSCL,
        // and each of the others is eSCL- plus the first 8 characters of its UUID, which are the
        // hex of its first 4 bytes. Disabling the first scanner moves eSCL to the next one.
        const std::string path = shared.empty() ? "eSCL" : "eSCL-" + device.uuid.substr(0, kShortId);
        shared.push_back(EsclScanner{device.name, path, device.uuid, device.facts});
    }
    return shared;
}

std::optional<EsclScanner> ScannerCatalog::Find(std::string_view path, std::chrono::milliseconds wait)
{
    for (EsclScanner& scanner : Scanners(wait)) {
        // The first answers at its stable path too.
        if (path == scanner.path || path == "eSCL-" + scanner.uuid.substr(0, kShortId)) return std::move(scanner);
    }
    return std::nullopt;
}

bool ScannerCatalog::Read() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return read_;
}

void ScannerCatalog::RefreshIfOlder(std::chrono::seconds maxAge)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Nothing is asked before the first reading, while a reading is already wanted, or while
        // the last one is younger than maxAge.
        if (!read_ || wanted_ || std::chrono::steady_clock::now() - readAt_ < maxAge) return;
        wanted_ = true;
    }
    wake_.notify_all();
}

void ScannerCatalog::SetDisabledScanners(const std::string& raw)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        disabled_ = DisabledScannerList(raw);
    }
    // The handler is called even when the value did not change.
    Changed();
}

void ScannerCatalog::SetChangeHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    changed_ = std::move(handler);
}

void ScannerCatalog::Changed()
{
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        handler = changed_;
    }
    // The handler runs outside the mutex, so it may call Scanners without locking itself out.
    if (handler) handler();
}

}  // namespace lq

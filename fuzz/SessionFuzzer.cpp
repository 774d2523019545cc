// Whole sessions, command mode and standard mode, read from any bytes by the
// real session processor on an in-memory stream, with the real scanner
// library in front of SANE's test backend (two virtual scanners). The server's
// log, trace and private folder are real too, in a scratch folder. Pages are
// kept small (8 MB), so the fuzzer spends its time on the protocol rather
// than on pixels.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/MemoryStream.h"
#include "common/Unitverosinfo.h"
#include "server/jobs/PrivateTempFolder.h"
#include "server/jobs/ScannerLease.h"
#include "server/service/Lqservice.h"
#include "server/session/CommandProcessor.h"
#include "server/session/ScanSession.h"
#include "server/session/StandardJob.h"
#include "server/settings/DisabledScannerList.h"

namespace {

struct Server {
    lq::ScannerLease scanners;
    lq::PrivateTempFolder temp;
    lq::TLanternquill service{scanners, temp};
    // Held for the fuzzer's whole run, as a session holds it for its own.
    lq::ScannerLease::Hold hold = scanners.TryAcquire(lq::ScannerLease::User::Session);
    std::string dataFolder = lq::SpecialFolderPath(lq::CSIDL_COMMON_APPDATA);
};

Server* server = nullptr;

void makeFolder(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos) break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string scratch = LANTERNQUILL_FUZZ_SCRATCH "/session";
    makeFolder(scratch + "/data/Brightfen/Lanternquill Server");
    makeFolder(scratch + "/temp");
    makeFolder(scratch + "/config");
    ::setenv("LANTERNQUILL_COMMON_APPDATA", (scratch + "/data").c_str(), 1);
    ::setenv("TEMP", (scratch + "/temp").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (scratch + "/config").c_str(), 1);
    ::setenv("SANE_CONFIG_DIR", LANTERNQUILL_SANE_CONFIG_DIR, 1);
    lq::SetLogSizeLimit(1 << 20);
    server = new Server;
    lq::LibrarySetup setup = server->scanners.Setup();
    setup.SetTraceSizeLimit(1 << 20);
    setup.SetImageSizeLimit(8 << 20);
    setup.SetFileSizeLimit(16 << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    lq::MemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    lq::ScannerUse use = server->hold.Use();
    use.Library().SetFileFolder(server->temp.descriptor());
    lq::ScanSession session(stream, use, server->temp, server->dataFolder,
                            lq::DisabledScannerList("Noname frontend-tester (test:1)"));
    try {
        lq::CommandProcessor::RunScanSession(
            session, [](lq::ScanSession& s, bool extended) { lq::StandardJob::RunStandardJob(s, extended); });
    } catch (const std::exception&) {
        // A session that fails ends at its closing block, as on the network.
    }
    server->temp.clear();
    return 0;
}

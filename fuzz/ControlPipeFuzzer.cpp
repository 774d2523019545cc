// The control socket's message handler against a stand-in for the service:
// any message is a known command with its reply, or no command at all.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "server/service/ControlPipe.h"
#include "server/service/ControlTarget.h"

namespace {

class FakeService : public lq::ControlTarget {
public:
    void RestartListeners(std::uint16_t) override { active = true; }
    void StopListeners() override { active = false; }
    bool TcpActive() const override { return active; }
    void SetDisabledScanners(std::string) override {}
    void SetAllowedClients(std::string_view) override {}
    void ConfigureEscl(const lq::ServerSettings&) override {}
    bool active = false;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The log and Settings.ini of a folder that holds neither.
    ::setenv("LANTERNQUILL_COMMON_APPDATA", LANTERNQUILL_FUZZ_SCRATCH "/pipe", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FakeService service;
    lq::ControlPipe pipe(service);
    std::uint16_t port = 8900;
    // A message of any length, as MSG_TRUNC reports it; only 4 bytes are read.
    unsigned char bytes[4] = {};
    for (std::size_t i = 0; i < size && i < 4; ++i) bytes[i] = data[i];
    const auto reply = pipe.HandleMessage(bytes, static_cast<long>(size), port);
    if (size == 0 || size > 4) {
        require(!reply);
        return 0;
    }
    std::uint32_t command = 0;
    for (std::size_t i = 0; i < size; ++i) command |= std::uint32_t{bytes[i]} << (8 * i);
    switch (command) {
        case lq::ControlPipe::kShutdown: require(reply && *reply == 1 && !service.active); break;
        case lq::ControlPipe::kStart:
        case lq::ControlPipe::kRestart: require(reply && *reply == 1 && service.active); break;
        case lq::ControlPipe::kReportState: require(reply && *reply == 0); break;
        default: require(!reply);
    }
    return 0;
}

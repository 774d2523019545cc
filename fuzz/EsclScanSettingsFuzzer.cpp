// ScanSettings from any bytes, as an eSCL client posts them: the reader
// either refuses with a reason or gives a request that the server can serve
// as it stands.
#include <cstdint>
#include <string>
#include <string_view>

#include "server/escl/ScanSettingsReader.h"

namespace {

void require(bool condition)
{
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string failure;
    const auto request =
        lq::ScanSettingsReader::Read(std::string_view(reinterpret_cast<const char*>(data), size), failure);
    if (!request) {
        require(!failure.empty());
        return 0;
    }
    require(request->resolution > 0 && request->resolution <= 100000);
    require(request->format == "image/jpeg" || request->format == "image/png" || request->format == "application/pdf");
    if (request->source == lq::EsclScanRequest::Source::Platen) require(!request->duplex);
    if (request->region) {
        const auto& r = *request->region;
        require(r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0);
        require(r.x <= 1000000 && r.y <= 1000000 && r.width <= 1000000 && r.height <= 1000000);
    }
    return 0;
}

// The settings block of a standard-mode job, as the server reads it after the
// token line: any bytes give a request or a protocol failure; a request read
// goes out and comes back the same; the format never names a file outside
// the fixed job file names.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "JobRequest.h"
#include "MemoryStream.h"
#include "Protocol.h"
#include "StandardJob.h"
#include "Wire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    lq::MemoryStream stream(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), data[0] % 5);
    lq::JobRequest request;
    try {
        request = lq::JobRequest::readSettings(stream);
    } catch (const lq::ProtocolError&) {
        return 0;
    }
    require(request.format.size() == 3);

    const std::string name = lq::StandardJob::JobFileName(request.format);
    if (!name.empty()) {
        require(name.size() == 8 && name.rfind("temp.", 0) == 0);
        require(std::all_of(name.begin() + 5, name.end(),
                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }));
    }

    lq::MemoryStream out;
    request.write(out);
    lq::MemoryStream back(out.written());
    require(lq::wire::readLine(back) == lq::protocol::kStandardToken);
    const lq::JobRequest again = lq::JobRequest::readSettings(back);
    require(again.scanner == request.scanner && again.format == request.format && again.mode == request.mode &&
            again.resolution == request.resolution && again.skipBlank == request.skipBlank &&
            again.jpegQuality == request.jpegQuality && again.tiffCompression == request.tiffCompression &&
            again.duplex == request.duplex && again.pixelType == request.pixelType && back.remaining() == 0);
    return 0;
}

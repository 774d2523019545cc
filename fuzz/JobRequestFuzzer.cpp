// The settings block of a standard-mode job, as the server reads it after the
// token line (and, for an extended job, the job extension's Block after it):
// any bytes give a request or a protocol failure; a request read goes out and
// comes back the same; the format never names a file outside the fixed job
// file names; the languages never hold more than their field, nor a byte
// beyond ASCII.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "common/JobRequest.h"
#include "common/MemoryStream.h"
#include "common/Protocol.h"
#include "common/Wire.h"
#include "fuzz/FuzzCheck.h"
#include "server/session/StandardJob.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    // The first byte: how the bytes come in pieces, and whether the job is
    // an extended one.
    const bool extended = data[0] >= 128;
    lq::MemoryStream stream(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), data[0] % 5);
    lq::JobRequest request;
    try {
        request = lq::JobRequest::readSettings(stream, extended);
    } catch (const lq::ProtocolError&) {
        return 0;
    }
    require(request.format.size() == 3);
    require(request.extension.has_value() == extended);
    if (extended) {
        const std::string& languages = request.extension->languages;
        require(languages.size() <= lq::JobExtensionBlock::kLanguagesSize);
        require(std::all_of(languages.begin(), languages.end(),
                            [](char c) { return c != '\0' && static_cast<unsigned char>(c) < 0x80; }));
    }

    const std::string name = lq::StandardJob::JobFileName(request.format);
    if (!name.empty()) {
        require(name.size() == 8 && name.rfind("temp.", 0) == 0);
        require(std::all_of(name.begin() + 5, name.end(),
                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }));
    }

    lq::MemoryStream out;
    request.write(out);
    lq::MemoryStream back(out.written());
    require(lq::wire::readLine(back) == (extended ? lq::protocol::kExtendedToken : lq::protocol::kStandardToken));
    const lq::JobRequest again = lq::JobRequest::readSettings(back, extended);
    require(again.scanner == request.scanner && again.format == request.format && again.mode == request.mode &&
            again.resolution == request.resolution && again.skipBlank == request.skipBlank &&
            again.jpegQuality == request.jpegQuality && again.tiffCompression == request.tiffCompression &&
            again.duplex == request.duplex && again.pixelType == request.pixelType && back.remaining() == 0);
    if (extended) require(again.extension->encode() == request.extension->encode());
    return 0;
}

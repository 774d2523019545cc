#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/ByteStream.h"
#include "common/WireRecords.h"

namespace lq {

// The opening of a standard-mode job after the version exchange: the token
// line "Lanternquill", then the settings in this order. The client sends it
// whole without waiting for a reply; the server answers with the open result.
// A job with the job extension (docs/job-extension.md) has the token line
// "Lanternquill Extended", the same settings, then the extension's Block.
struct JobRequest {
    std::string scanner;               // Line: the name as the server listed it
    std::int32_t skipBlank = 0;        // used in feeder mode 3 only
    std::int32_t resolution = 0;       // dots per inch
    std::int32_t jpegQuality = 0;      // 0 to 100
    std::int32_t tiffCompression = 0;  // the value of the TIFF Compression field
    std::int32_t duplex = 0;           // used in the feeder modes only
    std::int32_t pixelType = 0;        // protocol::PixelType
    std::string format;                // Characters (3): BMP, GIF, JPG, PDF, PNG or TIF
    std::int32_t mode = 0;             // protocol::ScanMode
    // Only for a server that offers the job extension.
    std::optional<JobExtensionBlock> extension;

    // Writes the token line and the settings (and the extension's Block
    // when there is one). The format goes out as exactly three characters:
    // cut, or filled up with blanks.
    void write(ByteStream& stream) const;

    // Reads the settings that follow the token line; `extended`: the token
    // was the extended one, and the extension's Block follows them.
    static JobRequest readSettings(ByteStream& stream, bool extended = false);
};

}  // namespace lq

#pragma once

#include <cstdint>
#include <string>

#include "ByteStream.h"

namespace lq {

// The opening of a standard-mode job after the version exchange: the token
// line "Lanternquill", then the settings in this order. The client sends it
// whole without waiting for a reply; the server answers with the open result.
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

    // Writes the token line and the settings. The format goes out as exactly
    // three characters: cut, or filled up with blanks.
    void write(ByteStream& stream) const;

    // Reads the settings that follow the token line.
    static JobRequest readSettings(ByteStream& stream);
};

}  // namespace lq

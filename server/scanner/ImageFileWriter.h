#pragma once

#include <string>

#include "EncoderSettings.h"
#include "TraceWriter.h"

namespace lq {

class ScannerImage;

// Writes one page into a file of the format its extension names (bmp, gif,
// jpg/jpeg, png, tif/tiff, pdf), replacing a file of that name. A file that
// could not be written whole is removed.
class ImageFileWriter {
public:
    ImageFileWriter(const EncoderSettings& settings, TraceWriter& trace);

    bool Write(const ScannerImage& image, const std::string& path, std::string& failure);

private:
    bool WriteFormat(const ScannerImage& image, const std::string& path, int format, std::string& failure);

    const EncoderSettings& settings_;
    TraceWriter& trace_;
};

}  // namespace lq

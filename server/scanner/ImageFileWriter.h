#pragma once

#include <functional>
#include <string>

#include "EncoderSettings.h"
#include "FileFolder.h"
#include "TraceWriter.h"

namespace lq {

class ScannerImage;

// Writes one page into a file of the format its extension names (bmp, gif,
// jpg/jpeg, png, tif/tiff, pdf), replacing a file of that name. A file that
// could not be written whole is removed. Names are taken in folder.
class ImageFileWriter {
public:
    ImageFileWriter(const EncoderSettings& settings, const FileFolder& folder, TraceWriter& trace);

    bool Write(const ScannerImage& image, const std::string& path, std::string& failure);

    // Runs `write`, which puts the page into `path` and, when it fails,
    // leaves the file as it was before. For a page still coming from the
    // device: one whose reading fails gives that reason; one that ends before
    // the height the write had declared is written once more, now whole.
    static bool WritePage(const ScannerImage& image, const std::string& path, TraceWriter& trace, std::string& failure,
                          const std::function<bool(std::string&)>& write);

private:
    bool WriteFormat(const ScannerImage& image, const std::string& path, int format, std::string& failure);

    const EncoderSettings& settings_;
    const FileFolder& folder_;
    TraceWriter& trace_;
};

}  // namespace lq

#pragma once

#include <string>

#include "server/imagefiles/EncoderSettings.h"
#include "server/imagefiles/FileFolder.h"
#include "server/imagefiles/PdfWriter.h"
#include "server/imagefiles/TraceWriter.h"

namespace lq {

class ScannerImage;
struct PageText;

// A multipage TIFF or PDF file built one page at a time: each page is
// written as it is appended, so the caller can free it at once. A file that
// ends without pages is removed.
class MultipageFile {
public:
    // Names are taken in folder.
    MultipageFile(const EncoderSettings& settings, const FileFolder& folder, TraceWriter& trace);
    // Completes a file that is still open.
    ~MultipageFile();
    MultipageFile(const MultipageFile&) = delete;
    MultipageFile& operator=(const MultipageFile&) = delete;

    // Only .tif/.tiff and .pdf can be begun; an open file is completed first.
    bool Begin(const std::string& path, std::string& failure);
    // text: the page's recognised words, laid over a PDF page as invisible
    // text (TIFF pages ignore it).
    bool Append(const ScannerImage& image, std::string& failure, const PageText* text = nullptr);
    bool End(std::string& failure);
    bool IsOpen() const { return !path_.empty(); }

private:
    const EncoderSettings& settings_;
    const FileFolder& folder_;
    TraceWriter& trace_;
    std::string path_;
    bool pdf_ = false;
    int pages_ = 0;
    PdfWriter pdfWriter_;
};

}  // namespace lq

#pragma once

#include <memory>
#include <string>

#include "server/output/PageSink.h"

namespace lq {

class ScannerLibrary;

// A multipage PDF or TIFF, the format of the name's extension, written by
// the scanner library page by page into its file folder; a recognised
// page's text is laid over a PDF page.
class MultipageSink : public PageSink {
public:
    // Null, with the library's reason, when the file could not be begun.
    static std::unique_ptr<MultipageSink> Begin(ScannerLibrary& library, const std::string& name, std::string& failure);
    explicit MultipageSink(ScannerLibrary& library) : library_(library) {}
    ~MultipageSink() override;
    MultipageSink(const MultipageSink&) = delete;
    MultipageSink& operator=(const MultipageSink&) = delete;

    bool Add(ProcessedPage& page, std::string& failure) override;
    // A file that took no page is removed by the library.
    bool End(std::string& failure) override;

private:
    ScannerLibrary& library_;
    bool open_ = true;
};

}  // namespace lq

#pragma once

#include <string>

#include "server/output/PageSink.h"
#include "server/scanner/ScannerLibrary.h"

namespace lq {

// Each page streamed to the peer as it is encoded, in the format the
// extension names (jpg, png, pdf; txt: the page's text), through a byte sink
// that may stop it.
class PageStreamSink : public PageSink {
public:
    PageStreamSink(ScannerLibrary& library, std::string extension, ScannerLibrary::ByteSink bytes);

    bool Add(ProcessedPage& page, std::string& failure) override;
    bool End(std::string&) override { return true; }

private:
    ScannerLibrary& library_;
    const std::string extension_;
    const ScannerLibrary::ByteSink bytes_;
};

}  // namespace lq

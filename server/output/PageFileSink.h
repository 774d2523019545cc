#pragma once

#include <string>

#include "server/output/PageSink.h"

namespace lq {

class FileFolder;
class ScannerLibrary;

// Each page as a file of its own under one name, written anew for every page
// (the session protocol sends each before the next is written): an image in
// the format of the name's extension, or the page's text. An empty name
// writes nothing and takes every page.
class PageFileSink : public PageSink {
public:
    PageFileSink(ScannerLibrary& library, const FileFolder& folder, std::string name, bool text);

    // A text page that could not be written leaves no file behind.
    bool Add(ProcessedPage& page, std::string& failure) override;
    bool End(std::string&) override { return true; }

private:
    ScannerLibrary& library_;
    const FileFolder& folder_;
    const std::string name_;
    const bool text_;
};

}  // namespace lq

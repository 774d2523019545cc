#pragma once

#include <memory>
#include <string>

#include "server/documents/TextFile.h"
#include "server/output/PageSink.h"

namespace lq {

class FileFolder;

// The recognised text of the pages as one document (a form feed between two
// pages); a page without text stops it.
class TextDocumentSink : public PageSink {
public:
    // Null, with the reason, when the file could not be made.
    static std::unique_ptr<TextDocumentSink> Begin(const FileFolder& folder, const std::string& name,
                                                   std::string& failure);

    bool Add(ProcessedPage& page, std::string& failure) override;
    bool End(std::string& failure) override;

private:
    TextFile file_;
};

}  // namespace lq

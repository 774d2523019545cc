#pragma once

#include <memory>
#include <string>

#include "server/documents/DocumentSteps.h"
#include "server/output/PageSink.h"

namespace lq {

class FileFolder;
class ScannerLibrary;

// The one document a job's pages go into: a multipage PDF or TIFF written by
// the scanner library, or, when the job's text is the document, a text file.
class DocumentSink {
public:
    // Begins the document `name` in folder, which stays open until the sink
    // is gone; null, with the reason, when it could not be begun. A document
    // dropped without End is closed as it stands.
    static std::unique_ptr<PageSink> Open(ScannerLibrary& library, const FileFolder& folder, const std::string& name,
                                          const DocumentSteps& steps, std::string& failure);
};

}  // namespace lq

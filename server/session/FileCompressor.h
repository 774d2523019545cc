#pragma once

#include <string>

namespace lq {

class FileFolder;

// Compresses a whole file into one zlib stream (default level, 15-bit
// window, memory level 8, default strategy), reading and writing in pieces.
class FileCompressor {
public:
    // Creates `to` afresh; false when `from` cannot be read or `to` cannot
    // be written, in which case no partial `to` is left. Both names are
    // taken in folder.
    static bool CompressFile(const FileFolder& folder, const std::string& from, const std::string& to);
};

}  // namespace lq

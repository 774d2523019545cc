#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace lq {

class FileFolder;

// A file being written: opened on construction, closed (and checked) by
// Close, closed quietly when destroyed.
class OutputFile {
public:
    // mode as for fopen: "wb" creates afresh (replacing a file of that name),
    // "ab" appends to an existing file. The name is taken in folder.
    OutputFile(const FileFolder& folder, const std::string& path, const char* mode);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    FILE* Stream() const { return file_; }
    bool Write(std::string_view bytes);
    bool Write(const void* data, std::size_t size);
    // Bytes in the file so far.
    long long Size() const;
    // Flushes and closes; false when any write failed.
    bool Close();
    // Takes note of a failed write that someone else made on Stream(); true
    // when there was one. Call it right after that write.
    bool NoteStreamError();
    // Why opening or writing failed.
    std::string Failure() const;

private:
    std::string path_;
    FILE* file_;
    int error_ = 0;
};

}  // namespace lq

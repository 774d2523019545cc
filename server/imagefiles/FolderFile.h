#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace lq {

class FileFolder;

// A file being written: opened on construction, closed (and checked) by
// Close, closed quietly when destroyed.
class FolderFile {
public:
    // Takes the bytes written; false refuses them (the write fails).
    using Sink = std::function<bool(const void* data, std::size_t size)>;

    // mode as for fopen: "wb" creates afresh (replacing a file of that name),
    // "ab" appends to an existing file. The name is taken in folder.
    FolderFile(const FileFolder& folder, const std::string& path, const char* mode);
    // A stream without a file: its bytes go to sink in blocks of up to 64 KiB
    // as they are flushed, and its size is what the sink has taken plus what
    // is buffered. name stands for it in failures.
    FolderFile(std::string name, Sink sink);
    ~FolderFile();
    FolderFile(const FolderFile&) = delete;
    FolderFile& operator=(const FolderFile&) = delete;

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
    struct SinkState;

    std::unique_ptr<SinkState> sink_;  // outlives file_
    std::string path_;
    FILE* file_;
    int error_ = 0;
};

}  // namespace lq

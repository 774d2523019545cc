/*
 * Wraps a stdio stream opened on a descriptor from a FileFolder. It keeps the first errno met by
 * opening, writing, flushing or closing, so that Failure can name the path with that cause.
 */
#include "OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "FileFolder.h"

namespace lq {

OutputFile::OutputFile(const FileFolder& folder, const std::string& path, const char* mode)
    : path_(path), file_(nullptr)
{
    const bool append = mode[0] == 'a';
    // Appending opens an existing file; any other mode creates the file through the folder.
    const int fd = append ? folder.Open(path, O_WRONLY | O_APPEND) : folder.Create(path, O_WRONLY);
    if (fd >= 0) {
        file_ = ::fdopen(fd, mode);
        // When fdopen fails, no stream owns the descriptor, so it is closed here.
        if (file_ == nullptr) ::close(fd);
    }
    // When errno is 0, EIO is recorded so that the failure still has a cause.
    if (file_ == nullptr) error_ = errno != 0 ? errno : EIO;
}

OutputFile::~OutputFile()
{
    if (file_ != nullptr) std::fclose(file_);
}

bool OutputFile::Write(std::string_view bytes)
{
    return Write(bytes.data(), bytes.size());
}

bool OutputFile::Write(const void* data, std::size_t size)
{
    if (file_ == nullptr) return false;
    if (size != 0 && std::fwrite(data, 1, size, file_) != size) {
        if (error_ == 0) error_ = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}

long long OutputFile::Size() const
{
    if (file_ == nullptr) return -1;
    std::fflush(file_);
    // Flushing first makes ftell count buffered bytes. The stream is left at the end of the file.
    std::fseek(file_, 0, SEEK_END);
    return std::ftell(file_);
}

bool OutputFile::NoteStreamError()
{
    // errno is saved before ferror or anything else can change it.
    const int cause = errno;
    if (file_ == nullptr || !std::ferror(file_)) return false;
    if (error_ == 0) error_ = cause != 0 ? cause : EIO;
    return true;
}

bool OutputFile::Close()
{
    if (file_ == nullptr) return false;
    const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
    if (!flushed && error_ == 0) error_ = errno != 0 ? errno : EIO;
    const bool closed = std::fclose(file_) == 0;
    if (!closed && error_ == 0) error_ = errno != 0 ? errno : EIO;
    file_ = nullptr;
    return flushed && closed && error_ == 0;
}

std::string OutputFile::Failure() const
{
    return path_ + ": " + std::strerror(error_ != 0 ? error_ : EIO);
}

}  // namespace lq

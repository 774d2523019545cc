/*
 * Writes bytes through a stdio stream that is either a file opened in a FileFolder or a glibc
 * cookie stream feeding a Sink. Write and NoteStreamError keep the first errno seen, and Close
 * flushes and reports it, so one Failure text covers opening, writing and closing.
 */
#include "server/imagefiles/FolderFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "server/imagefiles/FileFolder.h"

namespace lq {

struct FolderFile::SinkState {
    Sink sink;
    std::uint64_t taken = 0;

    static ssize_t Write(void* cookie, const char* data, std::size_t size)
    {
        auto* state = static_cast<SinkState*>(cookie);
        // A refused block makes the fwrite fail with EPIPE.
        if (!state->sink(data, size)) {
            errno = EPIPE;
            return -1;
        }
        state->taken += size;
        return static_cast<ssize_t>(size);
    }

    // Only where the stream stands can be asked (ftell, fseek to the end);
    // nothing already taken can be gone back to.
    static int Seek(void* cookie, off64_t* offset, int whence)
    {
        auto* state = static_cast<SinkState*>(cookie);
        // Only a zero move from the current position or from the end is answered, and the answer
        // is the count the sink has taken.
        if (*offset != 0 || (whence != SEEK_CUR && whence != SEEK_END)) {
            errno = ESPIPE;
            return -1;
        }
        *offset = static_cast<off64_t>(state->taken);
        return 0;
    }
};

FolderFile::FolderFile(const FileFolder& folder, const std::string& path, const char* mode)
    : path_(path), file_(nullptr)
{
    const bool append = mode[0] == 'a';
    // "ab" appends to an existing file; any other mode creates the file afresh, replacing one of
    // that name.
    const int fd = append ? folder.Open(path, O_WRONLY | O_APPEND) : folder.Create(path, O_WRONLY);
    if (fd >= 0) {
        file_ = ::fdopen(fd, mode);
        // A descriptor that fdopen did not take is closed here so it is not left open.
        if (file_ == nullptr) ::close(fd);
    }
    if (file_ == nullptr) error_ = errno != 0 ? errno : EIO;
}

FolderFile::FolderFile(std::string name, Sink sink)
    : sink_(std::make_unique<SinkState>(SinkState{std::move(sink)})), path_(std::move(name))
{
    cookie_io_functions_t functions{};
    functions.write = &SinkState::Write;
    functions.seek = &SinkState::Seek;
    file_ = fopencookie(sink_.get(), "wb", functions);
    if (file_ == nullptr) {
        error_ = errno != 0 ? errno : EIO;
        return;
    }
    constexpr std::size_t kBlock = 64 * 1024;
    // Full buffering of 64 KiB makes the sink see blocks of at most that size.
    std::setvbuf(file_, nullptr, _IOFBF, kBlock);
}

FolderFile::~FolderFile()
{
    // fclose flushes what is buffered into the sink, which is still alive because members are
    // destroyed after this body.
    if (file_ != nullptr) std::fclose(file_);
}

bool FolderFile::Write(std::string_view bytes)
{
    return Write(bytes.data(), bytes.size());
}

bool FolderFile::Write(const void* data, std::size_t size)
{
    if (file_ == nullptr) return false;
    if (size != 0 && std::fwrite(data, 1, size, file_) != size) {
        if (error_ == 0) error_ = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}

long long FolderFile::Size() const
{
    if (file_ == nullptr) return -1;
    std::fflush(file_);
    std::fseek(file_, 0, SEEK_END);
    return std::ftell(file_);
}

bool FolderFile::NoteStreamError()
{
    // errno is read first so that it is the cause of the failed write.
    const int cause = errno;
    if (file_ == nullptr || !std::ferror(file_)) return false;
    if (error_ == 0) error_ = cause != 0 ? cause : EIO;
    return true;
}

bool FolderFile::Close()
{
    if (file_ == nullptr) return false;
    // ferror also catches a failed write that other code made earlier on Stream().
    const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
    if (!flushed && error_ == 0) error_ = errno != 0 ? errno : EIO;
    const bool closed = std::fclose(file_) == 0;
    if (!closed && error_ == 0) error_ = errno != 0 ? errno : EIO;
    file_ = nullptr;
    return flushed && closed && error_ == 0;
}

std::string FolderFile::Failure() const
{
    return path_ + ": " + std::strerror(error_ != 0 ? error_ : EIO);
}

}  // namespace lq

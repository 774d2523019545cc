/*
 * Writes one received file straight to disk through POSIX calls. create opens it exclusively and
 * sizes it to the announced length, receive fills it piece by piece at the offset received so far,
 * and close, also run by the destructor, trims it to the bytes that arrived. The counters
 * announced_ and received_ tie the three together.
 */
#include "client/files/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "client/sessions/SessionFailure.h"

namespace {

// An announced 600 KiB arrives in reads of at most 256, 256 and 88 KiB.
constexpr std::size_t kPiece = 256 * 1024;

}  // namespace

OutputFile::~OutputFile()
{
    close();
}

bool OutputFile::create(const QString& path, std::uint64_t announced)
{
    // Reusing the object first closes any earlier file, trimmed to what it had received.
    close();
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes the existence test and the creation one step, so a file that appears meanwhile
    // is not overwritten; EEXIST is the caller's cue to try another name.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return false;
        const int error = errno;
        throw SessionFailure(SessionFailure::Kind::FileCreate,
                             "cannot create " + name.toStdString() + ": " + std::strerror(error), path, error);
    }
    fd_ = fd;
    path_ = path;
    announced_ = announced;
    received_ = 0;
    // The announced size in one step (the blocks come as the bytes arrive).
    if (::ftruncate(fd_, static_cast<off_t>(announced)) != 0) {
        const int error = errno;
        // close trims the file to the zero bytes received before the unlink removes it.
        close();
        ::unlink(name.constData());
        throw SessionFailure(SessionFailure::Kind::FileWrite,
                             "cannot size " + name.toStdString() + ": " + std::strerror(error), path, error);
    }
    return true;
}

void OutputFile::receive(lq::ByteStream& stream, const std::function<void(std::uint64_t)>& progress)
{
    std::unique_ptr<char[]> piece(new char[kPiece]);
    while (received_ < announced_) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, announced_ - received_));
        const std::size_t got = stream.read(piece.get(), want);
        if (got == 0) throw lq::StreamClosedError("stream closed while reading File data");
        std::size_t done = 0;
        while (done < got) {
            const ssize_t written = ::pwrite(fd_, piece.get() + done, got - done, static_cast<off_t>(received_));
            // An interrupted write is retried at the same offset.
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                // A write that stores no byte is reported as a full disk.
                const int error = written < 0 ? errno : ENOSPC;
                throw SessionFailure(
                    SessionFailure::Kind::FileWrite,
                    "cannot write " + QFile::encodeName(path_).toStdString() + ": " + std::strerror(error), path_,
                    error);
            }
            done += static_cast<std::size_t>(written);
            received_ += static_cast<std::uint64_t>(written);
        }
        if (progress) progress(received_);
    }
}

void OutputFile::close() noexcept
{
    if (fd_ < 0) return;
    if (received_ < announced_) {
        // What arrived stays; the rest of the announced size goes.
        [[maybe_unused]] const int cut = ::ftruncate(fd_, static_cast<off_t>(received_));
    }
    ::close(fd_);
    fd_ = -1;
}

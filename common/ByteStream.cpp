/*
 * Loops over the virtual read and write: a chunked file-to-stream copy and an exact read that
 * throws when the stream ends early.
 */
#include "common/ByteStream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace lq {

namespace {
constexpr std::size_t kFileChunk = 256 * 1024;
}

std::uint64_t ByteStream::writeFromFile(int fd, std::uint64_t length)
{
    std::unique_ptr<char[]> chunk(new char[kFileChunk]);
    std::uint64_t done = 0;
    while (done < length) {
        // Each pass takes at most one chunk, so 300 KiB copies as 256 then 44 KiB.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kFileChunk, length - done));
        const ssize_t got = ::read(fd, chunk.get(), want);
        if (got < 0) {
            // Signal interruptions retry; any other read error stops the copy short.
            if (errno == EINTR) continue;
            break;
        }
        if (got == 0) break;
        write(chunk.get(), static_cast<std::size_t>(got));
        done += static_cast<std::uint64_t>(got);
    }
    return done;
}

void ByteStream::readExact(void* data, std::size_t n, const char* what)
{
    auto* out = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < n) {
        const std::size_t got = read(out + done, n - done);
        // Zero means the stream ended, so a short item throws rather than spins.
        if (got == 0) {
            throw StreamClosedError(std::string("stream closed while reading ") + what);
        }
        done += got;
    }
}

}  // namespace lq

/*
 * Compresses one file in a FileFolder into a zlib stream in another file. CompressFile opens both
 * files through the folder, compress reads fixed pieces through a Deflater into the output, and
 * writeAll covers short writes. If any step fails, the partly written output is removed.
 */
#include "server/session/FileCompressor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include <zlib.h>

#include "common/UniqueFd.h"
#include "server/imagefiles/FileFolder.h"

namespace lq {

namespace {

constexpr std::size_t kPiece = 256 * 1024;

// Owns one z_stream. deflateEnd runs only if init succeeded, and copying is barred so it can never
// run twice.
class Deflater {
public:
    Deflater() { ok_ = deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
    ~Deflater()
    {
        if (ok_) deflateEnd(&z_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    bool ok() const { return ok_; }
    z_stream& stream() { return z_; }

private:
    z_stream z_{};
    bool ok_ = false;
};

// Retries on EINTR and loops over partial writes. A write of zero bytes counts as failure, so the
// loop cannot spin.
bool writeAll(int fd, const unsigned char* data, std::size_t n)
{
    while (n > 0) {
        const ssize_t done = ::write(fd, data, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        data += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

bool compress(int in, int out)
{
    Deflater deflater;
    if (!deflater.ok()) return false;
    z_stream& z = deflater.stream();
    std::unique_ptr<unsigned char[]> input(new unsigned char[kPiece]);
    std::unique_ptr<unsigned char[]> output(new unsigned char[kPiece]);
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
        ssize_t got;
        do {
            got = ::read(in, input.get(), kPiece);
        } while (got < 0 && errno == EINTR);
        if (got < 0) return false;
        // A read of 0 bytes marks the end of the input, and Z_FINISH makes this round the last
        // one.
        flush = got == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = input.get();
        z.avail_in = static_cast<uInt>(got);
        // Output is drained until deflate leaves the buffer part empty, because a full buffer
        // means more output may be pending.
        do {
            z.next_out = output.get();
            z.avail_out = static_cast<uInt>(kPiece);
            if (deflate(&z, flush) == Z_STREAM_ERROR) return false;
            if (!writeAll(out, output.get(), kPiece - z.avail_out)) return false;
        } while (z.avail_out == 0);
    }
    return true;
}

}  // namespace

bool FileCompressor::CompressFile(const FileFolder& folder, const std::string& from, const std::string& to)
{
    UniqueFd in(folder.Open(from, O_RDONLY));
    if (in.get() < 0) return false;
    UniqueFd out(folder.Create(to, O_WRONLY));
    if (out.get() < 0) return false;
    // Checking close catches a write error that only shows when the descriptor closes.
    if (!compress(in.get(), out.get()) || !out.close()) {
        folder.Remove(to);
        return false;
    }
    return true;
}

}  // namespace lq

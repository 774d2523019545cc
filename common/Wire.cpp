/*
 * Reads and writes the wire items on a ByteStream. Integers are 4 bytes big-endian, Lines and
 * Characters are forced to 7-bit text, and a Block is a count followed by its bytes. File data is
 * copied between the stream and descriptors in 256 KiB pieces. Reads that end early throw
 * StreamClosedError, and other violations throw ProtocolError.
 */
#include "common/Wire.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

namespace lq::wire {

namespace {

// 262,144 bytes, allocated on the heap per call rather than on the stack.
constexpr std::size_t kChunk = 256 * 1024;

// Closes its descriptor when it goes; it holds -1 when open failed, and the int overloads turn
// that into -1.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Continues after partial writes and EINTR; any other write error throws with the system's error
// text.
void writeToFd(int fd, const char* data, std::size_t n)
{
    while (n > 0) {
        const ssize_t done = ::write(fd, data, n);
        if (done < 0) {
            if (errno == EINTR) continue;
            throw ProtocolError(std::string("cannot write received file data: ") + std::strerror(errno));
        }
        data += done;
        n -= static_cast<std::size_t>(done);
    }
}

// Length in bytes of the UTF-8 sequence that starts with `lead`, or 0 when
// `lead` cannot start one.
std::size_t utf8Length(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

}  // namespace

std::int32_t readInteger(ByteStream& stream)
{
    unsigned char b[4];
    stream.readExact(b, 4, "an Integer");
    // Bytes FF FF FF FE give 0xFFFFFFFE, which the cast turns into -2.
    const std::uint32_t u =
        (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]};
    return static_cast<std::int32_t>(u);
}

void writeInteger(ByteStream& stream, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    const unsigned char b[4] = {static_cast<unsigned char>(u >> 24), static_cast<unsigned char>(u >> 16),
                                static_cast<unsigned char>(u >> 8), static_cast<unsigned char>(u)};
    stream.write(b, 4);
}

std::string readLine(ByteStream& stream)
{
    std::string line;
    for (;;) {
        char c;
        // One byte at a time, so no byte after the LF is taken from the stream.
        if (stream.read(&c, 1) == 0) {
            throw StreamClosedError("stream closed while reading a Line");
        }
        if (c == '\n') break;
        // The check comes before the append, so 16384 bytes before the LF pass and the 16385th
        // throws; a CR counts, so a CR LF line holds at most 16383 characters.
        if (line.size() == kMaxLineBytes) {
            throw ProtocolError("Line longer than 16384 bytes");
        }
        line.push_back(static_cast<unsigned char>(c) > 0x7F ? '?' : c);
    }
    // Only one CR is dropped; "a\r\r" comes back as "a\r".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void writeLine(ByteStream& stream, std::string_view text)
{
    std::string wire = toWireAscii(text);
    wire += "\r\n";
    stream.write(wire.data(), wire.size());
}

std::string readCharacters(ByteStream& stream, std::size_t n)
{
    std::string text(n, '\0');
    stream.readExact(text.data(), n, "Characters");
    for (char& c : text) {
        if (static_cast<unsigned char>(c) > 0x7F) c = '?';
    }
    return text;
}

void writeCharacters(ByteStream& stream, std::string_view text)
{
    const std::string wire = toWireAscii(text);
    stream.write(wire.data(), wire.size());
}

// A count of 20 into a 16-byte record keeps 16 bytes and discards 4; a count of 10 reads 10 and
// zeros the last 6. The count is returned as sent.
std::int32_t readBlock(ByteStream& stream, void* record, std::size_t size)
{
    const std::int32_t count = readInteger(stream);
    if (count < 0) {
        throw ProtocolError("negative Block count " + std::to_string(count));
    }
    const std::size_t n = static_cast<std::size_t>(count);
    const std::size_t kept = std::min(n, size);
    auto* out = static_cast<char*>(record);
    stream.readExact(out, kept, "a Block");
    std::memset(out + kept, 0, size - kept);
    std::size_t excess = n - kept;
    if (excess > 0) {
        // Discarding in 4096-byte pieces keeps memory bounded even for a count near 2^31.
        char discard[4096];
        while (excess > 0) {
            const std::size_t piece = std::min(excess, sizeof discard);
            stream.readExact(discard, piece, "a Block");
            excess -= piece;
        }
    }
    return count;
}

void writeBlock(ByteStream& stream, const void* data, std::size_t size)
{
    // The count has to fit an Integer, so longer data is refused before anything is written.
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw ProtocolError("Block too long for its count");
    }
    writeInteger(stream, static_cast<std::int32_t>(size));
    stream.write(data, size);
}

void receiveFileData(ByteStream& stream, int fd, std::uint64_t length)
{
    std::unique_ptr<char[]> chunk(new char[kChunk]);
    while (length > 0) {
        // stream.read may return fewer bytes than asked for; the loop keeps going until length
        // reaches 0.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, length));
        const std::size_t got = stream.read(chunk.get(), want);
        if (got == 0) throw StreamClosedError("stream closed while reading File data");
        writeToFd(fd, chunk.get(), got);
        length -= got;
    }
}

std::uint64_t receiveFileDataUntilClosed(ByteStream& stream, int fd)
{
    std::unique_ptr<char[]> chunk(new char[kChunk]);
    std::uint64_t total = 0;
    for (;;) {
        const std::size_t got = stream.read(chunk.get(), kChunk);
        // Here the end of the stream is the normal end, not an error as in receiveFileData.
        if (got == 0) return total;
        writeToFd(fd, chunk.get(), got);
        total += got;
    }
}

std::int64_t sendFileData(ByteStream& stream, const std::string& path)
{
    // When open fails, the -1 descriptor makes the int overload return -1; the descriptor is
    // closed on return.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return sendFileData(stream, file.get());
}

std::int32_t sendFileWithLength(ByteStream& stream, const std::string& path)
{
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return sendFileWithLength(stream, file.get());
}

std::int64_t sendFileData(ByteStream& stream, int fd)
{
    struct stat st {};
    // The length comes from fstat at call time, and the result is the count writeFromFile reports
    // as sent.
    if (fd < 0 || ::fstat(fd, &st) != 0) return -1;
    const std::uint64_t sent = stream.writeFromFile(fd, static_cast<std::uint64_t>(st.st_size));
    return static_cast<std::int64_t>(sent);
}

std::int32_t sendFileWithLength(ByteStream& stream, int fd)
{
    struct stat st {};
    // Non-regular files and files longer than an Integer can hold are announced as -1 with no
    // bytes after it.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > std::numeric_limits<std::int32_t>::max()) {
        writeInteger(stream, -1);
        return -1;
    }
    const auto length = static_cast<std::int32_t>(st.st_size);
    writeInteger(stream, length);
    const std::uint64_t sent = stream.writeFromFile(fd, static_cast<std::uint64_t>(length));
    // The length is announced already: a file that shrank meanwhile is padded
    // so that the peer is never left waiting for bytes.
    if (sent < static_cast<std::uint64_t>(length)) {
        // With 100 bytes announced and 60 sent, 40 zero bytes follow.
        std::string zeros(static_cast<std::size_t>(length - sent), '\0');
        stream.write(zeros.data(), zeros.size());
    }
    return length;
}

// "é" (C3 A9) gives one "?" and consumes 2 bytes; a stray A9, or a C3 with its continuation byte
// missing, gives "?" for 1 byte, and the next byte is read afresh.
std::string toWireAscii(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        out.push_back('?');
        std::size_t length = utf8Length(lead);
        bool valid = length > 1 && i + length <= utf8.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
        }
        i += valid ? length : 1;
    }
    return out;
}

}  // namespace lq::wire

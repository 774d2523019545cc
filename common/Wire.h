#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/ByteStream.h"

// The five items every session exchange is built from. All reads block until
// the item is complete and throw ProtocolError (StreamClosedError when the
// peer ended the stream first); all writes go through the stream's buffer.
namespace lq::wire {

// A Line may run to this many bytes before its LF.
inline constexpr std::size_t kMaxLineBytes = 16384;

// Integer: signed 32-bit, big-endian.
std::int32_t readInteger(ByteStream& stream);
void writeInteger(ByteStream& stream, std::int32_t value);

// Line: text, CR LF. Bytes above 0x7F arrive as "?", one CR before the LF is
// dropped. Written text is UTF-8; each character above U+007F goes out as "?".
std::string readLine(ByteStream& stream);
void writeLine(ByteStream& stream, std::string_view text);

// Characters (n): exactly n bytes, no terminator.
std::string readCharacters(ByteStream& stream, std::size_t n);
void writeCharacters(ByteStream& stream, std::string_view text);

// Block: Integer count N, then N bytes. The record receives the first
// min(N, size) bytes and zeros after them; bytes beyond the record are read
// and discarded in bounded pieces. A negative count is a protocol failure.
// Returns N.
std::int32_t readBlock(ByteStream& stream, void* record, std::size_t size);
void writeBlock(ByteStream& stream, const void* data, std::size_t size);

// File data: raw bytes whose length was announced before.
// Copies `length` bytes from the stream to the descriptor; throws when the
// stream ends first or the descriptor refuses them.
void receiveFileData(ByteStream& stream, int fd, std::uint64_t length);
// Copies everything up to the end of the stream; returns the byte count.
std::uint64_t receiveFileDataUntilClosed(ByteStream& stream, int fd);
// Sends the bytes of the file at path (no length); returns how many were sent,
// or -1 when the file cannot be opened (nothing is sent then).
std::int64_t sendFileData(ByteStream& stream, const std::string& path);
// Sends Integer length, then the file's bytes. A file that cannot be opened
// (or is too long for an Integer) is announced as -1 with no bytes. Returns
// the announced length.
std::int32_t sendFileWithLength(ByteStream& stream, const std::string& path);
// The same for a file the caller opened (fd, read from its start; negative:
// a file that could not be opened). The descriptor stays open.
std::int64_t sendFileData(ByteStream& stream, int fd);
std::int32_t sendFileWithLength(ByteStream& stream, int fd);

// The 7-bit form of a text: every character above U+007F (or byte that is not
// valid UTF-8) becomes "?".
std::string toWireAscii(std::string_view utf8);

}  // namespace lq::wire

// The wire items and the two records, read from any bytes: a read either
// gives a well-formed item or fails as a protocol error, and what was read
// goes out and comes back unchanged.
#include <cstdint>
#include <cstring>
#include <string>

#include "common/MemoryStream.h"
#include "common/Wire.h"
#include "common/WireRecords.h"
#include "fuzz/FuzzCheck.h"

namespace {

void lineRoundTrip(const std::string& line)
{
    require(line.size() <= lq::wire::kMaxLineBytes);
    for (char c : line) require(c != '\n' && static_cast<unsigned char>(c) <= 0x7F);
    lq::MemoryStream out;
    lq::wire::writeLine(out, line);
    lq::MemoryStream back(out.written());
    require(lq::wire::readLine(back) == line && back.remaining() == 0);
}

template <class Record>
void recordRoundTrip(lq::ByteStream& stream)
{
    unsigned char bytes[Record::kSize];
    lq::wire::readBlock(stream, bytes, sizeof bytes);
    const auto again = Record::decode(bytes).encode();
    require(std::memcmp(again.data(), bytes, sizeof bytes) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    // The first byte cuts every read into pieces of up to that many bytes
    // (0: no cut), so items that span reads are tried too.
    lq::MemoryStream stream(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), data[0] % 9);
    try {
        for (int step = 0; step < 64; ++step) {
            unsigned char op;
            if (stream.read(&op, 1) == 0) break;
            switch (op & 7) {
                case 0: lq::wire::readInteger(stream); break;
                case 1: lineRoundTrip(lq::wire::readLine(stream)); break;
                case 2: {
                    const std::string text = lq::wire::readCharacters(stream, op >> 3);
                    require(text.size() == static_cast<std::size_t>(op >> 3));
                    for (char c : text) require(static_cast<unsigned char>(c) <= 0x7F);
                    break;
                }
                case 3: recordRoundTrip<lq::VersionBlock>(stream); break;
                case 4: recordRoundTrip<lq::ParameterBlock>(stream); break;
                case 5: {
                    unsigned char record[1024];
                    const std::int32_t count = lq::wire::readBlock(stream, record, sizeof record);
                    require(count >= 0);
                    for (std::size_t i = static_cast<std::size_t>(count); i < sizeof record; ++i)
                        require(record[i] == 0);
                    break;
                }
                default: {
                    const std::string text = lq::wire::readCharacters(stream, op >> 3);
                    const std::string ascii = lq::wire::toWireAscii(text);
                    require(ascii.size() <= text.size());
                    for (char c : ascii) require(static_cast<unsigned char>(c) <= 0x7F);
                    break;
                }
            }
        }
    } catch (const lq::ProtocolError&) {
        // A broken item ends the session; nothing else.
    }
    return 0;
}

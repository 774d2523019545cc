#include "tests/server/ProtocolClient.h"

#include "common/JobRequest.h"
#include "common/Protocol.h"
#include "common/ScannerList.h"
#include "common/VersionExchange.h"
#include "common/Wire.h"

namespace lqtest {

ProtocolClient::ProtocolClient(std::uint16_t port) : stream_(lq::SocketStream::connect("127.0.0.1", port)) {}

lq::protocol::VersionVerdict ProtocolClient::opening(const lq::VersionBlock& version)
{
    return lq::VersionExchange::offer(*stream_, version);
}

void ProtocolClient::line(std::string_view text)
{
    lq::wire::writeLine(*stream_, text);
}

// The flush pushes the integer out at once, so a test that blocks on a read next does not wait on
// bytes still in the buffer.
void ProtocolClient::integer(std::int32_t value)
{
    lq::wire::writeInteger(*stream_, value);
    stream_->flush();
}

std::int32_t ProtocolClient::readInteger()
{
    return lq::wire::readInteger(*stream_);
}

std::string ProtocolClient::readLine()
{
    return lq::wire::readLine(*stream_);
}

std::string ProtocolClient::readBytes(std::size_t n)
{
    std::string bytes(n, '\0');
    stream_->readExact(bytes.data(), n, "test bytes");
    return bytes;
}

// Sends the scanner-list command and reads the whole reply, so the stream is left at the next
// reply.
std::vector<std::string> ProtocolClient::scannerList()
{
    integer(lq::protocol::C_ScannersList);
    return lq::ScannerList::read(*stream_, lq::ScannerList::Reading::Whole).names;
}

void ProtocolClient::standard(const StandardRequest& r)
{
    // The format as given, so tests can send what a faulty client would.
    lq::JobRequest{r.scanner, r.skipBlank, r.resolution, r.jpegQuality, r.tiffCompression,
                   r.duplex,  r.pixelType, r.format,     r.mode,        r.extension}
        .write(*stream_);
}

// Reads exactly one byte: a return of 0 means end of stream. If a byte arrives, it is consumed and
// the result is false.
bool ProtocolClient::closedWithoutData()
{
    try {
        char byte;
        return stream_->read(&byte, 1) == 0;
    } catch (const lq::StreamError&) {
        return true;  // reset
    }
}

}  // namespace lqtest

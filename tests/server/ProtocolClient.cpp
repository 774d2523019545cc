#include "ProtocolClient.h"

#include "Protocol.h"
#include "Wire.h"

namespace lqtest {

ProtocolClient::ProtocolClient(std::uint16_t port) : stream_(lq::SocketStream::connect("127.0.0.1", port)) {}

std::int32_t ProtocolClient::opening(const lq::VersionBlock& version)
{
    const auto bytes = version.encode();
    lq::wire::writeBlock(*stream_, bytes.data(), bytes.size());
    return lq::wire::readInteger(*stream_);
}

void ProtocolClient::line(std::string_view text)
{
    lq::wire::writeLine(*stream_, text);
}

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

std::vector<std::string> ProtocolClient::scannerList()
{
    integer(lq::protocol::C_ScannersList);
    const std::int32_t count = readInteger();
    std::vector<std::string> lines;
    for (std::int32_t i = 0; i < count; ++i) lines.push_back(readLine());
    lines.push_back(readLine());
    return lines;
}

void ProtocolClient::standard(const StandardRequest& r)
{
    line(lq::protocol::kStandardToken);
    line(r.scanner);
    lq::wire::writeInteger(*stream_, r.skipBlank);
    lq::wire::writeInteger(*stream_, r.resolution);
    lq::wire::writeInteger(*stream_, r.jpegQuality);
    lq::wire::writeInteger(*stream_, r.tiffCompression);
    lq::wire::writeInteger(*stream_, r.duplex);
    lq::wire::writeInteger(*stream_, r.pixelType);
    // Exactly three bytes as given, so tests can send what a faulty client would.
    std::string format = r.format;
    format.resize(3, ' ');
    stream_->write(format.data(), 3);
    lq::wire::writeInteger(*stream_, r.mode);
    stream_->flush();
}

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

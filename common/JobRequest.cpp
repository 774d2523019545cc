/*
 * Serialises a job's opening onto the stream as the token line, the settings and an optional
 * extension block, and reads the settings back. The reader expects its caller to have consumed the
 * token line already and to say which token it was.
 */
#include "common/JobRequest.h"

#include "common/Protocol.h"
#include "common/Wire.h"

namespace lq {

namespace {

constexpr std::size_t kFormatLength = 3;

}  // namespace

void JobRequest::write(ByteStream& stream) const
{
    // The token line alone tells the server whether an extension block follows the settings.
    wire::writeLine(stream, extension ? protocol::kExtendedToken : protocol::kStandardToken);
    wire::writeLine(stream, scanner);
    wire::writeInteger(stream, skipBlank);
    wire::writeInteger(stream, resolution);
    wire::writeInteger(stream, jpegQuality);
    wire::writeInteger(stream, tiffCompression);
    wire::writeInteger(stream, duplex);
    wire::writeInteger(stream, pixelType);
    // The format is cut or blank-padded to three characters: "TIFF" goes out as "TIF", "PD" as "PD
    // ".
    std::string code = wire::toWireAscii(format);
    code.resize(kFormatLength, ' ');
    wire::writeCharacters(stream, code);
    wire::writeInteger(stream, mode);
    if (extension) {
        const auto block = extension->encode();
        wire::writeBlock(stream, block.data(), block.size());
    }
    stream.flush();
}

JobRequest JobRequest::readSettings(ByteStream& stream, bool extended)
{
    JobRequest r;
    r.scanner = wire::readLine(stream);
    r.skipBlank = wire::readInteger(stream);
    r.resolution = wire::readInteger(stream);
    r.jpegQuality = wire::readInteger(stream);
    r.tiffCompression = wire::readInteger(stream);
    r.duplex = wire::readInteger(stream);
    r.pixelType = wire::readInteger(stream);
    r.format = wire::readCharacters(stream, kFormatLength);
    r.mode = wire::readInteger(stream);
    if (extended) {
        // The block has the fixed size JobExtensionBlock::kSize, so exactly that many bytes are
        // read before decoding.
        std::array<unsigned char, JobExtensionBlock::kSize> block{};
        wire::readBlock(stream, block.data(), block.size());
        r.extension = JobExtensionBlock::decode(block.data());
    }
    return r;
}

}  // namespace lq

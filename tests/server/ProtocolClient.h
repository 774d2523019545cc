#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Protocol.h"
#include "common/SocketStream.h"
#include "common/WireRecords.h"

namespace lqtest {

// Settings of one standard-mode job, in wire order.
struct StandardRequest {
    std::string scanner = "test:0";
    std::int32_t skipBlank = 0;
    std::int32_t resolution = 100;
    std::int32_t jpegQuality = 75;
    std::int32_t tiffCompression = 1;
    std::int32_t duplex = 0;
    std::int32_t pixelType = 2;
    std::string format = "BMP";
    std::int32_t mode = 0;
    // An extended job: its token line, then this record after the settings.
    std::optional<lq::JobExtensionBlock> extension;
};

// The client side of a session, over loopback, built on the common wire code.
class ProtocolClient {
public:
    explicit ProtocolClient(std::uint16_t port);

    lq::SocketStream& stream() { return *stream_; }

    // Sends the version block and returns the verdict.
    lq::protocol::VersionVerdict opening(const lq::VersionBlock& version = {2, 30, 0, 0});
    void line(std::string_view text);
    void integer(std::int32_t value);
    std::int32_t readInteger();
    std::string readLine();
    std::string readBytes(std::size_t n);

    // Command 21 after the opening: the scanner names as a client reads
    // them; the whole reply is read, its terminator line included.
    std::vector<std::string> scannerList();

    void standard(const StandardRequest& request);

    // True when the server closes the connection (EOF or reset) with no byte
    // arriving first.
    bool closedWithoutData();

private:
    std::unique_ptr<lq::SocketStream> stream_;
};

}  // namespace lqtest

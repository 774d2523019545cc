#pragma once

#include <string>
#include <string_view>

#include "DisabledScannerList.h"
#include "ScannerLibrary.h"

namespace lq {

class ByteStream;
class PrivateTempFolder;
class SocketStream;

// The state of the one session being served; lives exactly as long as its
// connection's handler runs.
class ScanSession {
public:
    ScanSession(SocketStream& connection, ScannerLibrary& library, const PrivateTempFolder& temp,
                std::string dataFolder, DisabledScannerList disabledNames);

    ByteStream& stream();
    ScannerLibrary& library() { return library_; }
    const std::string& dataFolder() const { return dataFolder_; }
    const DisabledScannerList& disabledNames() const { return disabledNames_; }

    // One entry in the service log.
    void log(std::string_view message) const;

    // Pushes out what is buffered and ends the connection both ways; every
    // later read fails as a closed stream.
    void closeConnection() noexcept;
    bool connectionClosed() const { return closed_; }
    // True when this side closed the connection or the peer has closed it.
    bool peerGone();

    // A fixed file name inside the server's private folder.
    std::string tempFile(std::string_view name) const;
    // Where the next stored image goes: temp.bmp in the private folder.
    std::string defaultTempPath() const { return tempFile("temp.bmp"); }

    std::string tempPath;
    ImageHandle heldImage;
    double regionWidth = 0;  // inches, from C_Params
    double regionHeight = 0;

private:
    SocketStream& connection_;
    ScannerLibrary& library_;
    const PrivateTempFolder& temp_;
    std::string dataFolder_;
    DisabledScannerList disabledNames_;
    bool closed_ = false;
};

}  // namespace lq

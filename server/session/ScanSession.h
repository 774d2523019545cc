#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "server/jobs/ScannerUse.h"
#include "server/scanner/ScannerLibrary.h"
#include "server/settings/DisabledScannerList.h"

namespace lq {

class ByteStream;
class FileFolder;
class PrivateTempFolder;

// The state of the one session being served; lives exactly as long as its
// connection's handler runs.
class ScanSession {
public:
    // The session uses the scanners through `use` from its start to its end.
    ScanSession(ByteStream& connection, ScannerUse& use, const PrivateTempFolder& temp, std::string dataFolder,
                DisabledScannerList disabledNames);

    ByteStream& stream();
    ScannerUse& use() { return use_; }
    ScannerLibrary& library() { return use_.Library(); }
    const std::string& dataFolder() const { return dataFolder_; }
    const DisabledScannerList& disabledNames() const { return disabledNames_; }

    // One entry in the service log.
    void log(std::string_view message) const;
    // Logs why, when the scanner library's last operation failed because of
    // the image size limit (MaxImageMegabytes).
    void logImageLimit() const;

    // Pushes out what is buffered and ends the connection both ways; every
    // later read fails as a closed stream.
    void closeConnection() noexcept;
    bool connectionClosed() const { return closed_; }
    // True when this side closed the connection or the peer has closed it.
    bool peerGone();

    // What the session waits for from its client; each has its own time
    // limit, which whoever serves the connection applies (onWait).
    enum class Wait {
        Opening,     // the version block, token line and standard settings
        Client,      // every wait after the opening
        PagePrompt,  // the page prompt, where a person is at the scanner
    };
    void waitFor(Wait wait);
    Wait waitingFor() const { return waiting_; }
    void onWait(std::function<void(Wait)> apply) { onWait_ = std::move(apply); }
    // The opening (version block, token line and, in standard mode, the
    // settings) is complete: later waits are the client's.
    void openingDone();
    bool openingComplete() const { return openingComplete_; }

    // The server's private folder, where every file of the session is made,
    // read and removed by name (never through a path).
    const FileFolder& files() const;
    // Where the next stored image goes.
    static constexpr std::string_view kDefaultTempName = "temp.bmp";

    // The file the next image is stored in and sent from: a name inside the
    // private folder.
    std::string tempPath{kDefaultTempName};
    // The files that saves stored and no send has taken yet.
    std::set<std::string> savedFiles;
    ImageHandle heldImage;
    double regionWidth = 0;  // inches, from C_Params
    double regionHeight = 0;

private:
    ByteStream& connection_;
    ScannerUse& use_;
    const PrivateTempFolder& temp_;
    std::string dataFolder_;
    DisabledScannerList disabledNames_;
    bool closed_ = false;
    bool openingComplete_ = false;
    Wait waiting_ = Wait::Opening;
    std::function<void(Wait)> onWait_;
};

}  // namespace lq

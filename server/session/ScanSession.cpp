/*
 * Holds the state of one served connection: the stream, the scanner use, the private folder and
 * the settings it was given. It also tracks whether this side has closed the connection and what
 * the client is being waited for.
 */
#include "server/session/ScanSession.h"

#include "common/ByteStream.h"
#include "common/Unitverosinfo.h"
#include "server/jobs/PrivateTempFolder.h"

namespace lq {

ScanSession::ScanSession(ByteStream& connection, ScannerUse& use, const PrivateTempFolder& temp, std::string dataFolder,
                         DisabledScannerList disabledNames)
    : connection_(connection),
      use_(use),
      temp_(temp),
      dataFolder_(std::move(dataFolder)),
      disabledNames_(std::move(disabledNames))
{
}

ByteStream& ScanSession::stream()
{
    return connection_;
}

void ScanSession::log(std::string_view message) const
{
    LogWriter(kServerLog, message);
}

void ScanSession::logImageLimit() const
{
    if (use_.Library().ImageOverLimit()) log("Over MaxImageMegabytes: " + use_.Library().LibraryErrorText());
}

// The closed_ flag makes repeated calls do nothing. A failed flush is swallowed so that shutdown
// still runs and the method stays noexcept.
void ScanSession::closeConnection() noexcept
{
    if (closed_) return;
    closed_ = true;
    try {
        connection_.flush();
    } catch (...) {
        // The peer is gone already; nothing left to deliver.
    }
    connection_.shutdown();
}

bool ScanSession::peerGone()
{
    return closed_ || connection_.peerClosed();
}

// onWait_ fires only when the wait kind changes, so asking for the current wait again does not
// reapply its time limit.
void ScanSession::waitFor(Wait wait)
{
    if (wait == waiting_) return;
    waiting_ = wait;
    if (onWait_) onWait_(wait);
}

// Runs only once and moves the session to the client wait.
void ScanSession::openingDone()
{
    if (openingComplete_) return;
    openingComplete_ = true;
    waitFor(Wait::Client);
}

const FileFolder& ScanSession::files() const
{
    return temp_.files();
}

}  // namespace lq

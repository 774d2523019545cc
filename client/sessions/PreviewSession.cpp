/*
 * Runs one preview exchange with the server: it connects, checks the version, sends the preview
 * command with the scanner name, then reads the resolution, the length and the picture, and hands
 * a good picture to the shown callback. Each outcome reports a status to the host, and a protocol
 * error becomes a host failure unless a stop was requested. The return value says whether a
 * picture was shown.
 */
#include "client/sessions/PreviewSession.h"

#include <stdexcept>

#include "client/files/ClientLog.h"
#include "client/sessions/PreviewPicture.h"
#include "client/sessions/SessionHost.h"
#include "client/sessions/SessionTarget.h"
#include "common/Protocol.h"
#include "common/Wire.h"

PreviewSession::PreviewSession(SessionHost& host, QString serverText, QString targetText, QString scanner,
                               std::function<void(const QImage&, int)> shown)
    : host_(host),
      serverText_(std::move(serverText)),
      targetText_(std::move(targetText)),
      scanner_(std::move(scanner)),
      shown_(std::move(shown))
{
}

bool PreviewSession::run()
{
    ClientLog::write("");
    ClientLog::write("Scanning a preview");
    host_.status(SessionStatus::Previewing, false);
    // Set once the version check has passed, and passed to SessionFailure::fromStream so that a
    // failure before the server answered is reported apart from a later one.
    bool answered = false;
    bool shown = false;
    try {
        // Any earlier connection is dropped before the new one is made.
        host_.disconnect();
        SessionTarget target;
        try {
            target = SessionTarget::parse(targetText_);
        } catch (const std::invalid_argument& e) {
            throw SessionFailure(SessionFailure::Kind::BadPort, e.what());
        }
        ClientLog::write("\tConnecting to server: " + serverText_);
        lq::ByteStream& stream = host_.connect(target.host, target.port);
        host_.CheckVersion(stream);
        answered = true;

        ClientLog::write("\tSelected scanner: " + scanner_);
        lq::wire::writeLine(stream, lq::protocol::kCommandToken);
        lq::wire::writeInteger(stream, lq::protocol::C_Preview);
        lq::wire::writeLine(stream, scanner_.toStdString());
        stream.flush();
        // Any answer other than kOpened reports OpenFailed; the session still ends with
        // kEndOfSession below.
        if (lq::wire::readInteger(stream) != lq::protocol::kOpened) {
            ClientLog::write("\tError opening remote Data Source");
            host_.status(SessionStatus::OpenFailed, true);
        } else {
            const std::int32_t resolution = lq::wire::readInteger(stream);
            const std::int32_t length = lq::wire::readInteger(stream);
            // A length above kLargest is refused before any picture bytes are read.
            if (length > kLargest) throw lq::ProtocolError("preview of " + std::to_string(length) + " bytes announced");
            const QImage image = readPreviewPicture(stream, length);
            ClientLog::write("\tPreview received: " + QString::number(length) + " bytes at " +
                             QString::number(resolution) + " dpi");
            // A picture Qt could not read, or a resolution of zero or less, counts as a failed
            // scan.
            if (image.isNull() || resolution <= 0) {
                host_.status(SessionStatus::ScanFailed, true);
            } else {
                shown_(image, resolution);
                shown = true;
                host_.status(SessionStatus::Ready, false);
            }
        }
        // Sent after a failed open as well as after a preview.
        lq::wire::writeInteger(stream, lq::protocol::kEndOfSession);
        stream.flush();
    } catch (const lq::ProtocolError& e) {
        if (!host_.stopRequested()) {
            ClientLog::write("\t" + QString::fromLocal8Bit(e.what()) + " ");
            host_.failure(SessionFailure::fromStream(e, answered));
        }
    }
    // Reached after success and after a caught ProtocolError alike.
    host_.disconnect();
    ClientLog::write("\tDisconnecting");
    return shown;
}

/*
 * Runs one scanner-list session on the worker thread. It connects to the parsed target, checks
 * versions, asks for the list in command mode, hands the names and offers to the callbacks, then
 * sends the end code. Protocol errors become a failure on the host unless a stop was asked for.
 * Any other exception is held until the connection is dropped and the one-second wait has passed,
 * then rethrown to the caller.
 */
#include "ScannerListSession.h"

#include <chrono>
#include <stdexcept>

#include "ClientLog.h"
#include "Protocol.h"
#include "ScannerList.h"
#include "SessionHost.h"
#include "SessionTarget.h"
#include "Wire.h"

ScannerListSession::ScannerListSession(SessionHost& host, QString serverText, QString targetText,
                                       std::function<void(const QStringList&)> listed,
                                       std::function<void(const ServerOffers&)> offered)
    : host_(host),
      serverText_(std::move(serverText)),
      targetText_(std::move(targetText)),
      listed_(std::move(listed)),
      offered_(std::move(offered))
{
}

ServerOffers ScannerListSession::askOffers(lq::ByteStream&)
{
    // Always empty: the stream is not touched, so nothing is sent or awaited after the list.
    return {};
}

void ScannerListSession::run()
{
    bool answered = false;
    std::exception_ptr unexpected;
    try {
        // Drops any connection left from before, so this session starts on a fresh one.
        host_.disconnect();
        SessionTarget target;
        try {
            target = SessionTarget::parse(targetText_);
        } catch (const std::invalid_argument& e) {
            // Whichever handler below takes this, the disconnect and one-second wait at the end
            // still run.
            throw SessionFailure(SessionFailure::Kind::BadPort, e.what());
        }
        ClientLog::write("\tConnecting to server: " + serverText_);
        lq::ByteStream& stream = host_.connect(target.host, target.port);
        host_.CheckVersion(stream);
        // Set only once the server has answered the version exchange, so fromStream can tell a
        // failure to reach the server from one later in the session.
        answered = true;

        ClientLog::write("\tTrying to receive scanner's list...");
        lq::wire::writeLine(stream, lq::protocol::kCommandToken);
        lq::wire::writeInteger(stream, lq::protocol::C_ScannersList);
        const lq::ScannerList list = lq::ScannerList::read(stream);
        // A count below two is reported as no scanners, and no names are passed on.
        if (list.count < 2) {
            ClientLog::write("\tThis server doesn't have any TWAIN devices or TWAIN operation error on server");
            host_.status(SessionStatus::NoScanners, true);
        } else {
            QStringList names;
            // Names arrive as Latin-1 bytes.
            for (const std::string& name : list.names) names.append(QString::fromLatin1(name));
            for (const QString& name : names) ClientLog::write("\t\t" + name);
            listed_(names);
            host_.status(SessionStatus::Ready, false);
            ClientLog::write("\tScanners list received");
        }
        const ServerOffers offers = askOffers(stream);
        // The offers callback is optional; the end code is sent whether or not one is set.
        if (offered_) offered_(offers);
        lq::wire::writeInteger(stream, lq::protocol::kEndOfSession);
        stream.flush();
    } catch (const lq::ProtocolError& e) {
        // A stream error that follows the window's own stop request is neither logged nor
        // reported.
        if (!host_.stopRequested()) {
            QString line = QString::fromLocal8Bit(e.what());
            // Keeps the log entry on a single line.
            line.replace("\r\n", "  ");
            // No stack text exists here; the line keeps its separating space.
            ClientLog::write("\t" + line + " ");
            host_.failure(SessionFailure::fromStream(e, answered));
        }
    } catch (...) {
        unexpected = std::current_exception();
    }
    host_.disconnect();
    ClientLog::write("\tDisconnecting");
    host_.wait(std::chrono::seconds(1));
    // Rethrown only after the disconnect and the wait, so the session leaves no connection open
    // behind it.
    if (unexpected) std::rethrow_exception(unexpected);
}

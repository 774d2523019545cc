/*
 * Runs the scanner-list exchange and the question of what the server offers. run connects to the
 * parsed target and passes the version check. It then sends the command token and the list code
 * and hands the names to listed_. Only after reading the list's end as a whole reply does it ask
 * for the offers, sending the end code unless the server closed. runOffersOnly skips the list and
 * the version verdict. Both disconnect at the end, and run waits a second afterwards even when an
 * exception is on its way.
 */
#include "client/sessions/ScannerListSession.h"

#include <chrono>
#include <stdexcept>

#include "client/files/ClientLog.h"
#include "client/sessions/ProgramVersion.h"
#include "client/sessions/SessionHost.h"
#include "client/sessions/SessionTarget.h"
#include "common/JobOffers.h"
#include "common/Protocol.h"
#include "common/ScannerList.h"
#include "common/VersionExchange.h"
#include "common/Wire.h"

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

// Trace: count 1 reads one more line, then the terminator; count 0 or 5 reads only the next line,
// which must equal kListTerminator.
bool ScannerListSession::readListEnd(lq::ByteStream& stream, std::int32_t count)
{
    // Below two the client read no line; the server sent the empty one.
    if (count == 1) lq::wire::readLine(stream);
    return lq::wire::readLine(stream) == lq::protocol::kListTerminator;
}

ServerOffers ScannerListSession::askOffers(lq::ByteStream& stream, bool& closed)
{
    closed = false;
    lq::wire::writeInteger(stream, lq::protocol::C_JobOffers);
    stream.flush();
    lq::JobOffers wire;
    try {
        wire = lq::JobOffers::read(stream);
    } catch (const lq::ProtocolError&) {
        // Today's wire: the code is unknown, and the server has closed.
        closed = true;
        ClientLog::write("\tThe server offers no job extension");
        ServerOffers none;
        // learnt marks these empty offers as a known answer, unlike a default ServerOffers.
        none.learnt = true;
        return none;
    }
    ServerOffers offers;
    offers.learnt = true;
    // A reply of version 0 counts as learnt but offers nothing.
    if (wire.version < 1) return offers;
    offers.regions = wire.Has(lq::JobOffers::kRegions);
    offers.straighten = wire.Has(lq::JobOffers::kStraighten);
    // Languages are kept only when some text output is offered, and text files only when
    // recognition() then holds.
    if (wire.Has(lq::JobOffers::kTextLayer) || wire.Has(lq::JobOffers::kTextFormat))
        for (const std::string& code : wire.languages) offers.languages << QString::fromStdString(code);
    offers.textFormat = wire.Has(lq::JobOffers::kTextFormat) && offers.recognition();
    QStringList said;
    if (offers.regions) said << "regions";
    if (offers.straighten) said << "straightening";
    if (offers.recognition()) said << "text in " + offers.languages.join('+');
    if (offers.textFormat) said << "text files";
    ClientLog::write("\tThe server offers: " + (said.isEmpty() ? QString("nothing") : said.join(", ")));
    return offers;
}

void ScannerListSession::run()
{
    bool answered = false;
    // Any exception other than a ProtocolError is held, so the disconnect and the one-second wait
    // still happen, and is rethrown afterwards.
    std::exception_ptr unexpected;
    try {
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

        ClientLog::write("\tTrying to receive scanner's list...");
        lq::wire::writeLine(stream, lq::protocol::kCommandToken);
        lq::wire::writeInteger(stream, lq::protocol::C_ScannersList);
        const lq::ScannerList list = lq::ScannerList::read(stream);
        // A count under two is treated as no scanners: listed_ is not called, and the status shows
        // in the error colour.
        if (list.count < 2) {
            ClientLog::write("\tThis server doesn't have any TWAIN devices or TWAIN operation error on server");
            host_.status(SessionStatus::NoScanners, true);
        } else {
            QStringList names;
            for (const std::string& name : list.names) names.append(QString::fromLatin1(name));
            for (const QString& name : names) ClientLog::write("\t\t" + name);
            listed_(names);
            host_.status(SessionStatus::Ready, false);
            ClientLog::write("\tScanners list received");
        }
        // Asked only when the list's reply was read whole, so the answer
        // cannot be taken for the rest of the list.
        bool closed = true;
        // If the reply did not end as expected, closed stays true, offered_ gets default offers
        // and no end code is sent.
        const ServerOffers offers = readListEnd(stream, list.count) ? askOffers(stream, closed) : ServerOffers{};
        if (offered_) offered_(offers);
        if (!closed) {
            lq::wire::writeInteger(stream, lq::protocol::kEndOfSession);
            stream.flush();
        }
    } catch (const lq::ProtocolError& e) {
        // Stream errors while a stop is requested are neither logged nor reported.
        if (!host_.stopRequested()) {
            QString line = QString::fromLocal8Bit(e.what());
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
    if (unexpected) std::rethrow_exception(unexpected);
}

void ScannerListSession::runOffersOnly()
{
    ServerOffers offers;
    try {
        host_.disconnect();
        // Here a bad target is not turned into BadPort: its invalid_argument, like any
        // std::exception, is only logged, and the offers stay default.
        const SessionTarget target = SessionTarget::parse(targetText_);
        ClientLog::write("\tConnecting to server: " + serverText_);
        lq::ByteStream& stream = host_.connect(target.host, target.port);
        // The scan's own session shows the verdict.
        const lq::VersionNumbers own = ProgramVersion::numbers();
        lq::VersionExchange::offer(stream, {own.major, own.minor, own.release, own.build});
        ClientLog::write("\tAsking what the server offers...");
        lq::wire::writeLine(stream, lq::protocol::kCommandToken);
        bool closed = true;
        offers = askOffers(stream, closed);
        if (!closed) {
            lq::wire::writeInteger(stream, lq::protocol::kEndOfSession);
            stream.flush();
        }
    } catch (const std::exception& e) {
        // The scan that follows meets the same server and shows its failure.
        ClientLog::write("\tWhat the server offers is unknown: " + QString::fromLocal8Bit(e.what()));
    }
    host_.disconnect();
    ClientLog::write("\tDisconnecting");
    // offered_ is called on every path that reaches here, with default offers after a failure.
    if (offered_) offered_(offers);
}

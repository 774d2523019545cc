/*
 * Carries out one scan request on the session worker. run picks the flow and logs, once per run,
 * what the server does not offer. Each single or feeder job then passes through guarded, which
 * resets the per-job flags; on a stop or a stream error it closes any half-written file, ends the
 * session and reports. Inside a job the order is fixed: folder check, output name, connect and
 * version check, settings, open result, pages or images, then receiveInto writes each file through
 * file_. opened_ marks a live connection for endSession, and answered_ marks a passed version
 * check for the failure that is shown.
 */
#include "client/sessions/ScanJob.h"

#include <sys/stat.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "client/files/ClientLog.h"
#include "client/files/DestinationFolder.h"
#include "client/sessions/ScanJobHost.h"
#include "client/sessions/SessionTarget.h"
#include "common/Protocol.h"
#include "common/Unitverosinfo.h"
#include "common/Wire.h"

namespace {

using std::chrono::microseconds;

// The start of every single job, so that its status shows.
constexpr microseconds kStartWait{5000};
// New names for a file that appeared under the chosen one meanwhile.
constexpr int kCreateAttempts = 1000;

void log(const QString& text)
{
    ClientLog::write(text);
}

// Negative delays count as zero, and the value is widened to 64 bits before multiplying, so 3
// becomes 3000000 microseconds and a large field value cannot overflow an int.
microseconds seconds(int delay)
{
    return microseconds(static_cast<std::int64_t>(std::max(delay, 0)) * 1000000);
}

// Any entry, dangling links included, takes a name.
bool pathTaken(const QString& path)
{
    // lstat examines the entry itself instead of following a link, which is what lets a link to
    // nowhere count as taken.
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

}  // namespace

// Keeps a reference to names, which must outlive the job; the request is held by value.
ScanJob::ScanJob(ScanRequest request, ScanJobHost& host, OutputFileNames& names)
    : request_(std::move(request)), host_(host), names_(names)
{
}

ScanJob::ScanJob(ScanRequest request, ScanJobHost& host) : ScanJob(std::move(request), host, OutputFileNames::process())
{
}

// The not-offered steps are logged before the flow starts, so a timed series reports them once
// rather than per document. A SessionStopped caught here is one thrown outside guarded, between
// documents; SessionFailure, Cancelled and any other exception leave run.
bool ScanJob::run()
{
    logNotOffered();
    try {
        switch (request_.flow()) {
            case ScanRequest::Flow::TimedSeries: {
                // Every document waits the delay first; both fields are read
                // afresh each time.
                bool allReady = true;
                for (int i = 0; i < host_.quantity(); ++i) {
                    host_.wait(seconds(host_.delaySeconds()));
                    // The job runs before the && so a failed document does not skip the rest:
                    // results true, false, true give false for the series.
                    allReady = RunScanJob() && allReady;
                    // Checked after each document so a stop ends the series without waiting out
                    // another delay.
                    if (host_.stopRequested()) return false;
                }
                return allReady;
            }
            case ScanRequest::Flow::Feeder: return RunFeederJob();
            case ScanRequest::Flow::Single: return RunScanJob();
        }
    } catch (const SessionStopped&) {
        log("\tScan job stopped: the window was closed");
    }
    return false;
}

bool ScanJob::RunScanJob()
{
    return guarded([this] { return scanJobSteps(); }, false);
}

bool ScanJob::RunFeederJob()
{
    return guarded([this] { return feederJobSteps(); }, true);
}

template <class Steps>
bool ScanJob::guarded(Steps steps, bool feeder)
{
    // Reset per job, so that in a timed series a failure before this job's version check is not
    // classed by the previous job's answered_.
    opened_ = answered_ = false;
    try {
        return steps();
    } catch (const SessionStopped&) {
        closeFile();
        endSession();
        log("\tScan job stopped: the window was closed");
    } catch (const lq::ProtocolError& e) {
        closeFile();
        endSession();
        // A stream error that arrives once a stop was requested is logged as the stop and not
        // shown as a failure.
        if (host_.stopRequested()) {
            log("\tScan job stopped: the window was closed");
            return false;
        }
        QString message = QString::fromLocal8Bit(e.what());
        // The feeder flow logs the message with its line breaks and a prefix; the single flow
        // folds each CRLF into two spaces.
        if (feeder) {
            log("\tSocket exception: " + message + " ");
        } else {
            message.replace("\r\n", "  ");
            log("\t" + message + " ");
        }
        // answered_ lets fromStream tell a failure before the server passed the version check from
        // one after it.
        host_.failure(SessionFailure::fromStream(e, answered_));
    } catch (...) {
        closeFile();
        endSession();
        throw;
    }
    return false;
}

void ScanJob::logNotOffered() const
{
    // The job goes on without them; a script learns it on its standard error.
    // Offers never learnt (the server could not be asked) are no refusal.
    const QString said = request_.offers.learnt ? QStringLiteral("The server does not offer ")
                                                : QStringLiteral("Not known to be offered: ");
    // One log line and one standard-error line per step not offered.
    for (const QString& step : request_.notOffered()) {
        const QString line = said + step + ": the job runs without it";
        log("\t" + line);
        std::fprintf(stderr, "LanternquillClient: %s\n", line.toLocal8Bit().constData());
    }
}

// An existing folder needs no question. A declined question ends the job with a status in the
// error colour and no failure report. A failed create reports its error code together with the
// folder.
bool ScanJob::CheckDestinationFolder()
{
    if (DestinationFolder::exists(request_.folder)) return true;
    if (!host_.checkDestinationFolder()) {
        host_.status(SessionStatus::FolderDeclined, true);
        return false;
    }
    if (const int error = DestinationFolder::create(request_.folder)) {
        host_.failure(SessionFailure(SessionFailure::Kind::FolderCreate,
                                     "cannot create the folder " + request_.folder.toStdString(), request_.folder,
                                     error));
        return false;
    }
    return true;
}

bool ScanJob::scanJobSteps()
{
    host_.wait(kStartWait);
    host_.status(SessionStatus::Starting, false);
    log("Starting scanning from remote scanner");
    if (!CheckDestinationFolder()) return false;
    // The name is taken before connecting.
    const QString output = path(OutputFileNames::Pattern::ScanJob, 0);

    host_.status(SessionStatus::Connecting, false);
    // Any connection left from earlier is dropped before the new one is opened.
    host_.disconnect();
    lq::ByteStream& stream = openSession(false);
    host_.status(SessionStatus::SendingParameters, false);
    log("\tConnected to:" + request_.target);
    sendSettings(stream);
    host_.status(SessionStatus::StartWithTimer, false);

    bool failed = false;
    if (!opened(stream)) {
        failed = true;
    } else {
        host_.status(SessionStatus::ScanningFrom, false);
        // -1 marks a single-image job, where no page is asked for; page-by-page jobs replace it
        // with the count of page requests sent.
        int pagesAsked = -1;
        if (request_.mode() == lq::protocol::kModePageByPage)
            pagesAsked = request_.timer ? timedPageLoop(stream) : promptPages(stream);
        const std::int32_t size = lq::wire::readInteger(stream);
        if (size < 0) {
            // The server had no image: no file. That is no failure only when
            // no page was asked for.
            log("\tFile received: " + QString::number(size) + " bytes");
            // Cancel at the first prompt gives 0 pages asked and no failure; a single-image job
            // (-1), or one with 2 pages asked, fails.
            if (pagesAsked != 0) {
                host_.status(SessionStatus::ScanFailed, true);
                failed = true;
            }
        } else {
            receiveInto(stream, output, size);
        }
    }
    // The session ends whether or not the job failed; Ready is shown only on success.
    endSession();
    if (!failed) host_.status(SessionStatus::Ready, false);
    return !failed;
}

bool ScanJob::feederJobSteps()
{
    // Unlike the single flow there is no start wait, and the ConnectingTo status is shown inside
    // openSession.
    host_.status(SessionStatus::StartFeeder, false);
    log("Start scanning from automatic document feeder");
    if (!CheckDestinationFolder()) return false;
    host_.disconnect();
    lq::ByteStream& stream = openSession(true);
    host_.status(SessionStatus::ConnectedTo, false);
    log("\tConnected to:" + request_.target);
    host_.status(SessionStatus::SendingParameters, false);
    sendSettings(stream);
    host_.status(SessionStatus::ScanningFrom, false);

    bool failed = false;
    if (!opened(stream)) {
        failed = true;
    } else if (request_.mode() == lq::protocol::kModeFeederFiles) {
        // Each image: its page number, its size and its bytes, then whether
        // another one follows.
        std::int32_t more = lq::wire::readInteger(stream);
        // k numbers the files from 1 and goes into default names. Each name is chosen before its
        // page number and size are read. A size of zero or less stops the loop with the rest of
        // the reply unread, and the session is then ended.
        for (int k = 1; more != 0; ++k) {
            const QString output = path(OutputFileNames::Pattern::FeederFile, k);
            host_.pageNumber(lq::wire::readInteger(stream));
            const std::int32_t size = lq::wire::readInteger(stream);
            if (size <= 0) {
                host_.status(SessionStatus::ScanFailed, true);
                failed = true;
                break;
            }
            receiveInto(stream, output, size);
            more = lq::wire::readInteger(stream);
        }
    } else {
        // Page numbers while the pages come, then the one file.
        for (std::int32_t page = lq::wire::readInteger(stream); page != lq::protocol::kEndOfPages;
             page = lq::wire::readInteger(stream)) {
            host_.pageNumber(page);
        }
        // The page numbers came until kEndOfPages; the size of the one file follows them.
        const QString output = path(OutputFileNames::Pattern::FeederMultipage, 0);
        host_.status(SessionStatus::Scanning, true);
        const std::int32_t size = lq::wire::readInteger(stream);
        // Zero is a failure here, whereas the single flow passes a zero size on to receiveInto and
        // writes an empty file.
        if (size > 0) {
            receiveInto(stream, output, size);
        } else {
            host_.status(SessionStatus::ScanFailed, true);
            log("\tZero file size received");
            failed = true;
        }
    }
    endSession();
    // This flow draws its closing "Ready" in the error colour.
    if (!failed) host_.status(SessionStatus::Ready, true);
    return !failed;
}

// A target that will not parse becomes a BadPort failure before any connection. opened_ is set as
// soon as the connection exists, so any later failure disconnects it; answered_ is set only once
// the version check returned.
lq::ByteStream& ScanJob::openSession(bool feeder)
{
    SessionTarget target;
    try {
        target = SessionTarget::parse(request_.target);
    } catch (const std::invalid_argument& e) {
        throw SessionFailure(SessionFailure::Kind::BadPort, e.what());
    }
    log("\tHost:" + QString::fromStdString(target.host));
    log("\tPort:" + QString::number(target.port));
    if (feeder) host_.status(SessionStatus::ConnectingTo, false);
    lq::ByteStream& stream = host_.connect(target.host, target.port);
    opened_ = true;
    host_.CheckVersion(stream);
    answered_ = true;
    return stream;
}

void ScanJob::sendSettings(lq::ByteStream& stream)
{
    // The request goes out in full before anything is logged; numeric log values come from the
    // wire form, text ones from the request's own texts.
    const lq::JobRequest wire = request_.wire();
    wire.write(stream);
    log("\tSelected scanner: " + request_.scanner);
    log("\tSkipBlank: " + QString::number(wire.skipBlank));
    log("\tResolution: " + request_.resolutionText);
    log("\tCompression: " + request_.qualityText);
    log("\tTiff Compression: " + QString::number(wire.tiffCompression));
    log("\tDuplex: " + QString::number(wire.duplex));
    log("\tColor: " + request_.colorText);
    log("\tMode: " + QString::number(wire.mode));
    log("\tFormat: " + request_.formatText);
    // The extension line is logged only when the request carries one; an extension with no region,
    // straightening or recognition is logged as plain text.
    if (wire.extension) {
        const lq::JobExtensionBlock& e = *wire.extension;
        QStringList steps;
        if (e.HasRegion()) steps << "region " + request_.region.text() + " mm";
        if (e.straighten) steps << "straighten";
        if (e.recognize)
            steps << "text in " + (e.languages.empty() ? QString("the server's languages")
                                                       : QString::fromStdString(e.languages));
        log("\tJob extension: " + (steps.isEmpty() ? QString("plain text") : steps.join(", ")));
    }
}

bool ScanJob::opened(lq::ByteStream& stream)
{
    const std::int32_t result = lq::wire::readInteger(stream);
    if (result == lq::protocol::kOpened) return true;
    // kStepsRefused is read as a refusal only when the job carried an extension, and only then is
    // the server's reason line read. Any other result, including that code without an extension,
    // is a plain open failure.
    if (result == lq::protocol::kStepsRefused && request_.extension()) {
        // The server names what it cannot do, and what it has.
        const QString reason = QString::fromLatin1(lq::wire::readLine(stream));
        log("\tThe server refused the document steps: " + reason);
        std::fprintf(stderr, "LanternquillClient: the server refused the document steps: %s\n",
                     reason.toLocal8Bit().constData());
        host_.failure(SessionFailure(SessionFailure::Kind::StepsRefused, reason.toStdString(), reason));
        return false;
    }
    log("\tError opening remote Data Source");
    host_.status(SessionStatus::OpenFailed, true);
    return false;
}

// The page prompt drives the session: Next asks for one page, Cancel ends the
// document. Leaving it in any way sends "n" while the session is open.
int ScanJob::promptPages(lq::ByteStream& stream)
{
    // Returns the number of "y" answers sent, which scanJobSteps uses to decide whether a missing
    // image is a failure. Only a reply equal to kHavePage counts as a page that came.
    host_.openPrompt(false);
    int asked = 0;
    for (;;) {
        ScanJobHost::PromptCommand command;
        try {
            command = host_.nextPromptCommand();
        } catch (const SessionStopped&) {
            answer(stream, "n");
            throw;
        }
        if (command == ScanJobHost::PromptCommand::Cancel) {
            answer(stream, "n");
            return asked;
        }
        answer(stream, "y");
        ++asked;
        host_.promptAnswered(readReply(stream) == lq::protocol::kHavePage);
    }
}

// The timed variant: Quantity pages, Delay seconds after each page that came
// (not after the last); the prompt only counts.
int ScanJob::timedPageLoop(lq::ByteStream& stream)
{
    // Trace with quantity 3: y, page 1, reply, delay; y, page 2, reply, delay; y, page 3, reply,
    // no delay; then n. A reply other than kHavePage skips its delay. Quantity is read before each
    // request, so editing the field during the run changes the count. Returns the number of
    // requests sent.
    host_.openPrompt(true);
    int i = 0;
    try {
        while (i < host_.quantity()) {
            answer(stream, "y");
            host_.timedPromptPage(i + 1);
            const std::string reply = readReply(stream);
            ++i;
            if (reply == lq::protocol::kHavePage && i != host_.quantity()) host_.wait(seconds(host_.delaySeconds()));
        }
    } catch (const SessionStopped&) {
        answer(stream, "n");
        host_.closeTimedPrompt();
        throw;
    }
    answer(stream, "n");
    host_.closeTimedPrompt();
    return i;
}

void ScanJob::answer(lq::ByteStream& stream, const char* character)
{
    lq::wire::writeCharacters(stream, character);
    // Flushed at once because the client next blocks on reading the reply.
    stream.flush();
}

std::string ScanJob::readReply(lq::ByteStream& stream)
{
    // Blank and whitespace-only lines are skipped; the first line with content, trimmed, is the
    // reply.
    for (;;) {
        const QString line = QString::fromLatin1(lq::wire::readLine(stream)).trimmed();
        if (!line.isEmpty()) return line.toStdString();
    }
}

QString ScanJob::path(OutputFileNames::Pattern pattern, int k)
{
    // A file template takes precedence and ignores pattern and k; it is filled with the current
    // date and time. Either way pathTaken decides which names are free.
    if (!request_.fileTemplate.isEmpty()) {
        return names_.templatePath(request_.fileTemplate, request_.folder, request_.formatCode(), QDate::currentDate(),
                                   QTime::currentTime(), pathTaken);
    }
    return OutputFileNames::defaultPath(pattern, request_.folder, k, request_.formatCode(),
                                        QString::fromStdString(lq::DateTimeText()), pathTaken);
}

void ScanJob::receiveInto(lq::ByteStream& stream, const QString& path, std::int32_t size)
{
    // A file that took the name since it was chosen keeps it.
    QString candidate = path;
    // Any failed create is retried under a fresh name from freePath: 1001 tries in all, then a
    // FileCreate failure carrying EEXIST.
    for (int attempt = 0; !file_.create(candidate, static_cast<std::uint64_t>(size)); ++attempt) {
        if (attempt == kCreateAttempts)
            throw SessionFailure(SessionFailure::Kind::FileCreate, "no free name for " + path.toStdString(), path,
                                 EEXIST);
        candidate = OutputFileNames::freePath(candidate, pathTaken);
    }
    const auto announced = static_cast<std::uint64_t>(size);
    // Progress starts at zero of the announced size, then follows each amount file_ reports as
    // received.
    host_.transferProgress(0, announced);
    file_.receive(stream, [this, announced](std::uint64_t received) { host_.transferProgress(received, announced); });
    // The path is read from file_ before closing, since a retried name differs from the one asked
    // for.
    const QString received = file_.path();
    file_.close();
    log("\tFile received: " + QString::number(size) + " bytes");
    host_.fileReceived(received);
}

void ScanJob::closeFile() noexcept
{
    // noexcept because it runs inside catch handlers; a file not open (none started, or already
    // closed by receiveInto) is left alone. A short transfer keeps its partial bytes on disk and
    // logs how many arrived.
    if (!file_.isOpen()) return;
    if (file_.received() < file_.announced()) {
        log("\tTransfer cut short: " + QString::number(file_.received()) + " of " + QString::number(file_.announced()) +
            " bytes kept in " + file_.path());
    }
    const QString path = file_.path();
    const bool any = file_.received() > 0;
    file_.close();
    // What arrived is shown too, unless the window is going away.
    try {
        // Only a file with at least one byte is shown; an exception from the host here is
        // swallowed so the cleanup goes on.
        if (any) host_.fileReceived(path);
    } catch (...) {
    }
}

void ScanJob::endSession()
{
    // opened_ makes this safe to call twice: guarded may call it after a flow already ended the
    // session, and it is cleared before disconnecting.
    if (!opened_) return;
    opened_ = false;
    host_.disconnect();
    log("\tDisconnecting from server");
}

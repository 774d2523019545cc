/*
 * Turns what sessions report (statuses, failures and version verdicts) into the texts the main
 * window shows. Each text is looked up by translation id at the moment of the call, so it follows
 * whichever language is active then. status joins the names a status mentions with fixed texts,
 * and failure decides between a message box, status-line texts or both. verdictId returns an id
 * rather than a text, so the caller can log the English text and show the translated one.
 */
#include "client/window/SessionTexts.h"

#include <QDir>

#include <cstring>

QString SessionTexts::status(SessionStatus status, const Names& n)
{
    // Ids around a name are concatenated, not filled in: for ScanningFrom the scanner name sits
    // between two texts and the server name comes last.
    switch (status) {
        case SessionStatus::ReceivingList: return qtTrId("main.IDS_12") + n.server + "...";
        case SessionStatus::NoScanners: return qtTrId("main.IDS_16");
        case SessionStatus::Ready: return qtTrId("main.IDS_15");
        case SessionStatus::Starting: return qtTrId("main.IDS_87");
        case SessionStatus::Connecting: return qtTrId("main.IDS_92");
        case SessionStatus::SendingParameters: return qtTrId("main.IDS_93");
        case SessionStatus::StartWithTimer: return qtTrId("main.IDS_95");
        case SessionStatus::ScanningFrom: return qtTrId("main.IDS_97") + n.scanner + qtTrId("main.IDS_98") + n.server;
        case SessionStatus::StartFeeder: return qtTrId("main.IDS_102");
        case SessionStatus::ConnectingTo: return qtTrId("main.IDS_106") + n.target + qtTrId("main.IDS_107");
        case SessionStatus::ConnectedTo: return qtTrId("main.IDS_108") + n.target + qtTrId("main.IDS_109");
        case SessionStatus::Scanning: return qtTrId("main.IDS_20");
        case SessionStatus::OpenFailed: return qtTrId("main.IDS_4");
        case SessionStatus::ScanFailed: return qtTrId("main.IDS_13");
        case SessionStatus::FolderDeclined: return qtTrId("main.IDS_88");
        case SessionStatus::Previewing: return qtTrId("main.IDS_300");
    }
    // Reached only for a value outside the listed statuses, and the window then shows an empty
    // text.
    return {};
}

SessionTexts::Failure SessionTexts::failure(const SessionFailure& failure)
{
    using Kind = SessionFailure::Kind;
    // A file's failure names the file and the system's reason.
    const auto withReason = [&failure](const QString& text) {
        // A zero system error adds nothing; a nonzero one adds a newline and the C library's
        // message for that error number.
        const QString reason =
            failure.systemError() ? QString::fromLocal8Bit(std::strerror(failure.systemError())) : QString();
        // The subject path fills %1 of the id's text with the platform's separators, so a subject
        // of /tmp/scan.pdf shows unchanged on Linux.
        return text.arg(QDir::toNativeSeparators(failure.subject())) + (reason.isEmpty() ? "" : "\n" + reason);
    };
    switch (failure.kind()) {
        case Kind::Busy: return {{}, {qtTrId("main.IDS_17"), qtTrId("main.IDS_18")}};
        case Kind::HostNotFound: return {{}, {qtTrId("main.IDS_17"), qtTrId("main.IDS_2")}};
        case Kind::TimedOut: return {{}, {qtTrId("main.IDS_17"), qtTrId("main.IDS_3")}};
        case Kind::Communication: return {{}, {qtTrId("main.IDS_17")}};
        case Kind::BadPort: return {qtTrId("addserver.IDS_2"), {}};
        // The subject is itself a translation id naming a field, so the field appears in the
        // active language inside the id's text.
        case Kind::BadField: return {qtTrId("main.IDS_202").arg(qtTrId(failure.subject().toLatin1().constData())), {}};
        case Kind::FileCreate: return {withReason(qtTrId("main.IDS_200")), {}};
        case Kind::FileWrite: return {withReason(qtTrId("main.IDS_201")), {}};
        // Box and status carry the same text, and the third member makes the box a warning rather
        // than an error.
        case Kind::FolderCreate: return {qtTrId("main.IDS_14"), {qtTrId("main.IDS_14")}, true};
        // The server's reason is its own English text.
        case Kind::StepsRefused: return {{}, {qtTrId("main.IDS_320").arg(failure.subject())}};
        case Kind::Unexpected: return {qtTrId("main.IDS_203"), {}};
    }
    return {};
}

const char* SessionTexts::verdictId(lq::protocol::VersionVerdict verdict)
{
    switch (verdict) {
        case lq::protocol::VersionVerdict::ClientOlder: return "main.IDS_6";
        case lq::protocol::VersionVerdict::ServerOlder: return "main.IDS_8";
        case lq::protocol::VersionVerdict::NoComparison: return "main.IDS_10";
        default: return nullptr;
    }
}

QString SessionTexts::verdictTitle()
{
    return qtTrId("main.IDS_9");
}

QString SessionTexts::pageNumber(int page)
{
    return qtTrId("main.IDS_19") + QString::number(page);
}

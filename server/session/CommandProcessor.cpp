/*
 * Runs one client session from its opening exchange to its end. RunScanSession sets up the
 * library's trace and the disabled-scanner filter. It installs a ClosingBlock whose destructor
 * closes the connection and releases the scanner, and it logs which wait timed out before
 * rethrowing. RunSession exchanges versions and reads a token line that either hands the session
 * to the standard job or starts the command loop. Dispatch maps each code to its handler, which
 * answers on the same stream; the library and held image are reached through the shared
 * ScanSession.
 */
#include "server/session/CommandProcessor.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/PeerText.h"
#include "common/Protocol.h"
#include "common/ScannerList.h"
#include "common/VersionExchange.h"
#include "common/Wire.h"
#include "server/scanner/ScannerLibrary.h"
#include "server/session/ImageCommands.h"
#include "server/session/ScanParameters.h"
#include "server/session/ScanSession.h"
#include "server/session/StandardJob.h"

namespace lq {

namespace {

protocol::VersionVerdict compare(std::uint32_t client, std::uint32_t server)
{
    // Equal numbers give Same; otherwise the lower side is the older one, e.g. client 5 against
    // server 7 gives ClientOlder.
    if (client == server) return protocol::VersionVerdict::Same;
    return client < server ? protocol::VersionVerdict::ClientOlder : protocol::VersionVerdict::ServerOlder;
}

// The closing block of a session, run however the session ends.
class ClosingBlock {
public:
    explicit ClosingBlock(ScanSession& session) : session_(session) {}
    ~ClosingBlock()
    {
        session_.closeConnection();
        session_.log("Disconnected");
        session_.heldImage.reset();
        session_.library().ReleaseScanner();
        session_.library().SetScannerFilter({});
        session_.log("============ End execution ============");
    }
    ClosingBlock(const ClosingBlock&) = delete;
    ClosingBlock& operator=(const ClosingBlock&) = delete;

private:
    ScanSession& session_;
};

}  // namespace

protocol::VersionVerdict CommandProcessor::VersionVerdict(const VersionBlock& client, const VersionNumbers& server)
{
    // Major 2 compares minor with minor, and major 3 compares the client's minor with the server's
    // release, e.g. client 3.12 against a server release of 12 gives Same; any other major gives
    // NoComparison.
    switch (client.major) {
        case 2: return compare(client.minor, server.minor);
        case 3: return compare(client.minor, server.release);
        default: return protocol::VersionVerdict::NoComparison;
    }
}

protocol::VersionVerdict CommandProcessor::VersionVerdict(const VersionBlock& client)
{
    VersionNumbers own;
    FileVersionNumbers(RunningProgramPath(), own);
    return VersionVerdict(client, own);
}

void CommandProcessor::RunScanSession(ScanSession& session, const StandardHandler& standardJob)
{
    session.log(" ");
    session.log("=========== Start execution ===========");
    // Declared before the trace and filter setup, so the closing steps also run when that setup
    // throws.
    ClosingBlock closing(session);

    session.tempPath = ScanSession::kDefaultTempName;
    ScannerLibrary& lib = session.library();
    lib.SetTraceFile(ToAnsiText(session.dataFolder() + "/Brightfen/Lanternquill Server/SRVscan.log"));
    lib.SetTracing(true);
    lib.SetSessionOptions(1, 0, 1);
    // A disabled scanner is not only left out of the list: no way of opening
    // reaches it (by listed or device name, as the default, by a preview or
    // a standard job).
    if (!session.disabledNames().names().empty()) {
        // An empty listed name always passes; any other is refused and logged when the disabled
        // list holds it.
        lib.SetScannerFilter([&session](const std::string& listedName, const std::string&) {
            if (listedName.empty() || !session.disabledNames().contains(listedName)) return true;
            session.log("Disabled scanner refused: " + listedName);
            return false;
        });
    }

    try {
        RunSession(session, standardJob);
    } catch (const StreamError& e) {
        // Only a timeout is logged here, by what the session was waiting for; every StreamError is
        // rethrown to the caller.
        if (e.kind() == StreamError::Kind::TimedOut) {
            switch (session.waitingFor()) {
                case ScanSession::Wait::Opening:
                    session.log("Opening not completed within its time limit - Disconnecting");
                    break;
                case ScanSession::Wait::Client:
                    session.log("No word from the client within SessionIdleLimit - Disconnecting");
                    break;
                case ScanSession::Wait::PagePrompt:
                    session.log("No answer at the page prompt within PagePromptLimit - Disconnecting");
                    break;
            }
        }
        throw;
    }
}

void CommandProcessor::RunSession(ScanSession& session, const StandardHandler& standardJob)
{
    ByteStream& stream = session.stream();
    session.log("C_CheckVer");
    const VersionBlock client = VersionExchange::receiveOffer(stream);
    session.log("Client Version: " + std::to_string(static_cast<std::int32_t>(client.major)) + "." +
                std::to_string(static_cast<std::int32_t>(client.minor)) + "." +
                std::to_string(static_cast<std::int32_t>(client.release)) + "." +
                std::to_string(static_cast<std::int32_t>(client.build)));
    VersionExchange::answer(stream, VersionVerdict(client));

    const std::string token = wire::readLine(stream);
    // Either job token hands the whole session to standardJob, with the flag true for the extended
    // one; the command loop below is then never entered.
    if (token == protocol::kStandardToken || token == protocol::kExtendedToken) {
        standardJob(session, token == protocol::kExtendedToken);
        return;
    }
    // Reached only on the command path; the standard job path has returned before this call.
    session.openingDone();

    // The first code is dispatched as it is: 999 there is an unknown code.
    if (!Dispatch(session, wire::readInteger(stream))) return;
    for (;;) {
        if (session.peerGone()) session.log("Gracefully disconnected");
        const std::int32_t code = wire::readInteger(stream);
        // The end-of-session code ends the loop only here, after the first code; Dispatch
        // returning false ends it on an unknown code.
        if (code == protocol::kEndOfSession) return;
        if (!Dispatch(session, code)) return;
    }
}

bool CommandProcessor::Dispatch(ScanSession& session, std::int32_t code)
{
    const std::string_view name = protocol::commandName(code);
    // An empty name marks an unknown code, which closes the connection and stops the loop; known
    // codes without a case below are logged and otherwise ignored.
    if (name.empty()) {
        session.log("Unknown command (" + std::to_string(code) + ")!!! - Disconnecting");
        session.closeConnection();
        return false;
    }
    session.log(name);
    ScannerLibrary& lib = session.library();
    ByteStream& stream = session.stream();
    switch (code) {
        case protocol::C_ScannersList: ScannersList(session); break;
        case protocol::C_OpenDefaultSource: OpenDefaultSource(session); break;
        case protocol::C_OpenSelectedSource: OpenSelectedSource(session); break;
        case protocol::C_State: {
            const int state = lib.GetLibraryState();
            session.log("Scanner state: " + std::to_string(state));
            wire::writeInteger(stream, state);
            break;
        }
        case protocol::C_CloseSource: wire::writeInteger(stream, lib.CloseScanner() ? 1 : 0); break;
        case protocol::C_Params: ScanParameters::ApplyScanParameters(session); break;
        case protocol::C_Preview: ImageCommands::PreviewCommand(session); break;
        case protocol::C_Acquire: ImageCommands::AcquireCommand(session); break;
        case protocol::C_SaveDibToTemp: ImageCommands::SaveImageCommand(session); break;
        case protocol::C_SendFile: ImageCommands::SendFileCommand(session); break;
        case protocol::C_JobOffers: JobOffers(session); break;
        default: break;
    }
    return true;
}

void CommandProcessor::ScannersList(ScanSession& session)
{
    ScannerLibrary& lib = session.library();
    ScannerList list;
    if (!lib.BeginScannerEnumeration()) {
        if (lib.HasLibraryError()) session.log("[TWAIN error]: " + lib.LibraryErrorText());
    } else {
        std::string name;
        while (lib.NextScannerName(name)) {
            // The command token is skipped so it never appears as a scanner name; disabled names
            // are logged but left out of the list sent.
            if (name == protocol::kCommandToken) continue;
            if (session.disabledNames().contains(name)) {
                session.log("\t(Disabled) " + name);
            } else {
                session.log("\t" + name);
                list.names.push_back(name);
            }
        }
    }
    // The list is sent even after a failed enumeration, then empty, so the client always gets an
    // answer.
    list.write(session.stream());
}

void CommandProcessor::OpenDefaultSource(ScanSession& session)
{
    ScannerLibrary& lib = session.library();
    const bool open = lib.OpenDefaultScanner();
    wire::writeInteger(session.stream(), open ? protocol::kOpened : protocol::kNotOpened);
    if (!open) {
        // The answer is written before the scanner is released and the connection closed, so the
        // client reads kNotOpened before the stream ends.
        lib.ReleaseScanner();
        session.closeConnection();
    }
}

void CommandProcessor::OpenSelectedSource(ScanSession& session)
{
    ScannerLibrary& lib = session.library();
    const std::string name = wire::readLine(session.stream());
    // PeerText is used for logging only; the library opens the name as received, converted by
    // ToAnsiText.
    const std::string shown = PeerText(name);
    session.log("Opening " + shown);
    const bool open = lib.OpenScanner(ToAnsiText(name));
    wire::writeInteger(session.stream(), open ? protocol::kOpened : protocol::kNotOpened);
    if (open) {
        session.log(shown + " Successfully opened");
    } else {
        session.log("Failed to open " + shown);
        lib.ReleaseScanner();
        session.closeConnection();
    }
}

void CommandProcessor::JobOffers(ScanSession& session)
{
    const lq::JobOffers offers = StandardJob::Offers();
    // Regions and straightening are always named; the language part appears only when the offers
    // carry any languages.
    std::string said = "\tOffers: regions, straightening";
    if (!offers.languages.empty())
        said += ", text layer and text files in " + lq::JobOffers::JoinLanguages(offers.languages);
    session.log(said);
    offers.write(session.stream());
}

}  // namespace lq

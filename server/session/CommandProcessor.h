#pragma once

#include <cstdint>
#include <functional>

#include "common/Protocol.h"
#include "common/Unitverosinfo.h"
#include "common/WireRecords.h"

namespace lq {

class ScanSession;

// One session from the opening to its end: the version verdict, the token
// line, then a standard-mode job or the command loop. Whatever way it ends,
// the closing block logs it and releases the scanner.
class CommandProcessor {
public:
    // Runs a standard-mode job; `extended`: its token line was that of the
    // job extension.
    using StandardHandler = std::function<void(ScanSession&, bool extended)>;

    // Runs the session; a failure that ended it is passed on after the
    // closing block has run.
    static void RunScanSession(ScanSession& session, const StandardHandler& standardJob);

    // The advice sent after the client's version block, against the running
    // program's own version.
    static protocol::VersionVerdict VersionVerdict(const VersionBlock& client);
    static protocol::VersionVerdict VersionVerdict(const VersionBlock& client, const VersionNumbers& server);

private:
    // From the version block to the session's end.
    static void RunSession(ScanSession& session, const StandardHandler& standardJob);
    // Carries out one command; false when the code is unknown (the
    // connection is closed then).
    static bool Dispatch(ScanSession& session, std::int32_t code);
    static void ScannersList(ScanSession& session);
    static void OpenDefaultSource(ScanSession& session);
    static void OpenSelectedSource(ScanSession& session);
    static void JobOffers(ScanSession& session);
};

}  // namespace lq

#pragma once

#include <cstdint>
#include <string>

#include <QString>

#include "client/files/OutputFile.h"
#include "client/files/OutputFileNames.h"
#include "client/settings/ScanRequest.h"
#include "common/ByteStream.h"

class ScanJobHost;

// One scan job, run on the session worker: the flows read top to bottom in
// the order the protocol gives, each opening its own session and writing
// every file into the destination folder as its bytes arrive. The window is
// reached only through the host; the connection only through the stream the
// host hands out, so the replies can come from any stream.
class ScanJob {
public:
    ScanJob(ScanRequest request, ScanJobHost& host, OutputFileNames& names);
    // With the names of this run of the client.
    ScanJob(ScanRequest request, ScanJobHost& host);

    // Runs what the request chooses: a timed series of single jobs, a feeder
    // job or one single job. True when every job it ran ended with "Ready".
    // Failures of the connection end that job and are shown by meaning; a
    // file that cannot be written ends the whole run with SessionFailure.
    bool run();

    // One session, one file: a single image (mode 0) or a multipage file
    // whose pages are asked for one by one (mode 1).
    bool RunScanJob();
    // One session with the document feeder: one file per image (mode 2) or
    // one multipage file (mode 3).
    bool RunFeederJob();

private:
    // The folder must exist or be created after the user's Yes.
    bool CheckDestinationFolder();
    void logNotOffered() const;
    bool scanJobSteps();
    bool feederJobSteps();
    // The failure handling both flows share; `feeder` picks the log form.
    template <class Steps>
    bool guarded(Steps steps, bool feeder);

    lq::ByteStream& openSession(bool feeder);
    void sendSettings(lq::ByteStream& stream);
    // Reads the open result; false, shown and logged, when the server did
    // not open the scanner or refused the job's document steps.
    bool opened(lq::ByteStream& stream);
    int promptPages(lq::ByteStream& stream);
    int timedPageLoop(lq::ByteStream& stream);
    static void answer(lq::ByteStream& stream, const char* character);
    static std::string readReply(lq::ByteStream& stream);
    QString path(OutputFileNames::Pattern pattern, int k);
    void receiveInto(lq::ByteStream& stream, const QString& path, std::int32_t size);
    void closeFile() noexcept;
    void endSession();

    ScanRequest request_;
    ScanJobHost& host_;
    OutputFileNames& names_;
    OutputFile file_;
    bool opened_ = false;
    bool answered_ = false;
};

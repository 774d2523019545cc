// The client's scan jobs against any replies of a server, in every flow (one
// image, page by page, feeder files, feeder multipage, a timed series): the
// job ends, and every file it leaves is in the destination folder under one
// of its own names.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <QDir>
#include <QFileInfo>

#include "client/files/OutputFileNames.h"
#include "client/sessions/ScanJob.h"
#include "client/sessions/SessionFailure.h"
#include "fuzz/ClientRepliesHost.h"
#include "fuzz/FuzzCheck.h"

namespace {

const QString kFolder = LANTERNQUILL_FUZZ_SCRATCH "/scanjob/out";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ::setenv("LANTERNQUILL_COMMON_APPDATA", LANTERNQUILL_FUZZ_SCRATCH "/scanjob", 1);
    QDir().mkpath(kFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    // The first byte chooses the job, the second its prompt answers and
    // timer count; the rest is what the server says in every session.
    const std::uint8_t flow = data[0];
    const std::uint8_t script = data[1];
    ClientRepliesHost host(std::string(reinterpret_cast<const char*>(data) + 2, size - 2));
    host.setQuantity(1 + (script & 3));
    for (int i = 0; i < ((script >> 2) & 7); ++i) host.addCommand(ScanJobHost::PromptCommand::Next);

    static const char* const kFormats[] = {"BMP (Windows Bitmap)", "GIF", "JPG", "PDF", "PNG", "TIFF", "???"};
    ScanRequest request;
    request.target = "127.0.0.1:8900";
    request.scanner = "test:0";
    request.folder = kFolder;
    request.resolution = 100;
    request.formatText = kFormats[(flow >> 4) % 7];
    request.multiple = flow & 1;
    request.oneFile = flow & 2;
    request.adf = flow & 4;
    request.timer = flow & 8;
    OutputFileNames names;
    try {
        ScanJob(request, host, names).run();
    } catch (const SessionFailure&) {
        // A file that cannot be written ends the run; the window shows it.
    }

    QDir folder(kFolder);
    for (const QFileInfo& entry : folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        require(entry.isFile() && !entry.isSymLink() && entry.fileName().startsWith("img"));
        QFile::remove(entry.filePath());
    }
    return 0;
}

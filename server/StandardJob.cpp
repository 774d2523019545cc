#include "StandardJob.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>

#include "BlankMeterStore.h"
#include "FileFolder.h"
#include "JobRequest.h"
#include "Lqservice.h"
#include "PageJob.h"
#include "PeerText.h"
#include "Protocol.h"
#include "ScanSession.h"
#include "ScannerLibrary.h"
#include "ServerSettings.h"
#include "UniqueFd.h"
#include "Unitverosinfo.h"
#include "Wire.h"

namespace lq {

namespace {

// Runs one job; everything it leaves (a multipage file still open, the job
// file) is cleaned up however it ends.
class Job {
public:
    Job(TLanternquill& service, ScanSession& session)
        : service_(service), session_(session), lib_(session.library()), stream_(session.stream())
    {
    }

    ~Job()
    {
        if (multipageOpen_) lib_.EndMultipageFile();
        if (!jobFile_.empty()) session_.files().Remove(jobFile_);
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    void run();

private:
    void log(std::string_view text) const { session_.log(text); }
    // What the device's settings are in the job layer's terms.
    JobSettings deviceSettings() const;
    // Logs how asking for a page went; true when one came.
    bool arrived(const ImageHandle& image) const;
    bool beginMultipage();
    void endMultipage();
    bool saveImage(ImageHandle& image);
    void sendJobFile();
    void modeOne();
    void modeTwo();
    void modeThree();

    TLanternquill& service_;
    ScanSession& session_;
    ScannerLibrary& lib_;
    ByteStream& stream_;
    JobRequest settings_;
    std::unique_ptr<PageJob> pages_;
    std::string jobFile_;
    std::int32_t page_ = 1;
    bool noFinalSend_ = false;
    bool multipageOpen_ = false;
    std::int32_t blankMeter_ = BlankMeterStore::kDefault;
};

JobSettings Job::deviceSettings() const
{
    JobSettings device;
    device.scanner = settings_.scanner;
    // The feeder modes use the feeder; the others take what the scanner
    // opens with.
    if (settings_.mode == protocol::kModeFeederFiles || settings_.mode == protocol::kModeFeederMultipage)
        device.source = settings_.duplex != 0 ? JobSettings::Source::FeederDuplex : JobSettings::Source::Feeder;
    device.pixelType = settings_.pixelType;
    device.resolution = static_cast<double>(settings_.resolution);
    device.paperSize = service_.FForceA4 != 0 ? protocol::kPaperA4 : 0;
    device.jpegQuality = settings_.jpegQuality;
    device.tiffCompression = settings_.tiffCompression;
    // Modes 0 and 2 write each page into a file of its own; JPEG and PNG
    // files are written as the page comes.
    const bool ownFile = settings_.mode == protocol::kModeOneImage || settings_.mode == protocol::kModeFeederFiles;
    if (ownFile && (jobFile_ == "temp.jpg" || jobFile_ == "temp.png"))
        device.pageUse = JobSettings::PageUse::OneImageFile;
    return device;
}

bool Job::arrived(const ImageHandle& image) const
{
    if (image)
        log("Image acquired");
    else
        session_.logImageLimit();
    return static_cast<bool>(image);
}

bool Job::beginMultipage()
{
    if (jobFile_.empty() || lib_.BeginMultipageFile(ToAnsiText(jobFile_)) != 0) return false;
    multipageOpen_ = true;
    return true;
}

void Job::endMultipage()
{
    multipageOpen_ = false;
    lib_.EndMultipageFile();
    log("End multipage file");
}

// False when the page could not be stored (a scan that failed while the page
// was still arriving, a full disk); a job without a valid file name stores
// nothing and announces -1 later, though its log reads as usual.
bool Job::saveImage(ImageHandle& image)
{
    const bool saved = jobFile_.empty() || lib_.SaveImage(*image, ToAnsiText(jobFile_));
    log("Image saved");
    if (!saved) session_.logImageLimit();
    lib_.FreeImage(image);
    return saved;
}

// Integer length (-1 when there is no file), the bytes straight from disk,
// then the file is deleted.
void Job::sendJobFile()
{
    if (jobFile_.empty()) {
        wire::writeInteger(stream_, -1);
    } else {
        const UniqueFd file(session_.files().Open(jobFile_, O_RDONLY));
        wire::sendFileWithLength(stream_, file.get());
        session_.files().Remove(jobFile_);
    }
    stream_.flush();
}

void Job::modeOne()
{
    if (beginMultipage()) {
        log("Start multipage file");
        for (;;) {
            // A person at the scanner answers the page prompt.
            session_.waitFor(ScanSession::Wait::PagePrompt);
            const std::string answer = wire::readCharacters(stream_, 1);
            session_.waitFor(ScanSession::Wait::Client);
            if (answer != "y") break;
            ImageHandle image = pages_->NextPage(session_.use());
            bool added = false;
            if (arrived(image)) {
                added = lib_.AppendPage(*image);
                log("Image saved");
                lib_.FreeImage(image);
            }
            // The client waits for a line: "havepage" only when the page is
            // in the file.
            wire::writeLine(stream_, added ? protocol::kHavePage : protocol::kNoPage);
            stream_.flush();
        }
    }
    endMultipage();
}

void Job::modeTwo()
{
    noFinalSend_ = true;
    pages_->EachPage(session_.use(), [this](ImageHandle& image) {
        const bool got = arrived(image);
        wire::writeInteger(stream_, 1);
        wire::writeInteger(stream_, page_);
        ++page_;
        stream_.flush();
        // A page that gave no file ends the run as an empty feeder does.
        if (!got || !saveImage(image)) return false;
        sendJobFile();
        // A client that left stops the run: no further sheet is pulled
        // through only to be lost.
        return !session_.peerGone();
    });
    wire::writeInteger(stream_, 0);
}

void Job::modeThree()
{
    if (beginMultipage()) {
        log("Start multipage file");
        pages_->EachPage(session_.use(), [this](ImageHandle& image) {
            const bool got = arrived(image);
            wire::writeInteger(stream_, page_);
            ++page_;
            stream_.flush();
            if (!got) return false;
            bool kept = true;
            if (!settings_.skipBlank || lib_.IsBlankPage(*image, blankMeter_ / 100.0) == 0) {
                kept = lib_.AppendPage(*image);
            }
            log("Image saved");
            lib_.FreeImage(image);
            // A page the file could not take (a full disk, the largest file
            // a job can send) ends the run with the pages so far, and a
            // client that left stops it: no further sheet is pulled through
            // only to be lost.
            return kept && !session_.peerGone();
        });
    }
    endMultipage();
    wire::writeInteger(stream_, protocol::kEndOfPages);
}

void Job::run()
{
    service_.FForceA4 = 0;
    ServerSettings settings;
    if (settings.load(ServerSettings::SettingsPath(session_.dataFolder()))) {
        service_.FForceA4 = settings.integer("Server", "ForceA4", 0, 0);
    }

    settings_ = JobRequest::readSettings(stream_);
    session_.openingDone();
    // A name in the private folder, where the scanner library takes it too.
    jobFile_ = StandardJob::JobFileName(settings_.format);
    blankMeter_ = BlankMeterStore().ReadOrCreate();
    pages_ = std::make_unique<PageJob>(deviceSettings());
    pages_->OnAcquiring([this] { log("Acquiring..."); });

    const std::string shown = PeerText(settings_.scanner);
    log("Open " + shown);
    if (!pages_->Open(session_.use())) {
        log("Error opening DataSource");
        wire::writeInteger(stream_, protocol::kOpenFailed);
        return;
    }
    wire::writeInteger(stream_, 1);
    stream_.flush();
    log("Source " + shown + " is open");

    pages_->Configure(session_.use());
    log("Layout was reset");
    log("Region was reset");
    log("Pixel type: " + std::to_string(settings_.pixelType));
    log("Resolution: " + std::to_string(settings_.resolution));

    log("ScanMode: " + std::to_string(settings_.mode));
    switch (settings_.mode) {
        case protocol::kModeOneImage:
            if (ImageHandle image = pages_->NextPage(session_.use()); arrived(image)) saveImage(image);
            break;
        case protocol::kModePageByPage: modeOne(); break;
        case protocol::kModeFeederFiles: modeTwo(); break;
        case protocol::kModeFeederMultipage: modeThree(); break;
        default: break;
    }

    if (!noFinalSend_) {
        log("Starting send file");
        sendJobFile();
        log("File was sent");
    }
}

}  // namespace

std::string StandardJob::JobFileName(std::string_view format)
{
    if (format.size() != 3 || !std::all_of(format.begin(), format.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        })) {
        return {};
    }
    std::string name = "temp.";
    for (char c : format) name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return name;
}

void StandardJob::RunStandardJob(TLanternquill& service, ScanSession& session)
{
    try {
        Job job(service, session);
        job.run();
    } catch (...) {
        session.closeConnection();
        session.log("Closing connection");
        throw;
    }
    session.closeConnection();
    session.log("Closing connection");
}

}  // namespace lq

#include "StandardJob.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "BlankMeterStore.h"
#include "DocumentSettings.h"
#include "FileFolder.h"
#include "JobRequest.h"
#include "Lqservice.h"
#include "OcrLanguages.h"
#include "PageJob.h"
#include "PeerText.h"
#include "Protocol.h"
#include "ScanSession.h"
#include "ScannerLibrary.h"
#include "ServerSettings.h"
#include "TextFile.h"
#include "UniqueFd.h"
#include "Unitverosinfo.h"
#include "Wire.h"

namespace lq {

namespace {

constexpr double kMicrometresPerInch = 25400.0;

// "12.5" for 12500 micrometres.
std::string Millimetres(std::int32_t micrometres)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", micrometres / 1000.0);
    return text;
}

// Runs one job; everything it leaves (a multipage file still open, the job
// file) is cleaned up however it ends.
//
// Pages go from the device to the job's document steps and come back, in
// order, to deliver(), which writes them into the job file and, in mode 2,
// sends each file. Without steps a page comes back at once, before the next
// is asked for, so the job's bytes and log lines are those of a job that
// writes each page as it takes it.
class Job {
public:
    Job(TLanternquill& service, ScanSession& session, bool extended)
        : service_(service), session_(session), lib_(session.library()), stream_(session.stream()), extended_(extended)
    {
    }

    ~Job()
    {
        // Steps still under way stop before the files they would write go.
        if (pages_) pages_->DropPages();
        if (multipageOpen_) lib_.EndMultipageFile();
        if (!jobFile_.empty()) session_.files().Remove(jobFile_);
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    void run();

private:
    void log(std::string_view text) const { session_.log(text); }
    // What the device's settings are in the job layer's terms.
    JobSettings deviceSettings(const DocumentSettings& documents) const;
    // The extension's region and steps; logs what the job asked for.
    void applyExtension(JobSettings& device, const DocumentSettings& documents) const;
    bool textOutput() const { return pages_->Settings().steps.text == DocumentSteps::Text::PlainText; }
    // Logs how asking for a page went; true when one came.
    bool arrived(const ImageHandle& image) const;
    bool beginMultipage();
    void endMultipage();
    // What the steps did to a page, for the log.
    void logSteps(const ProcessedPage& page) const;
    // The page as the job file; false when it could not be stored (a scan
    // that failed while the page was still arriving, a full disk); a job
    // without a valid file name stores nothing and announces -1 later,
    // though its log reads as usual.
    bool saveImage(ProcessedPage& page);
    // The page appended to the multipage file.
    bool appendPage(ProcessedPage& page);
    void sendJobFile();
    void modeZero();
    void modeOne();
    void modeTwo();
    void modeThree();

    TLanternquill& service_;
    ScanSession& session_;
    ScannerLibrary& lib_;
    ByteStream& stream_;
    const bool extended_;
    JobRequest settings_;
    std::unique_ptr<PageJob> pages_;
    std::string jobFile_;
    std::int32_t page_ = 1;
    bool noFinalSend_ = false;
    bool multipageOpen_ = false;
    // The plain text document of modes 1 and 3 with text output.
    TextFile textFile_;
    // A page could not be written or the client left: no further page is
    // written, nor taken from the device.
    bool stopped_ = false;
    // Mode 1: whether the last page delivered went into the file.
    bool lastAdded_ = false;
    std::int32_t blankMeter_ = BlankMeterStore::kDefault;
};

JobSettings Job::deviceSettings(const DocumentSettings& documents) const
{
    JobSettings device;
    device.scanner = settings_.scanner;
    // The feeder modes use the feeder; the others take what the scanner
    // opens with.
    if (settings_.mode == protocol::kModeFeederFiles || settings_.mode == protocol::kModeFeederMultipage)
        device.source = settings_.duplex != 0 ? JobSettings::Source::FeederDuplex : JobSettings::Source::Feeder;
    // The settings block's number, named or not, goes to the device as it came.
    device.pixelType = static_cast<protocol::PixelType>(settings_.pixelType);
    device.resolution = static_cast<double>(settings_.resolution);
    device.paperSize = service_.FForceA4 != 0 ? protocol::kPaperA4 : 0;
    device.jpegQuality = settings_.jpegQuality;
    device.tiffCompression = settings_.tiffCompression;
    if (settings_.extension) applyExtension(device, documents);
    // Modes 0 and 2 write each page into a file of its own; JPEG and PNG
    // files are written as the page comes.
    const bool ownFile = settings_.mode == protocol::kModeOneImage || settings_.mode == protocol::kModeFeederFiles;
    if (ownFile && (jobFile_ == "temp.jpg" || jobFile_ == "temp.png"))
        device.pageUse = JobSettings::PageUse::OneImageFile;
    return device;
}

void Job::applyExtension(JobSettings& device, const DocumentSettings& documents) const
{
    const JobExtensionBlock& e = *settings_.extension;
    std::string asked;
    if (e.HasRegion()) {
        const std::int32_t left = std::max(e.regionLeft, 0);
        const std::int32_t top = std::max(e.regionTop, 0);
        // In 64 bits: the far edge of a region at the end of the range.
        const auto edge = [](std::int32_t start, std::int32_t length) {
            return (static_cast<double>(start) + static_cast<double>(length)) / kMicrometresPerInch;
        };
        device.region = ScanRegion{left / kMicrometresPerInch, top / kMicrometresPerInch, edge(left, e.regionWidth),
                                   edge(top, e.regionHeight)};
        asked += "region " + Millimetres(left) + ", " + Millimetres(top) + ", " + Millimetres(e.regionWidth) + ", " +
                 Millimetres(e.regionHeight) + " mm; ";
    }
    DocumentSteps& steps = device.steps;
    steps.straighten = e.straighten != 0;
    if (steps.straighten) asked += "straighten; ";
    std::string format = settings_.format;
    for (char& c : format) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (format == "TXT")
        steps.text = DocumentSteps::Text::PlainText;
    else if (e.recognize != 0 && format == "PDF")
        steps.text = DocumentSteps::Text::TextLayer;
    if (steps.text != DocumentSteps::Text::None) {
        steps.languages = e.languages.empty() ? documents.ocrLanguages : e.languages;
        asked += std::string("text ") + (steps.text == DocumentSteps::Text::PlainText ? "as a text file" : "layer") +
                 " in " + PeerText(steps.languages) + "; ";
    } else if (e.recognize != 0) {
        asked += "no text: a " + PeerText(settings_.format) + " file has no place for it; ";
    }
    log("Job extension: " + (asked.empty() ? std::string("nothing asked") : asked.substr(0, asked.size() - 2)));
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
    if (jobFile_.empty()) return false;
    if (textOutput()) {
        std::string failure;
        if (!textFile_.Begin(session_.files(), jobFile_, failure)) {
            log("Text file not begun: " + failure);
            return false;
        }
    } else if (!lib_.BeginMultipageFile(ToAnsiText(jobFile_))) {
        return false;
    }
    multipageOpen_ = true;
    return true;
}

void Job::endMultipage()
{
    if (multipageOpen_ && textOutput()) {
        std::string failure;
        textFile_.End(failure);
    } else {
        lib_.EndMultipageFile();
    }
    multipageOpen_ = false;
    log("End multipage file");
}

void Job::logSteps(const ProcessedPage& page) const
{
    const std::string number = "Page " + std::to_string(page.number);
    if (page.straightening.turned) {
        char degrees[32];
        std::snprintf(degrees, sizeof degrees, "%.2f", page.straightening.degrees);
        log(number + " straightened by " + degrees + " degrees");
    }
    if (!page.failure.empty()) log(number + ": " + page.failure);
}

bool Job::saveImage(ProcessedPage& page)
{
    logSteps(page);
    bool saved = true;
    if (!jobFile_.empty() && textOutput()) {
        std::string failure;
        saved = page.recognised && textFile_.Begin(session_.files(), jobFile_, failure) &&
                textFile_.AddPage(page.text, failure) && textFile_.End(failure);
        if (!saved) {
            if (failure.empty()) failure = "no text was recognised";
            log("Text file not written: " + failure);
            session_.files().Remove(jobFile_);
        }
    } else if (!jobFile_.empty()) {
        saved = lib_.SaveImage(*page.image, ToAnsiText(jobFile_), page.recognised ? &page.text : nullptr);
    }
    log("Image saved");
    if (!saved) session_.logImageLimit();
    lib_.FreeImage(page.image);
    return saved;
}

bool Job::appendPage(ProcessedPage& page)
{
    logSteps(page);
    bool added = false;
    if (textOutput()) {
        std::string failure;
        added = page.recognised && textFile_.AddPage(page.text, failure);
        if (!added) log("Text page not added: " + (failure.empty() ? std::string("no text was recognised") : failure));
    } else {
        added = lib_.AppendPage(*page.image, page.recognised ? &page.text : nullptr);
    }
    log("Image saved");
    lib_.FreeImage(page.image);
    return added;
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

void Job::modeZero()
{
    if (ImageHandle image = pages_->NextPage(session_.use()); arrived(image)) pages_->AddPage(std::move(image));
    pages_->LastPageRead(session_.use());
    pages_->FinishPages();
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
                lastAdded_ = false;
                pages_->AddPage(std::move(image));
                // With steps the page is in the document once it is taken:
                // its text is read while the next page is placed.
                added = pages_->HasSteps() || lastAdded_;
            }
            // The client waits for a line: "havepage" only when the page is
            // in the file.
            wire::writeLine(stream_, added ? protocol::kHavePage : protocol::kNoPage);
            stream_.flush();
        }
        pages_->LastPageRead(session_.use());
        pages_->FinishPages();
    }
    endMultipage();
}

void Job::modeTwo()
{
    noFinalSend_ = true;
    pages_->EachPage(session_.use(), [this](ImageHandle& image) {
        if (!arrived(image)) {
            // The pages before come first, then the page that gave none.
            pages_->FinishPages();
            if (!stopped_) {
                wire::writeInteger(stream_, 1);
                wire::writeInteger(stream_, page_);
                ++page_;
                stream_.flush();
            }
            return false;
        }
        pages_->AddPage(std::move(image));
        return !stopped_;
    });
    pages_->FinishPages();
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
            if (settings_.skipBlank && lib_.IsBlankPage(*image, blankMeter_ / 100.0)) {
                log("Image saved");
                lib_.FreeImage(image);
                return !session_.peerGone();
            }
            pages_->AddPage(std::move(image));
            return !stopped_;
        });
        pages_->FinishPages();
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

    settings_ = JobRequest::readSettings(stream_, extended_);
    session_.openingDone();
    // A name in the private folder, where the scanner library takes it too.
    jobFile_ = StandardJob::JobFileName(settings_.format);
    blankMeter_ = BlankMeterStore().ReadOrCreate();
    const DocumentSettings documents = DocumentSettings::Read(settings);
    // Each mode writes its pages its own way.
    pages_ = std::make_unique<PageJob>(deviceSettings(documents), [this](ProcessedPage& page) {
        if (stopped_) return;
        switch (settings_.mode) {
            case protocol::kModeOneImage: saveImage(page); break;
            case protocol::kModePageByPage: lastAdded_ = appendPage(page); break;
            case protocol::kModeFeederFiles:
                wire::writeInteger(stream_, 1);
                wire::writeInteger(stream_, page_);
                ++page_;
                stream_.flush();
                // A page that gave no file ends the run as an empty feeder
                // does; a client that left stops it: no further sheet is
                // pulled through only to be lost.
                if (!saveImage(page)) {
                    stopped_ = true;
                    return;
                }
                sendJobFile();
                stopped_ = session_.peerGone();
                break;
            case protocol::kModeFeederMultipage:
                // A page the file could not take (a full disk, the largest
                // file a job can send) ends the run with the pages so far.
                stopped_ = !appendPage(page) || session_.peerGone();
                break;
            default: break;
        }
    });
    pages_->OnAcquiring([this] { log("Acquiring..."); });

    const std::string shown = PeerText(settings_.scanner);
    if (std::string failure; !pages_->CheckSteps(failure)) {
        log("Document steps refused: " + failure);
        wire::writeInteger(stream_, protocol::kStepsRefused);
        wire::writeLine(stream_, failure);
        stream_.flush();
        return;
    }
    log("Open " + shown);
    if (!pages_->Open(session_.use())) {
        log("Error opening DataSource");
        wire::writeInteger(stream_, protocol::kOpenFailed);
        return;
    }
    wire::writeInteger(stream_, protocol::kOpened);
    stream_.flush();
    log("Source " + shown + " is open");

    pages_->Configure(session_.use());
    log("Layout was reset");
    log("Region was reset");
    log("Pixel type: " + std::to_string(settings_.pixelType));
    log("Resolution: " + std::to_string(settings_.resolution));

    log("ScanMode: " + std::to_string(settings_.mode));
    switch (settings_.mode) {
        case protocol::kModeOneImage: modeZero(); break;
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

JobOffers StandardJob::Offers()
{
    JobOffers offers;
    offers.flags = JobOffers::kRegions | JobOffers::kStraighten;
    offers.languages = OcrLanguages::Installed();
    if (!offers.languages.empty()) offers.flags |= JobOffers::kTextLayer | JobOffers::kTextFormat;
    return offers;
}

void StandardJob::RunStandardJob(TLanternquill& service, ScanSession& session, bool extended)
{
    try {
        Job job(service, session, extended);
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

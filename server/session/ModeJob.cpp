/*
 * Builds and runs a standard-mode job. For picks the mode subclass by its number. The constructor
 * turns the request into device settings through deviceSettings, and it wires PageJob so that each
 * finished page reaches the mode's Deliver. Run refuses steps that cannot run, opens and
 * configures the scanner, calls the mode's Pages, then sends the job file if SendsAtEnd allows.
 * The protected helpers do the shared work of the modes: they write the one document of the
 * multipage modes, save single-page files, send and delete the job file, and number the pages
 * announced to the client.
 */
#include "server/session/ModeJob.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdio>

#include "common/PeerText.h"
#include "common/Protocol.h"
#include "common/UniqueFd.h"
#include "common/Unitverosinfo.h"
#include "common/Wire.h"
#include "server/documents/ProcessedPage.h"
#include "server/imagefiles/FileFolder.h"
#include "server/output/DocumentSink.h"
#include "server/output/PageFileSink.h"
#include "server/output/StepsChoice.h"
#include "server/scanner/ScannerLibrary.h"
#include "server/session/FeederFilesMode.h"
#include "server/session/FeederMultipageMode.h"
#include "server/session/OneImageMode.h"
#include "server/session/PageByPageMode.h"
#include "server/session/ScanSession.h"
#include "server/session/StandardJob.h"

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

}  // namespace

// An unknown mode gets the base ModeJob. Its empty Pages takes no page, yet Run still opens the
// scanner and then sends the job file.
std::unique_ptr<ModeJob> ModeJob::For(ScanSession& session, JobRequest settings, const JobSetup& setup)
{
    switch (settings.mode) {
        case protocol::kModeOneImage: return std::make_unique<OneImageMode>(session, std::move(settings), setup);
        case protocol::kModePageByPage: return std::make_unique<PageByPageMode>(session, std::move(settings), setup);
        case protocol::kModeFeederFiles: return std::make_unique<FeederFilesMode>(session, std::move(settings), setup);
        case protocol::kModeFeederMultipage:
            return std::make_unique<FeederMultipageMode>(session, std::move(settings), setup);
        default: return std::make_unique<ModeJob>(session, std::move(settings), setup);
    }
}

ModeJob::ModeJob(ScanSession& session, JobRequest settings, const JobSetup& setup)
    : session_(session),
      lib_(session.library()),
      stream_(session.stream()),
      settings_(std::move(settings)),
      setup_(setup),
      // A name in the private folder, where the scanner library takes it too.
      jobFile_(StandardJob::JobFileName(settings_.format)),
      pages_(deviceSettings(), [this](ProcessedPage& page) {
          // Pages whose steps finish after a stop are still handed back here, and this check keeps
          // them from being written.
          if (!stopped_) Deliver(page);
      })
{
    pages_.OnAcquiring([this] { log("Acquiring..."); });
}

ModeJob::~ModeJob()
{
    // Pending pages are dropped first, so no step still under way writes into the document or job
    // file as they are removed.
    pages_.DropPages();
    document_.reset();
    if (!jobFile_.empty()) session_.files().Remove(jobFile_);
}

void ModeJob::log(std::string_view text) const
{
    session_.log(text);
}

JobSettings ModeJob::deviceSettings()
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
    // A value of 0 leaves the paper size to the scanner.
    device.paperSize = setup_.forceA4 ? protocol::kPaperA4 : 0;
    device.jpegQuality = settings_.jpegQuality;
    device.tiffCompression = settings_.tiffCompression;
    if (settings_.extension) {
        const JobExtensionBlock& e = *settings_.extension;
        std::string asked;
        if (e.HasRegion()) {
            // Only the start is clamped to 0 and the length is kept, so the region shifts rather
            // than shrinks. For example, left -5000 with width 10000 spans 0 to 10000 micrometres.
            const std::int32_t left = std::max(e.regionLeft, 0);
            const std::int32_t top = std::max(e.regionTop, 0);
            // In 64 bits: the far edge of a region at the end of the range.
            const auto edge = [](std::int32_t start, std::int32_t length) {
                // Two Integers near the top of the range, such as 2147000000 + 1000000, overflow
                // in 32 bits. As doubles they give about 84567 inches.
                return (static_cast<double>(start) + static_cast<double>(length)) / kMicrometresPerInch;
            };
            // Micrometres divided by 25400 give inches, so 12700 becomes 0.5.
            device.region = ScanRegion{left / kMicrometresPerInch, top / kMicrometresPerInch, edge(left, e.regionWidth),
                                       edge(top, e.regionHeight)};
            asked += "region " + Millimetres(left) + ", " + Millimetres(top) + ", " + Millimetres(e.regionWidth) +
                     ", " + Millimetres(e.regionHeight) + " mm; ";
        }
        StepsRequest request;
        request.output = StepsRequest::OutputOf(settings_.format);
        request.straighten = e.straighten != 0;
        request.textLayer = e.recognize != 0;
        request.languages = e.languages;
        const StepsChoice choice = StepsChoice::For(request, setup_.documents);
        device.steps = choice.steps;
        // A refusal is only recorded here. Run checks it before the scanner is opened.
        refusal_ = choice.refusal;
        const DocumentSteps& steps = device.steps;
        if (steps.straighten) asked += "straighten; ";
        if (steps.text != DocumentSteps::Text::None) {
            asked += std::string("text ") +
                     (steps.text == DocumentSteps::Text::PlainText ? "as a text file" : "layer") + " in " +
                     PeerText(steps.languages) + "; ";
        } else if (choice.textIgnored) {
            asked += "no text: a " + PeerText(settings_.format) + " file has no place for it; ";
        }
        // substr removes the "; " left after the last item.
        log("Job extension: " + (asked.empty() ? std::string("nothing asked") : asked.substr(0, asked.size() - 2)));
    }
    // Modes 0 and 2 write each page into a file of its own; JPEG and PNG
    // files are written as the page comes.
    const bool ownFile = settings_.mode == protocol::kModeOneImage || settings_.mode == protocol::kModeFeederFiles;
    // jobFile_ is derived from the format, so only the JPEG and PNG formats match these names.
    // Other formats, and modes 1 and 3, keep the default page use.
    if (ownFile && (jobFile_ == "temp.jpg" || jobFile_ == "temp.png"))
        device.pageUse = JobSettings::PageUse::OneImageFile;
    return device;
}

void ModeJob::Run()
{
    // The client gets kStepsRefused and then the reason as a line. The scanner is never opened,
    // and nothing else is sent.
    if (!refusal_.empty()) {
        log("Document steps refused: " + refusal_);
        wire::writeInteger(stream_, protocol::kStepsRefused);
        wire::writeLine(stream_, refusal_);
        stream_.flush();
        return;
    }
    const std::string shown = PeerText(settings_.scanner);
    log("Open " + shown);
    if (!pages_.Open(session_.use())) {
        log("Error opening DataSource");
        wire::writeInteger(stream_, protocol::kOpenFailed);
        return;
    }
    // The reply is flushed before configuration starts, so the client learns at once that the
    // source opened.
    wire::writeInteger(stream_, protocol::kOpened);
    stream_.flush();
    log("Source " + shown + " is open");

    pages_.Configure(session_.use());
    log("Layout was reset");
    log("Region was reset");
    log("Pixel type: " + std::to_string(settings_.pixelType));
    log("Resolution: " + std::to_string(settings_.resolution));

    log("ScanMode: " + std::to_string(settings_.mode));
    Pages();

    if (SendsAtEnd()) {
        log("Starting send file");
        sendJobFile();
        log("File was sent");
    }
}

bool ModeJob::arrived(const ImageHandle& image) const
{
    if (image)
        log("Image acquired");
    else
        session_.logImageLimit();
    return static_cast<bool>(image);
}

bool ModeJob::beginDocument()
{
    // An empty job file name leaves nothing to write into, so no document is begun and endDocument
    // later takes its library path.
    if (jobFile_.empty()) return false;
    std::string failure;
    document_ = DocumentSink::Open(lib_, session_.files(), ToAnsiText(jobFile_), pages_.Settings().steps, failure);
    if (!document_ && textOutput()) log("Text file not begun: " + failure);
    return document_ != nullptr;
}

void ModeJob::endDocument()
{
    if (document_) {
        std::string failure;
        document_->End(failure);
        document_.reset();
    } else {
        // A document that could not be begun ends as the library's did.
        lib_.EndMultipageFile();
    }
    log("End multipage file");
}

bool ModeJob::addToDocument(ProcessedPage& page)
{
    for (const std::string& line : StepsChoice::PageLines(page, "Page")) log(line);
    std::string failure;
    // document_ is used unchecked, so a caller must first have had beginDocument return true.
    const bool added = document_->Add(page, failure);
    if (!added && textOutput()) log("Text page not added: " + failure);
    log("Image saved");
    return added;
}

bool ModeJob::savePage(ProcessedPage& page)
{
    for (const std::string& line : StepsChoice::PageLines(page, "Page")) log(line);
    std::string failure;
    // Each page gets a new sink on the same job file name. The file-per-page mode sends and
    // deletes that file before the next page is written.
    PageFileSink file(lib_, session_.files(), ToAnsiText(jobFile_), textOutput());
    const bool saved = file.Add(page, failure);
    if (!saved && textOutput()) log("Text file not written: " + failure);
    log("Image saved");
    if (!saved) session_.logImageLimit();
    return saved;
}

void ModeJob::sendJobFile()
{
    if (jobFile_.empty()) {
        // A length of -1 tells the client that no file bytes follow.
        wire::writeInteger(stream_, -1);
    } else {
        const UniqueFd file(session_.files().Open(jobFile_, O_RDONLY));
        wire::sendFileWithLength(stream_, file.get());
        // The file is deleted as soon as it is sent, so the next page under the same name starts
        // from an empty folder entry and the destructor finds nothing left.
        session_.files().Remove(jobFile_);
    }
    stream_.flush();
}

void ModeJob::announcePage()
{
    // Numbers start at 1 and rise by one with each announcement. Each is flushed so the client
    // sees the page at once.
    wire::writeInteger(stream_, page_);
    ++page_;
    stream_.flush();
}

}  // namespace lq

// The document steps from every door, with real content: text pages rendered
// here are scanned by SANE's pnm backend (or, for the feeder, by the fake
// backend) through the real server, and come back through the real client's
// command line, eSCL (sane-airscan too) and the web page. pdftotext, qpdf and
// pdfimages judge what came.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include "server/escl/ScannerUuid.h"
#include "tests/documents/DocumentTestSupport.h"
#include "tests/escl/EsclTestKit.h"
#include "tests/escl/HttpTestClient.h"
#include "tests/server/ServerProcess.h"

namespace lq::test {
namespace {

using lqtest::ServerProcess;

constexpr const char* kPnmName = "Noname PNM file reader (pnm:0)";

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> files;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.') files.push_back(folder + "/" + entry->d_name);
        ::closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The angle of the margin rule on the first page image of a PDF.
double PdfRuleAngle(const std::string& pdf)
{
    const CommandResult extracted = RunCommand("pdfimages -f 1 -l 1 -png " + ShellQuote(pdf) + " " + ShellQuote(pdf));
    EXPECT_EQ(extracted.exitCode, 0) << extracted.output;
    return RuleAngle(pdf + "-000.png");
}

// Fonts pdffonts lists (its two heading lines left out).
int FontCount(const std::string& pdf)
{
    const CommandResult fonts = RunCommand("pdffonts " + ShellQuote(pdf));
    return static_cast<int>(std::count(fonts.output.begin(), fonts.output.end(), '\n')) - 2;
}

bool Logged(const ServerProcess& server, const std::string& part)
{
    const auto log = server.logMessages();
    return std::any_of(log.begin(), log.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

// Waits until a log line holds `part`.
bool WaitLogged(const ServerProcess& server, const std::string& part)
{
    for (int i = 0; i < 1000 && !Logged(server, part); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return Logged(server, part);
}

class DocumentServer : public ::testing::Test {
protected:
    // A server whose pnm:0 scans a text page rendered with `page` options
    // (its words into truth_), with these [Documents] lines.
    void StartWithPage(const std::string& page, std::vector<std::string> documents = {}, bool escl = false)
    {
        ServerProcess::Options options;
        options.saneConfigDir = LQ_SANE_CONFIG_DIR;
        options.privateTmp = true;
        options.escl = escl;
        options.documents = std::move(documents);
        server_ = std::make_unique<ServerProcess>(std::move(options));
        // Before the start: the server reads what the device offers then.
        truth_ = tree_.path() + "/truth.txt";
        RenderPage(server_->root() + "/input.ppm", page, truth_);
        ASSERT_TRUE(server_->start()) << server_->stderrText();
    }

    void Start(ServerProcess::Options options)
    {
        server_ = std::make_unique<ServerProcess>(std::move(options));
        ASSERT_TRUE(server_->start()) << server_->stderrText();
    }

    // The client's command line: a scan into a fresh folder; its exit code.
    int ClientScan(const std::vector<std::string>& options)
    {
        const std::string home = tree_.path() + "/client-" + std::to_string(++scans_);
        out_ = home + "/out";
        std::string command = "mkdir -p " + ShellQuote(out_) + " " + ShellQuote(home + "/runtime") + " && chmod 700 " +
                              ShellQuote(home + "/runtime") + " && env";
        for (const char* name :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR", "TEMP", "LANTERNQUILL_COMMON_APPDATA"})
            command += std::string(" ") + name + "=" + ShellQuote(home);
        command += " XDG_RUNTIME_DIR=" + ShellQuote(home + "/runtime") + " QT_QPA_PLATFORM=offscreen timeout 300 " +
                   ShellQuote(LQ_CLIENT_PATH) + " /srv=127.0.0.1:" + std::to_string(server_->tcpPort()) +
                   " /path=" + ShellQuote(out_) + " /start=1 /close=1";
        for (const std::string& option : options) command += " " + ShellQuote(option);
        // What it says on standard output and error together.
        const CommandResult run = RunCommand(command);
        errors_ = run.output;
        return run.exitCode;
    }

    // The one file the last scan left.
    std::string Received()
    {
        const std::vector<std::string> files = FilesIn(out_);
        EXPECT_EQ(files.size(), 1u) << errors_;
        return files.empty() ? std::string() : files.front();
    }

    lqtest::TempTree tree_;
    std::unique_ptr<ServerProcess> server_;
    std::string truth_;
    std::string out_;
    std::string errors_;
    int scans_ = 0;
};

// A page fed straight and one fed 3 degrees askew, straightened and
// recognised into a searchable PDF from the client's command line.
TEST_F(DocumentServer, SearchablePdfsOfAStraightAndAnAskewPage)
{
    for (const double angle : {0.0, 3.0}) {
        SCOPED_TRACE(angle);
        StartWithPage("--dpi 150 --size 105x148 --lines 10 --rule --angle " + std::to_string(angle));
        ASSERT_EQ(ClientScan({"/scanner=pnm:0", "/ext=pdf", "/resolution=150", "/mode=2", "/ocr=eng", "/deskew=1"}), 0)
            << errors_;
        const std::string pdf = Received();
        EXPECT_TRUE(CleanPdf(pdf));
        EXPECT_EQ(FontCount(pdf), 1);
        const WordCount words = WordsFound(truth_, PdfToText(pdf));
        EXPECT_GE(words.Share(), 0.95) << words.found << "/" << words.total << " missing: " << words.missing;
        EXPECT_LE(std::abs(PdfRuleAngle(pdf)), 0.3);
        // A straight page may be found a tenth of a degree off, and turned.
        if (angle != 0.0) {
            EXPECT_TRUE(Logged(*server_, "Page 1 straightened by"));
        }
        EXPECT_TRUE(Logged(*server_, "Job extension: straighten; text layer in eng"));
    }
}

TEST_F(DocumentServer, PlainTextAndNoTextLayerWhenNoneIsAsked)
{
    StartWithPage("--dpi 150 --size 105x74 --lines 6");
    ASSERT_EQ(ClientScan({"/scanner=pnm:0", "/ext=txt", "/resolution=150"}), 0) << errors_;
    const std::string text = Received();
    EXPECT_EQ(text.substr(text.size() - 4), ".txt");
    const WordCount words = WordsFound(truth_, text);
    EXPECT_GE(words.Share(), 0.95) << words.found << "/" << words.total << " missing: " << words.missing;

    // Nothing asked: today's job, a PDF with the picture alone.
    ASSERT_EQ(ClientScan({"/scanner=pnm:0", "/ext=pdf", "/resolution=150"}), 0) << errors_;
    const std::string pdf = Received();
    EXPECT_TRUE(CleanPdf(pdf));
    EXPECT_EQ(FontCount(pdf), 0);
    EXPECT_EQ(ReadFile(PdfToText(pdf)).find_first_not_of(" \n\f"), std::string::npos);
    const auto last = server_->lastSessionLog();
    EXPECT_TRUE(std::none_of(last.begin(), last.end(),
                             [](const std::string& line) { return line.rfind("Job extension", 0) == 0; }));
}

// Languages that are not installed: a clear error that names those that are,
// to the client, in the log and on the web page.
TEST_F(DocumentServer, ALanguageThatIsNotInstalledIsNamedWithThoseThatAre)
{
    StartWithPage("--dpi 100 --size 105x74 --lines 2", {"OcrLanguages=xx"}, true);
    EXPECT_TRUE(Logged(*server_, "[Documents] OcrLanguages: Text recognition has no language xx (installed: "));
    // A text file in the server's own languages.
    EXPECT_EQ(ClientScan({"/scanner=pnm:0", "/ext=txt", "/resolution=100"}), 1);
    EXPECT_NE(errors_.find("refused the document steps: Text recognition has no language xx (installed: "),
              std::string::npos)
        << errors_;
    EXPECT_TRUE(FilesIn(out_).empty());
    EXPECT_TRUE(Logged(*server_, "Document steps refused: Text recognition has no language xx"));

    lqtest::HttpTestClient http("127.0.0.1", server_->esclPort());
    const std::string path = "/eSCL-" + ScannerUuid::Make(ScannerUuid::MachineIdentity(), kPnmName).substr(0, 8);
    const auto page = http.Post("/scan",
                                "scanner=" + path.substr(1) +
                                    "&source=Platen&format=txt&color=Grayscale8"
                                    "&resolution=100",
                                "application/x-www-form-urlencoded");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 409);
    EXPECT_NE(page->body.find("Text recognition has no language xx (installed: "), std::string::npos) << page->body;
}

// Ten text pages from the feeder into one searchable PDF: every page's words.
TEST_F(DocumentServer, TenFeederPagesIntoOneSearchablePdf)
{
    constexpr int kPages = 10;
    const std::string sane = tree_.sub("sane");
    ServerProcess::Options options = ServerProcess::withFakeScanners(
        sane, {"docs;Lanternquill;Text Feeder;" + std::to_string(kPages) + ";file:" + sane + "/page-%d.pgm"});
    std::vector<std::string> truths;
    for (int page = 1; page <= kPages; ++page) {
        truths.push_back(tree_.path() + "/truth-" + std::to_string(page) + ".txt");
        RenderPage(sane + "/page-" + std::to_string(page) + ".pgm",
                   "--dpi 150 --size 105x74 --lines 4 --seed " + std::to_string(page), truths.back());
    }
    Start(std::move(options));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(ClientScan(
                  {"/scanner=lqfake:docs", "/adf", "/onefile=1", "/ext=pdf", "/resolution=150", "/mode=2", "/ocr=eng"}),
              0)
        << errors_;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string pdf = Received();
    EXPECT_TRUE(CleanPdf(pdf));
    const CommandResult info = RunCommand("pdfinfo " + ShellQuote(pdf));
    const std::size_t pages = info.output.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info.output;
    EXPECT_EQ(std::atoi(info.output.c_str() + pages + 6), kPages) << info.output;
    for (int page = 1; page <= kPages; ++page) {
        const WordCount words = WordsFound(truths[page - 1], PdfToText(pdf, page));
        EXPECT_GE(words.Share(), 0.95) << "page " << page << ": " << words.found << "/" << words.total
                                       << " missing: " << words.missing;
    }
    RecordProperty("FeederSeconds", std::to_string(seconds));
}

// eSCL with SearchablePdf=1 and Straighten=1: a PDF any client takes, with
// the page's text, and pages sane-airscan scans straight.
TEST_F(DocumentServer, EsclServesSearchablePdfsAndStraightPages)
{
    StartWithPage("--dpi 150 --size 105x148 --lines 10 --rule --angle 3", {"SearchablePdf=1", "Straighten=1"}, true);
    lqtest::HttpTestClient http("127.0.0.1", server_->esclPort());
    const std::string path = "/eSCL-" + ScannerUuid::Make(ScannerUuid::MachineIdentity(), kPnmName).substr(0, 8);
    const auto created =
        http.Post(path + "/ScanJobs",
                  "<scan:ScanSettings xmlns:scan=\"http://schemas.hp.com/imaging/escl/2011/05/03\" "
                  "xmlns:pwg=\"http://www.pwg.org/schemas/2010/12/sm\"><pwg:InputSource>Platen</pwg:InputSource>"
                  "<scan:ColorMode>Grayscale8</scan:ColorMode><scan:XResolution>150</scan:XResolution>"
                  "<scan:YResolution>150</scan:YResolution>"
                  "<scan:DocumentFormatExt>application/pdf</scan:DocumentFormatExt></scan:ScanSettings>",
                  "text/xml");
    ASSERT_TRUE(created);
    ASSERT_EQ(created->status, 201) << created->body;
    const std::string location = created->Header("Location");
    const auto page = http.Get(location.substr(location.find("/eSCL")) + "/NextDocument");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 200);
    EXPECT_EQ(page->Header("Content-Type"), "application/pdf");
    const std::string pdf = tree_.path() + "/escl.pdf";
    WriteBytes(pdf, page->body);
    EXPECT_TRUE(CleanPdf(pdf));
    const WordCount words = WordsFound(truth_, PdfToText(pdf));
    EXPECT_GE(words.Share(), 0.95) << words.found << "/" << words.total << " missing: " << words.missing;
    EXPECT_LE(std::abs(PdfRuleAngle(pdf)), 0.3);
    ASSERT_TRUE(WaitLogged(*server_, "completed: 1 page"));

    // sane-airscan takes a PNG: straightened, no text to carry.
    const std::string client = lqtest::airscanClientConfig(tree_.sub("airscan"), server_->esclUrl() + path);
    const std::string png = tree_.path() + "/airscan.png";
    const lqtest::ProgramRun run = lqtest::scanimage(
        client, {"-d", "airscan:e0:Lq", "--mode", "Gray", "--resolution", "150", "--format=png", "-o", png});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_LE(std::abs(RuleAngle(png)), 0.3) << ImageFacts(png);
}

// The web page's choices: the text format, and a straightened searchable PDF.
TEST_F(DocumentServer, WebPageStraightensAndGivesTextAndSearchablePdfs)
{
    StartWithPage("--dpi 150 --size 105x148 --lines 8 --rule --angle 3", {"SearchablePdf=0"}, true);
    lqtest::HttpTestClient http("127.0.0.1", server_->esclPort());
    const auto home = http.Get("/");
    ASSERT_TRUE(home);
    for (const char* control : {"name=\"straighten\"", "name=\"searchable\"", "value=\"txt\""})
        EXPECT_NE(home->body.find(control), std::string::npos) << control;
    // SearchablePdf=0: the box starts unticked.
    EXPECT_EQ(home->body.find("name=\"searchable\" value=\"1\" checked"), std::string::npos);

    const std::string scanner = "eSCL-" + ScannerUuid::Make(ScannerUuid::MachineIdentity(), kPnmName).substr(0, 8);
    const std::string form = "scanner=" + scanner + "&source=Platen&color=Grayscale8&resolution=150";
    const auto text = http.Post("/scan", form + "&format=txt", "application/x-www-form-urlencoded");
    ASSERT_TRUE(text);
    ASSERT_EQ(text->status, 200) << text->body;
    EXPECT_EQ(text->Header("Content-Type"), "text/plain; charset=utf-8");
    WriteBytes(tree_.path() + "/web.txt", text->body);
    const WordCount textWords = WordsFound(truth_, tree_.path() + "/web.txt");
    EXPECT_GE(textWords.Share(), 0.95) << textWords.found << "/" << textWords.total << " " << textWords.missing;

    ASSERT_TRUE(WaitLogged(*server_, "completed: 1 page"));
    const auto pdf =
        http.Post("/scan", form + "&format=pdf&searchable=1&straighten=1", "application/x-www-form-urlencoded");
    ASSERT_TRUE(pdf);
    ASSERT_EQ(pdf->status, 200) << pdf->body;
    const std::string file = tree_.path() + "/web.pdf";
    WriteBytes(file, pdf->body);
    EXPECT_TRUE(CleanPdf(file));
    const WordCount words = WordsFound(truth_, PdfToText(file));
    EXPECT_GE(words.Share(), 0.95) << words.found << "/" << words.total << " missing: " << words.missing;
    EXPECT_LE(std::abs(PdfRuleAngle(file)), 0.3);
}

}  // namespace
}  // namespace lq::test

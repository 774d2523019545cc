// The scan job against scripted server replies on an in-memory stream: what
// it sends, what it shows, which files it leaves. The real server runs in
// ScanJobTest.cpp; here are the replies a server may give only rarely.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>

#include "client/files/ClientLog.h"
#include "client/sessions/ScanJob.h"
#include "client/sessions/ScanJobHost.h"
#include "common/MemoryStream.h"
#include "common/Protocol.h"
#include "common/Wire.h"
#include "common/WireRecords.h"

namespace {

// Encodes v exactly as the wire does by writing it into an empty MemoryStream and taking what was
// written. Replies are therefore built with the same encoding the job reads.
std::string integer(std::int32_t v)
{
    lq::MemoryStream out;
    lq::wire::writeInteger(out, v);
    return out.written();
}

// Page prompt replies travel as text lines ended by CRLF.
std::string line(const std::string& text)
{
    return text + "\r\n";
}

// Answers the job as a window would, recording what it is told.
class ScriptedHost : public ScanJobHost {
public:
    // One reply per session the job opens.
    std::deque<std::string> replies;
    // One stream per connect. unique_ptr keeps each stream at a fixed address, so the reference
    // handed to the job stays valid as the vector grows.
    std::vector<std::unique_ptr<lq::MemoryStream>> sessions;
    // Prompt commands are taken from the front; once the queue is empty, nextPromptCommand answers
    // Cancel.
    std::deque<PromptCommand> commands;
    // Every call the job makes on the host is appended here in order, as text the tests compare
    // against.
    QStringList events;
    // quantity() and delaySeconds() return these values on each call. A test can change them
    // between calls to see whether the job reads them afresh.
    int quantityValue = 0;
    int delayValue = 0;
    // Runs inside every wait(), whatever its length, so a test can change the host mid-series.
    std::function<void()> onWait;

    lq::ByteStream& connect(const std::string&, std::uint16_t) override
    {
        // Each session reads the next scripted reply. When the replies run out, the session gets
        // an empty stream, which the job meets as a server that closed at once.
        sessions.push_back(std::make_unique<lq::MemoryStream>(replies.empty() ? "" : replies.front()));
        if (!replies.empty()) replies.pop_front();
        return *sessions.back();
    }
    void disconnect() override {}
    void wait(std::chrono::microseconds time) override
    {
        // Only waits of one second or more are recorded, in whole seconds. For example, 2000000 µs
        // becomes "wait 2", and anything under a second leaves no event.
        if (time >= std::chrono::seconds(1)) events << QString("wait %1").arg(time.count() / 1000000);
        if (onWait) onWait();
    }
    bool stopRequested() const override { return false; }
    void status(SessionStatus s, bool error) override
    {
        // The enum's integer value, plus " error" when drawn as an error. The status() helper
        // below builds the same text for comparisons.
        events << QString("status %1%2").arg(static_cast<int>(s)).arg(error ? " error" : "");
    }
    void failure(const SessionFailure& f) override { events << QString("failure %1").arg(static_cast<int>(f.kind())); }
    void versionVerdict(lq::protocol::VersionVerdict) override {}
    void pageNumber(std::int32_t page) override { events << QString("page %1").arg(page); }
    bool checkDestinationFolder() override { return true; }
    int quantity() override { return quantityValue; }
    int delaySeconds() override { return delayValue; }
    void openPrompt(bool timed) override { events << (timed ? "timed prompt" : "prompt"); }
    PromptCommand nextPromptCommand() override
    {
        // An exhausted queue answers Cancel, so a prompt loop always ends.
        const PromptCommand c = commands.empty() ? PromptCommand::Cancel : commands.front();
        if (!commands.empty()) commands.pop_front();
        return c;
    }
    void promptAnswered(bool havePage) override { events << (havePage ? "havepage" : "nopage"); }
    void timedPromptPage(int count) override { events << QString("timed page %1").arg(count); }
    void closeTimedPrompt() override { events << "timed prompt closed"; }

    // What the client sent in session i after its version block and the
    // settings block of `request`.
    std::string answers(const ScanRequest& request, std::size_t i = 0) const
    {
        lq::MemoryStream block;
        request.wire().write(block);
        // The client's opening is 4 bytes, then the version block, then the request's settings
        // block as request.wire() writes it.
        const std::size_t opening = 4 + lq::VersionBlock::kSize + block.written().size();
        const std::string& all = sessions.at(i)->written();
        // The settings block is checked in place before the rest is returned, for example the
        // "y"/"n" page answers.
        EXPECT_EQ(all.substr(4 + lq::VersionBlock::kSize, block.written().size()), block.written());
        // std::min keeps substr in range when the client wrote less than the whole opening; the
        // result is then empty.
        return all.substr(std::min(opening, all.size()));
    }
};

// Matches the text ScriptedHost::status records, so expected event lists can be written from enum
// values.
QString status(SessionStatus s, bool error = false)
{
    return QString("status %1%2").arg(static_cast<int>(s)).arg(error ? " error" : "");
}

class ScanJobReplies : public ::testing::Test {
protected:
    // The client log's folder must exist before run() measures and reads the log.
    void SetUp() override { ClientLog::ensureDataFolder(); }

    // A fresh temporary folder per test is where every request sends its files.
    QTemporaryDir folder;
    ScriptedHost host;
    OutputFileNames names;

    // Target and scanner are fixed; the host's connect ignores them, so only the four flow flags
    // vary between tests.
    ScanRequest request(bool multiple, bool oneFile, bool adf, bool timer)
    {
        ScanRequest r;
        r.target = "127.0.0.1:1";
        r.scanner = "test:0";
        r.folder = folder.path();
        r.resolution = 75;
        r.formatText = "TIFF (Tag Image File Format)";
        r.multiple = multiple;
        r.oneFile = oneFile;
        r.adf = adf;
        r.timer = timer;
        return r;
    }
    // Runs the job; logged holds the lines of the client log it wrote.
    bool run(const ScanRequest& r)
    {
        // The log's size before the job marks where this job's lines begin. Reading from that
        // offset afterwards gives only those lines; a missing log has size 0 and is read whole.
        QFile log(ClientLog::dataFolder() + "/LanternquillClient.log");
        const qint64 before = log.size();
        const bool ready = ScanJob(r, host, names).run();
        logged.clear();
        if (log.open(QIODevice::ReadOnly) && log.seek(before)) logged = QString::fromUtf8(log.readAll());
        return ready;
    }
    QString logged;
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); }
    QByteArray content(const QString& name) const
    {
        QFile f(folder.filePath(name));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Prefix of every reply in which the session opened; refusal cases build their own opening
    // instead.
    const std::string opened = integer(0) + integer(1);  // verdict, open result
};

TEST_F(ScanJobReplies, OneImageIsWrittenAsItCame)
{
    // The length-taking string constructor keeps the embedded NUL, so the reply has a size of 5
    // followed by exactly five bytes.
    host.replies = {opened + integer(5) + std::string("II*\0x", 5)};
    EXPECT_TRUE(run(request(false, false, false, false)));
    ASSERT_EQ(files().size(), 1);
    // A single-document TIFF gets a lowercase ".tif" name; the feeder tests below expect ".TIF".
    EXPECT_TRUE(files()[0].startsWith("img_") && files()[0].endsWith(".tif")) << files()[0].toStdString();
    EXPECT_EQ(content(files()[0]), QByteArray("II*\0x", 5));
    EXPECT_EQ(host.events.back(), status(SessionStatus::Ready));
}

TEST_F(ScanJobReplies, NoImageLeavesNoFile)
{
    struct Case {
        const char* name;
        ScanRequest r;
        std::string reply;
        std::deque<ScanJobHost::PromptCommand> commands;
        bool ready;
        std::string sent;
        const char* logLine;  // the size line the log keeps
    };
    using C = ScanJobHost::PromptCommand;
    // Each case pairs a reply with the prompt commands, whether the job reports success, the
    // answers the client sends after the opening, and the log line to find.
    const Case cases[] = {
        // The server had no image: a failure, and no empty file.
        {"single -1",
         request(false, false, false, false),
         opened + integer(-1),
         {},
         false,
         "",
         "\tFile received: -1 bytes"},
        // The page prompt closed before any page was asked for.
        {"cancel at once",
         request(true, true, false, false),
         opened + integer(-1),
         {C::Cancel},
         true,
         "n",
         "\tFile received: -1 bytes"},
        // A page was asked for and did not come.
        {"nopage then cancel",
         request(true, true, false, false),
         opened + line("nopage") + integer(-1),
         {C::Next, C::Cancel},
         false,
         "yn",
         "\tFile received: -1 bytes"},
        {"feeder zero",
         request(true, false, true, false),
         opened + integer(1) + integer(1) + integer(0),
         {},
         false,
         "",
         nullptr},
        {"feeder multipage zero",
         request(true, true, true, false),
         opened + integer(1) + integer(65535) + integer(0),
         {},
         false,
         "",
         "\tZero file size received"},
        {"feeder empty", request(true, false, true, false), opened + integer(0), {}, true, "", nullptr},
        {"refused",
         request(false, false, false, false),
         integer(0) + integer(-10),
         {},
         false,
         "",
         "\tError opening remote Data Source"},
        {"refused by 0",
         request(true, false, true, false),
         integer(0) + integer(0),
         {},
         false,
         "",
         "\tError opening remote Data Source"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning a new ScriptedHost clears the sessions, events and commands of the previous
        // case.
        host = ScriptedHost();
        host.replies = {c.reply};
        host.commands = c.commands;
        EXPECT_EQ(run(c.r), c.ready);
        EXPECT_TRUE(files().isEmpty()) << files().join(",").toStdString();
        EXPECT_EQ(host.answers(c.r), c.sent);
        // A null logLine means the case checks no size line.
        if (c.logLine) {
            EXPECT_TRUE(logged.contains(QString(c.logLine) + "\r\n")) << logged.toStdString();
        }
        EXPECT_TRUE(logged.endsWith("\tDisconnecting from server\r\n")) << logged.toStdString();
        // Feeder flows draw Ready in the error colour, so the expected Ready carries the error
        // flag exactly when the request uses the feeder.
        const bool feeder = c.r.adf;
        if (c.ready) {
            EXPECT_EQ(host.events.back(), status(SessionStatus::Ready, feeder));
        } else {
            // A failing case must show either a scan failure or an open failure, and never Ready.
            EXPECT_TRUE(host.events.contains(status(SessionStatus::ScanFailed, true)) ||
                        host.events.contains(status(SessionStatus::OpenFailed, true)))
                << host.events.join("|").toStdString();
            EXPECT_FALSE(host.events.contains(status(SessionStatus::Ready, feeder)));
        }
    }
}

TEST_F(ScanJobReplies, StatusTextsInTheOrderOfEachFlow)
{
    using S = SessionStatus;
    struct Case {
        const char* name;
        ScanRequest r;
        std::string reply;
        QStringList shown;
    };
    // Each flow's expected order of status events, including their error flags.
    const Case cases[] = {
        {"single",
         request(false, false, false, false),
         opened + integer(1) + "x",
         {status(S::Starting), status(S::Connecting), status(S::SendingParameters), status(S::StartWithTimer),
          status(S::ScanningFrom), status(S::Ready)}},
        // The feeder flows draw "Scanning..." and their "Ready" in red.
        {"feeder files",
         request(true, false, true, false),
         opened + integer(1) + integer(1) + integer(1) + "x" + integer(0),
         {status(S::StartFeeder), status(S::ConnectingTo), status(S::ConnectedTo), status(S::SendingParameters),
          status(S::ScanningFrom), status(S::Ready, true)}},
        {"feeder multipage",
         request(true, true, true, false),
         opened + integer(1) + integer(65535) + integer(1) + "x",
         {status(S::StartFeeder), status(S::ConnectingTo), status(S::ConnectedTo), status(S::SendingParameters),
          status(S::ScanningFrom), status(S::Scanning, true), status(S::Ready, true)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host = ScriptedHost();
        host.replies = {c.reply};
        EXPECT_TRUE(run(c.r));
        // filter keeps only the status events, dropping pages, prompts and waits.
        EXPECT_EQ(host.events.filter("status "), c.shown);
        // The folder is emptied between cases, so each case writes into an empty folder.
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
    }
}

TEST_F(ScanJobReplies, PagePromptEnablesCancelAfterAPageThatDidNotCome)
{
    using C = ScanJobHost::PromptCommand;
    // Besides havepage and nopage, the replies hold a blank line and a space-padded " nopage ".
    // The expected events show the blank line skipped and the padded line counted as nopage.
    host.replies = {opened + line("havepage") + line("") + line(" nopage ") + line("havepage") + integer(3) + "abc"};
    host.commands = {C::Next, C::Next, C::Next, C::Cancel};
    const ScanRequest r = request(true, true, false, false);
    EXPECT_TRUE(run(r));
    // Three Nexts and a final Cancel give "yyyn".
    EXPECT_EQ(host.answers(r), "yyyn");
    EXPECT_EQ(host.events.filter(QRegularExpression("page|prompt")),
              QStringList({"prompt", "havepage", "nopage", "havepage"}));
    ASSERT_EQ(files().size(), 1);
    EXPECT_EQ(content(files()[0]), "abc");
}

TEST_F(ScanJobReplies, TimedPageLoopWaitsOnlyAfterPagesThatCameAndNotAfterTheLast)
{
    // With quantity 3, the job asks for three pages and then sends "n".
    host.quantityValue = 3;
    host.delayValue = 2;
    host.replies = {opened + line("havepage") + line("nopage") + line("havepage") + integer(2) + "ok"};
    const ScanRequest r = request(true, true, false, true);
    EXPECT_TRUE(run(r));
    EXPECT_EQ(host.answers(r), "yyyn");
    // A wait of 2 follows page 1, which came. None follows page 2, which did not come, and none
    // follows page 3, the last.
    EXPECT_EQ(
        host.events.filter(QRegularExpression("wait|timed")),
        QStringList({"timed prompt", "timed page 1", "wait 2", "timed page 2", "timed page 3", "timed prompt closed"}));

    // No pages at all: "n" at once, and a server without a file is no failure.
    host = ScriptedHost();
    // The server gives -1 without any page; the job still counts as ready.
    host.replies = {opened + integer(-1)};
    EXPECT_TRUE(run(r));
    EXPECT_EQ(host.answers(r), "n");
}

TEST_F(ScanJobReplies, TimedSeriesOpensOneSessionPerDocumentAfterTheDelay)
{
    host.quantityValue = 3;
    host.delayValue = 1;
    // Three sessions, each answering with a one-byte file: "a", "b" and "c".
    for (int i = 0; i < 3; ++i) host.replies.push_back(opened + integer(1) + std::string(1, 'a' + i));
    EXPECT_TRUE(run(request(true, false, false, true)));
    EXPECT_EQ(host.sessions.size(), 3u);
    // Three waits: one before each of the three documents.
    EXPECT_EQ(host.events.filter("wait").size(), 3);
    // Three documents named within one second: none overwrites another.
    ASSERT_EQ(files().size(), 3);
    QByteArray all;
    for (const QString& f : files()) all += content(f);
    // Sorting the bytes makes the check independent of the order of the file names.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, "abc");

    // Both fields are read afresh: changed during the first delay, the
    // series follows them.
    host = ScriptedHost();
    host.quantityValue = 3;
    host.delayValue = 1;
    // After the first wait, quantity drops to 2 and delay rises to 4. Only two sessions open, and
    // the second wait lasts 4 seconds.
    host.onWait = [this] {
        host.quantityValue = 2;
        host.delayValue = 4;
    };
    for (int i = 0; i < 3; ++i) host.replies.push_back(opened + integer(1) + "x");
    EXPECT_TRUE(run(request(true, false, false, true)));
    EXPECT_EQ(host.sessions.size(), 2u);
    EXPECT_EQ(host.events.filter("wait"), QStringList({"wait 1", "wait 4"}));

    host = ScriptedHost();
    // With quantity 0, the series opens no session at all.
    host.quantityValue = 0;
    EXPECT_TRUE(run(request(true, false, false, true)));
    EXPECT_TRUE(host.sessions.empty());
}

TEST_F(ScanJobReplies, FeederPagesAndTheirNumbers)
{
    // A reply holding two pages of two bytes each, "p1" and "p2", closed by a 0.
    host.replies = {opened + integer(1) + integer(1) + integer(2) + "p1" + integer(1) + integer(2) + integer(2) + "p2" +
                    integer(0)};
    EXPECT_TRUE(run(request(true, false, true, false)));
    EXPECT_EQ(files(), QStringList({files()[0], files()[1]}));
    ASSERT_EQ(files().size(), 2);
    // Feeder files carry the page number in their names and an uppercase extension.
    EXPECT_TRUE(files()[0].startsWith("img-1_") && files()[0].endsWith(".TIF"));
    EXPECT_TRUE(files()[1].startsWith("img-2_"));
    EXPECT_EQ(content(files()[0]) + content(files()[1]), "p1p2");
    EXPECT_EQ(host.events.filter("page "), QStringList({"page 1", "page 2"}));
    // The feeder flow's log lines in their order, anchored at the log's end by "$".
    EXPECT_TRUE(QRegularExpression("Start scanning from automatic document feeder\r\n.*\tHost:127\\.0\\.0\\.1\r\n"
                                   ".*\tPort:1\r\n.*\tConnected to:127\\.0\\.0\\.1:1\r\n.*\tMode: 2\r\n"
                                   ".*\tFile received: 2 bytes\r\n.*\tFile received: 2 bytes\r\n"
                                   ".*\tDisconnecting from server\r\n$",
                                   QRegularExpression::DotMatchesEverythingOption)
                    .match(logged)
                    .hasMatch())
        << logged.toStdString();

    host = ScriptedHost();
    QDir(folder.path()).removeRecursively();
    QDir().mkpath(folder.path());
    // Three page numbers come before the one 4-byte file, which holds all pages.
    host.replies = {opened + integer(1) + integer(2) + integer(3) + integer(65535) + integer(4) + "%PDF"};
    EXPECT_TRUE(run(request(true, true, true, false)));
    ASSERT_EQ(files().size(), 1);
    EXPECT_TRUE(files()[0].startsWith("img_") && files()[0].endsWith(".TIF"));
    EXPECT_EQ(host.events.filter("page "), QStringList({"page 1", "page 2", "page 3"}));
    // "Scanning..." in red before the file, "Ready" in red after it.
    EXPECT_TRUE(host.events.contains(status(SessionStatus::Scanning, true)));
    EXPECT_EQ(host.events.back(), status(SessionStatus::Ready, true));
}

TEST_F(ScanJobReplies, ATransferCutShortKeepsWhatArrivedAndSaysSo)
{
    // Ten bytes are announced but only four follow before the stream ends.
    host.replies = {opened + integer(10) + "half"};
    EXPECT_FALSE(run(request(false, false, false, false)));
    ASSERT_EQ(files().size(), 1);
    EXPECT_EQ(content(files()[0]), "half");
    // The kept file's full path is named in the log together with the counts of bytes kept and
    // announced.
    EXPECT_TRUE(logged.contains("\tTransfer cut short: 4 of 10 bytes kept in " + folder.filePath(files()[0]) + "\r\n"))
        << logged.toStdString();
    EXPECT_TRUE(logged.contains("\tstream closed while reading File data \r\n")) << logged.toStdString();

    // The feeder flow logs the same failure in its own form.
    host = ScriptedHost();
    host.replies = {opened + integer(1) + integer(1) + integer(10) + "half"};
    EXPECT_FALSE(run(request(true, false, true, false)));
    // The first part's file is still in the folder, so two files show that the feeder also kept
    // its cut file.
    ASSERT_EQ(files().size(), 2);
    EXPECT_TRUE(logged.contains("\tSocket exception: stream closed while reading File data \r\n"))
        << logged.toStdString();
    EXPECT_TRUE(logged.contains("\tDisconnecting from server\r\n"));
    // The cut transfer ends with a Communication failure as the last event.
    EXPECT_EQ(host.events.back(), QString("failure %1").arg(static_cast<int>(SessionFailure::Kind::Communication)));
}

TEST_F(ScanJobReplies, AServerThatClosesAtOnceIsBusy)
{
    // An empty reply makes the session read nothing, not even the verdict; the job reports this as
    // Busy.
    host.replies = {""};
    EXPECT_FALSE(run(request(false, false, false, false)));
    EXPECT_EQ(host.events.back(), QString("failure %1").arg(static_cast<int>(SessionFailure::Kind::Busy)));
    EXPECT_TRUE(files().isEmpty());
}

}  // namespace

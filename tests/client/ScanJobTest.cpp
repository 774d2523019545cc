// Scan jobs from the window against the real server on SANE's test backend
// (and the fake backend where a page must fail or a feeder be empty): every
// row of the choice table with the files it gives, each opened by a real
// decoder; failures by meaning; names; the window during and after a job.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include "client/files/ThumbnailMaker.h"
#include "client/panels/DocumentsPanel.h"
#include "client/panels/PresetsPanel.h"
#include "client/panels/PreviewPane.h"
#include "client/panels/PreviewPanel.h"
#include "client/panels/ReceivedPanel.h"
#include "client/panels/ReceivedStrip.h"
#include "client/panels/ServerPanel.h"
#include "client/panels/SettingsPanel.h"
#include "client/panels/StatusLine.h"
#include "client/panels/StatusPanel.h"
#include "client/panels/UpDownEdit.h"
#include "client/sessions/SessionWorker.h"
#include "client/settings/ScanRequest.h"
#include "client/window/MainMenu.h"
#include "client/window/Unitmain.h"
#include "client/window/Unitprocess.h"
#include "common/VersionExchange.h"
#include "tests/client/ClientFixture.h"
#include "tests/server/ImageCheck.h"
#include "tests/server/ServerProcess.h"

namespace {

using lqtest::ServerProcess;

// Takes the place of the desktop's viewer and file manager.
class OpenedFiles : public QObject {
    Q_OBJECT

public:
    // Registers this object for file URLs, so QDesktopServices::openUrl calls open() here and
    // starts no program. The destructor removes the handler so later tests are unaffected.
    OpenedFiles() { QDesktopServices::setUrlHandler("file", this, "open"); }
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler("file"); }

    // Each opened local path, in order.
    QStringList paths;

public slots:
    // Must be a slot: setUrlHandler names it as "open" and calls it by name.
    void open(const QUrl& url) { paths << url.toLocalFile(); }
};

// The largest progress the bar showed.
int largestProgress(Tfrm_Main& main, const std::function<void()>& during)
{
    // -1 means the bar never changed while during() ran.
    int largest = -1;
    // The lambda captures largest by reference, so the connection is dropped before the function
    // returns.
    const auto c = QObject::connect(main.statusLine().prg_Transfer, &QProgressBar::valueChanged,
                                    [&](int value) { largest = std::max(largest, value); });
    during();
    QObject::disconnect(c);
    return largest;
}

void key(QWidget* target, int code)
{
    ASSERT_NE(target, nullptr);
    // Space and Return carry their text, since widgets may act on the text. Every other key
    // carries an empty text.
    const QString text = code == Qt::Key_Space ? " " : code == Qt::Key_Return ? "\r" : "";
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

void mouse(QWidget* target, QEvent::Type type, QPoint at)
{
    // Press and move carry the left button in the button state; release carries none, as Qt
    // reports a button already let go.
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

class ScanJobs : public ClientTest {
protected:
    void TearDown() override
    {
        // ClientTest's teardown runs first, while the server is still up, and the server process
        // goes last.
        ClientTest::TearDown();
        server.reset();
    }

    void serve(ServerProcess::Options options = {})
    {
        server = std::make_unique<ServerProcess>(std::move(options));
        // ASSERT stops the test here when the server fails to start, printing its stderr.
        ASSERT_TRUE(server->start()) << server->stderrText();
    }
    void serveFake(const std::vector<std::string>& devices)
    {
        // The fake backend's devices are configured under the sane temp tree.
        serve(ServerProcess::withFakeScanners(sane.path(), devices));
    }
    QString port() const { return QString::number(server->tcpPort()); }

    // The window on the server, its first scanner chosen, 75 dpi gray into
    // the output folder, single documents.
    Tfrm_Main& window()
    {
        storeServers({{"127.0.0.1", port()}});
        start();
        // EXPECT is used because this helper returns a reference and cannot hold a fatal
        // assertion.
        EXPECT_TRUE(waitIdle());
        Tfrm_Main& main = shell->main();
        EXPECT_GT(main.servers().cmb_Scanner->count(), 0) << main.statusText().toStdString();
        main.servers().cmb_Scanner->setCurrentIndex(0);
        main.settings().edt_Folder->setText(out.path());
        main.settings().cmb_Resolution->setCurrentIndex(0);
        // Index 1 is the gray mode; the change handler is called directly after setting it.
        main.settings().cmb_ColorMode->setCurrentIndex(1);
        main.settings().cmb_ColorModeChange();
        return main;
    }

    static void documents(Tfrm_Main& main, bool multiple, bool oneFile, bool adf, bool timer)
    {
        // setChecked does not emit clicked, so each box's click handler is called by hand after
        // it.
        main.documents().cb_Multiple->setChecked(multiple);
        main.documents().cb_MultipleClick();
        (oneFile ? main.documents().rb_OneFile : main.documents().rb_MultiFile)->setChecked(true);
        main.documents().cb_Adf->setChecked(adf);
        main.documents().cb_AdfClick();
        main.settings().cb_UseTimer->setChecked(timer);
        main.settings().cb_UseTimerClick();
    }

    static void format(Tfrm_Main& main, const QString& code)
    {
        // The last item whose text starts with code is chosen; ASSERT checks that one matched
        // before the change handler is called.
        for (int i = 0; i < main.settings().cmb_Format->count(); ++i) {
            if (main.settings().cmb_Format->itemText(i).startsWith(code))
                main.settings().cmb_Format->setCurrentIndex(i);
        }
        ASSERT_TRUE(main.settings().cmb_Format->currentText().startsWith(code));
        main.settings().cmb_FormatChange();
    }

    // Presses Scan and waits until the job has ended.
    bool scan(Tfrm_Main& main)
    {
        main.btn_GoClick();
        // Whole jobs get a longer wait than waitIdle's default.
        return waitIdle(std::chrono::seconds(90));
    }

    QStringList files() const { return QDir(out.path()).entryList(QDir::Files, QDir::Name); }
    // The strip once every thumbnail is made.
    int stripPages(Tfrm_Main& main, int expected)
    {
        // Waits until the thumbnail maker is idle and the strip holds at least the expected count.
        // processEvents then lets queued updates land before counting.
        waitFor([&] { return main.thumbnails().idle() && main.received().lst_Received->count() >= expected; });
        QCoreApplication::processEvents();
        return main.received().lst_Received->count();
    }
    std::string bytes(const QString& name) const { return lqtest::readFile(out.filePath(name).toStdString()); }
    int sessions() const
    {
        // The server logs this banner once per session. Counting it counts sessions, including the
        // listing at start.
        const auto log = server->logMessages();
        return static_cast<int>(std::count(log.begin(), log.end(), "=========== Start execution ==========="));
    }

    // Holds the fake backend's configuration for serveFake.
    lqtest::TempTree sane;
    std::unique_ptr<ServerProcess> server;
    // The output folder that window() puts into the folder field.
    QTemporaryDir out;
};

TEST_F(ScanJobs, SingleDocumentRows)
{
    serve();
    Tfrm_Main& main = window();
    // Multiple off: one document. Multiple with one file per image but
    // neither timer nor feeder: one document as well.
    for (const bool multiple : {false, true}) {
        SCOPED_TRACE(multiple);
        // Emptied each pass, so files() shows only this pass's file.
        QDir(out.path()).removeRecursively();
        QDir().mkpath(out.path());
        documents(main, multiple, false, false, false);
        format(main, multiple ? "PNG" : "JPG");
        ASSERT_TRUE(scan(main));
        EXPECT_EQ(main.statusText(), "Ready");
        EXPECT_FALSE(main.statusIsError());
        ASSERT_EQ(files().size(), 1) << clientLog().toStdString();
        EXPECT_TRUE(QRegularExpression(multiple ? "^img_.*\\.png$" : "^img_.*\\.jpg$").match(files()[0]).hasMatch())
            << files()[0].toStdString();
        const lqtest::ImageFacts facts = lqtest::decodeImage(bytes(files()[0]));
        EXPECT_TRUE(facts.decoded);
        EXPECT_GT(facts.width, 200);
        // The count grows with passes: the second pass expects two "ScanMode: 0" lines in the
        // server log.
        EXPECT_TRUE(server->waitForLog("ScanMode: 0", multiple ? 2 : 1));
    }
    // The log of the job, in its order.
    EXPECT_TRUE(
        QRegularExpression("Starting scanning from remote scanner\r\n.*\tHost:127\\.0\\.0\\.1\r\n.*\tPort:" + port() +
                               "\r\n.*\tConnected to:127\\.0\\.0\\.1:" + port() +
                               "\r\n.*\tSelected scanner: .*\r\n.*\tSkipBlank: 0\r\n.*\tResolution: 75\r\n"
                               ".*\tCompression: 75\r\n.*\tTiff Compression: 1\r\n.*\tDuplex: 0\r\n"
                               ".*\tColor: Gray\r\n.*\tMode: 0\r\n.*\tFormat: PNG \\(Portable Network Graphics\\)"
                               "\r\n.*\tFile received: \\d+ bytes\r\n.*\tDisconnecting from server\r\n",
                           QRegularExpression::DotMatchesEverythingOption)
            .match(clientLog())
            .hasMatch())
        << clientLog().toStdString();
}

TEST_F(ScanJobs, TimedSeriesGivesOneFilePerDocumentAndKeepsTheWindowResponsive)
{
    serve();
    Tfrm_Main& main = window();
    documents(main, true, false, false, true);
    format(main, "BMP");
    // Three documents with a 1 s delay.
    main.settings().edt_Quantity->setText("3");
    main.settings().edt_Delay->setText("1");
    // A 50 ms timer counts event loop turns during the job. 40 ticks are 2 s of a loop that kept
    // running through the delays.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(50);
    ASSERT_TRUE(scan(main));
    EXPECT_GE(ticks, 40) << "the window did not respond during the delays";
    EXPECT_EQ(main.statusText(), "Ready");
    // Three sessions; names of the same second do not overwrite each other.
    EXPECT_EQ(sessions(), 1 + 3);
    ASSERT_EQ(files().size(), 3) << files().join(", ").toStdString();
    for (const QString& f : files()) EXPECT_TRUE(lqtest::decodeImage(bytes(f)).decoded) << f.toStdString();
}

TEST_F(ScanJobs, FeederOneFilePerImage)
{
    serve();
    Tfrm_Main& main = window();
    documents(main, true, false, true, false);
    format(main, "PNG");
    // The bar's largest value must be 1000, which the test takes as a whole file arrived.
    EXPECT_EQ(largestProgress(main, [&] { ASSERT_TRUE(scan(main)); }), 1000) << "no file arrived whole";
    EXPECT_FALSE(main.statusLine().prg_Transfer->isVisible()) << "the progress bar outlived the job";
    EXPECT_EQ(main.statusText(), "Ready");
    EXPECT_TRUE(main.statusIsError()) << "the feeder's Ready is drawn in the error colour";
    // The status line ends on the feeder's last page number, 10.
    EXPECT_EQ(main.statusLine().StatusPanel1->text(), "Page # 10");

    // The strip: a thumbnail per file in the order they came; a double click
    // opens one, the button the folder.
    ASSERT_EQ(stripPages(main, 10), 10);
    EXPECT_TRUE(QFileInfo(main.received().lst_Received->pathAt(3)).fileName().startsWith("img-4_"));
    EXPECT_FALSE(main.received().lst_Received->item(3)->icon().isNull());
    OpenedFiles opened;
    // Emitting itemActivated stands in for a double click on the fourth thumbnail.
    emit main.received().lst_Received->itemActivated(main.received().lst_Received->item(3));
    main.received().btn_OpenFolder->click();
    // The file opened first, then the folder, both through OpenedFiles.
    EXPECT_EQ(opened.paths, QStringList({main.received().lst_Received->pathAt(3), QDir(out.path()).absolutePath()}));
    ASSERT_EQ(files().size(), 10) << files().join(", ").toStdString();
    for (int k = 1; k <= 10; ++k) {
        // For each page number k, exactly one file is named "img-k_".
        const QStringList named = files().filter(QRegularExpression(QString("^img-%1_.*\\.PNG$").arg(k)));
        ASSERT_EQ(named.size(), 1) << k;
        EXPECT_TRUE(lqtest::decodeImage(bytes(named[0])).decoded) << named[0].toStdString();
    }
}

TEST_F(ScanJobs, FeederOneMultipagePdf)
{
    serve();
    Tfrm_Main& main = window();
    documents(main, true, true, true, false);
    format(main, "PDF");
    ASSERT_TRUE(scan(main));
    EXPECT_EQ(main.statusText(), "Ready");
    ASSERT_EQ(files().size(), 1);
    EXPECT_TRUE(QRegularExpression("^img_.*\\.PDF$").match(files()[0]).hasMatch()) << files()[0].toStdString();
    // The one PDF holds all ten feeder pages.
    EXPECT_EQ(lqtest::pdfPages(bytes(files()[0])), 10);
    // Every page of the PDF in the strip, each opening the one file.
    ASSERT_EQ(stripPages(main, 10), 10);
    // Every strip item points at the same PDF file.
    EXPECT_EQ(main.received().lst_Received->pathAt(9), out.filePath(files()[0]));
    EXPECT_FALSE(main.received().lst_Received->item(9)->icon().isNull());
}

TEST_F(ScanJobs, PagePromptNextNextNextCancelGivesAThreePageTiff)
{
    serve();
    Tfrm_Main& main = window();
    Tfrm_Process& prompt = shell->process();
    documents(main, true, true, false, false);
    format(main, "TIF");
    main.btn_GoClick();
    // The page prompt is application modal, with Next focused.
    ASSERT_TRUE(waitFor([&] { return prompt.isVisible(); }));
    EXPECT_EQ(prompt.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(prompt.focusWidget(), prompt.Button1);
    // A click, then Space and Enter as a person at the keyboard would go on:
    // after each page the focus is back on Next.
    for (int page = 1; page <= 3; ++page) {
        ASSERT_TRUE(prompt.Button1->isEnabled());
        if (page == 1)
            prompt.Button1->click();
        else
            key(prompt.focusWidget(), page == 2 ? Qt::Key_Space : Qt::Key_Return);
        EXPECT_FALSE(prompt.Button1->isEnabled());
        EXPECT_FALSE(prompt.Button2->isEnabled());
        EXPECT_EQ(prompt.LabelInfo->text(), QString::number(page));
        ASSERT_TRUE(waitFor([&] { return prompt.Button1->isEnabled(); }));
        EXPECT_TRUE(prompt.Button2->isEnabled());
        EXPECT_EQ(prompt.focusWidget(), prompt.Button1) << "page " << page;
    }
    // Tab goes on to Cancel, and Space there ends the document.
    key(prompt.focusWidget(), Qt::Key_Tab);
    // Tab moves the focus from Next to Cancel.
    EXPECT_EQ(prompt.focusWidget(), prompt.Button2);
    key(prompt.focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(prompt.isVisible());
    // The label is reset to a space when the prompt closes.
    EXPECT_EQ(prompt.LabelInfo->text(), " ");
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(main.statusText(), "Ready");
    ASSERT_EQ(files().size(), 1);
    EXPECT_TRUE(files()[0].endsWith(".tif"));
    // Three Nexts give a three-page TIFF.
    EXPECT_EQ(lqtest::tiffPages(bytes(files()[0])), 3);
    // The multipage TIFF page by page.
    EXPECT_EQ(stripPages(main, 3), 3);

    // Cancel at once: no page asked for, no file, and that is no failure.
    QFile::remove(out.filePath(files()[0]));
    main.btn_GoClick();
    ASSERT_TRUE(waitFor([&] { return prompt.isVisible(); }));
    // A fresh prompt starts its page count at 0.
    EXPECT_EQ(prompt.PageCount, 0);
    prompt.Button2->click();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(main.statusText(), "Ready");
    EXPECT_FALSE(main.statusIsError());
    EXPECT_TRUE(files().isEmpty());
    // The client logs the server's -1 size, yet the job counts as ready.
    EXPECT_TRUE(clientLog().contains("\tFile received: -1 bytes\r\n"));
}

TEST_F(ScanJobs, TimedPageLoopCollectsQuantityPages)
{
    serve();
    Tfrm_Main& main = window();
    Tfrm_Process& prompt = shell->process();
    documents(main, true, true, false, true);
    format(main, "PDF");
    main.settings().edt_Quantity->setText("2");
    // Delay 0 lets the two pages come quickly.
    main.settings().edt_Delay->setText("0");
    main.btn_GoClick();
    // With no delay, the job may end before the prompt is seen, so either ending is accepted, and
    // the prompt checks below run only if it appeared.
    ASSERT_TRUE(waitFor([&] { return prompt.isVisible() || main.worker().isIdle(); }));
    // Only a counter: both buttons off, the main window not blocked.
    if (prompt.isVisible()) {
        EXPECT_FALSE(prompt.Button1->isEnabled());
        EXPECT_FALSE(prompt.Button2->isEnabled());
        EXPECT_EQ(prompt.windowModality(), Qt::NonModal);
    }
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(prompt.isVisible());
    // The timed prompt's label resets to "..." instead of the page prompt's " ".
    EXPECT_EQ(prompt.LabelInfo->text(), "...");
    EXPECT_EQ(main.statusText(), "Ready");
    ASSERT_EQ(files().size(), 1);
    EXPECT_EQ(lqtest::pdfPages(bytes(files()[0])), 2);
}

TEST_F(ScanJobs, ARefusedScannerLeavesNoFile)
{
    serve();
    storeServers({{"127.0.0.1", port()}});
    // Start options name a scanner the server does not have, together with the server and the
    // folder, so no listing choice is needed.
    start({"/scanner=No such scanner", "/srv=127.0.0.1:" + port(), "/path=" + out.path()});
    Tfrm_Main& main = shell->main();
    ASSERT_TRUE(scan(main));
    EXPECT_EQ(main.statusText(), "Error opening remote Data Source");
    EXPECT_TRUE(main.statusIsError());
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(clientLog().contains("\tSelected scanner: No such scanner\r\n"));
    EXPECT_TRUE(clientLog().contains("\tError opening remote Data Source\r\n"));
    // The Go button is usable again after the refusal.
    EXPECT_TRUE(main.btn_Go->isEnabled());
}

TEST_F(ScanJobs, ABusyServer)
{
    serve();
    Tfrm_Main& main = window();
    // Another client holds the one session.
    auto other = lq::SocketStream::connect("127.0.0.1", server->tcpPort());
    lq::VersionExchange::offer(*other, {2, 30, 0, 0});
    ASSERT_TRUE(scan(main));
    EXPECT_EQ(main.statusText(), "Selected server busied by another user. Try another server or wait please.");
    EXPECT_TRUE(main.statusIsError());
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(main.btn_Go->isEnabled());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ScanJobs, PagesThatDoNotComeLeaveNoFileBehind)
{
    // A feeder without paper, and a scanner that jams in every page.
    serveFake({"empty;Feeder;Empty;0;pattern", "jam;Feeder;Jam;3;pattern;20000;jammed"});
    Tfrm_Main& main = window();
    Tfrm_Process& prompt = shell->process();
    format(main, "PNG");

    // Feeder, one file per image: the first size is 0.
    main.servers().cmb_Scanner->setCurrentIndex(main.servers().cmb_Scanner->findText("Feeder Empty"));
    // Feeder with one file per image.
    documents(main, true, false, true, false);
    ASSERT_TRUE(scan(main));
    EXPECT_EQ(main.statusText(), "Scanning failed. Check the scanner");
    EXPECT_TRUE(main.statusIsError());
    EXPECT_TRUE(files().isEmpty()) << files().join(", ").toStdString();

    // One image that fails: size -1, no file, and a failure.
    main.servers().cmb_Scanner->setCurrentIndex(main.servers().cmb_Scanner->findText("Feeder Jam"));
    main.settings().cmb_Resolution->setEditText("42");
    documents(main, false, false, false, false);
    format(main, "TIF");
    ASSERT_TRUE(scan(main));
    EXPECT_EQ(main.statusText(), "Scanning failed. Check the scanner");
    EXPECT_TRUE(files().isEmpty());

    // The page prompt: the page gives "nopage", Cancel stays usable and ends
    // the document.
    documents(main, true, true, false, false);
    format(main, "TIF");
    // On the jamming device the page answers nopage: Cancel comes back on while Next stays off.
    main.btn_GoClick();
    ASSERT_TRUE(waitFor([&] { return prompt.isVisible(); }));
    prompt.Button1->click();
    ASSERT_TRUE(waitFor([&] { return prompt.Button2->isEnabled(); }));
    EXPECT_FALSE(prompt.Button1->isEnabled());
    prompt.Button2->click();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(main.statusText(), "Scanning failed. Check the scanner");
    EXPECT_TRUE(files().isEmpty());
    // Cancel reaches the server, which logs the end of its multipage file.
    EXPECT_TRUE(server->waitForLog("End multipage file", 1));
    EXPECT_TRUE(main.btn_Go->isEnabled());
}

TEST_F(ScanJobs, TemplateNamesCountAndNothingIsOverwritten)
{
    serve();
    storeServers({{"127.0.0.1", port()}});
    // The template "<###>" counts in three digits, so three scans give 001 to 003.
    start({"/file=<###>", "/path=" + out.path(), "/ext=png", "/resolution=75"});
    ASSERT_TRUE(waitIdle());
    Tfrm_Main& main = shell->main();
    main.servers().cmb_Scanner->setCurrentIndex(0);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(scan(main));
    EXPECT_EQ(files(), QStringList({"001.png", "002.png", "003.png"}));
    for (const QString& f : files()) EXPECT_TRUE(lqtest::decodeImage(bytes(f)).decoded);

    stop();
    // A file of the user's named fixed.png already exists.
    lqtest::writeFile(out.filePath("fixed.png").toStdString(), "mine");
    start({"/file=fixed", "/path=" + out.path(), "/ext=png", "/resolution=75"});
    ASSERT_TRUE(waitIdle());
    shell->main().servers().cmb_Scanner->setCurrentIndex(0);
    ASSERT_TRUE(scan(shell->main()));
    // The existing file is left untouched, and the new scan takes the name "fixed_1.png".
    EXPECT_EQ(bytes("fixed.png"), "mine");
    EXPECT_TRUE(lqtest::decodeImage(bytes("fixed_1.png")).decoded);
}

TEST_F(ScanJobs, StatusTextsNameTheChoicesAndTheTarget)
{
    serve();
    storeServers({{"127.0.0.1", port()}});
    // The target comes from the start option; "Scanning from" names the
    // choices as shown.
    start({"/srv=localhost:" + port()});
    ASSERT_TRUE(waitIdle());
    Tfrm_Main& main = shell->main();
    main.servers().cmb_Scanner->setCurrentIndex(0);
    // The ScanningFrom case expects the chosen scanner's text.
    const QString scanner = main.servers().cmb_Scanner->currentText();
    ASSERT_FALSE(scanner.isEmpty());
    struct Case {
        SessionStatus status;
        bool error;
        QString text;
    };
    const Case cases[] = {
        {SessionStatus::Starting, false, "Starting scanning from remote scanner"},
        {SessionStatus::Connecting, false, "Connecting"},
        {SessionStatus::SendingParameters, false, "Sending parameters to server"},
        {SessionStatus::StartWithTimer, false, "Start scanning with Timer"},
        {SessionStatus::ScanningFrom, false, "Scanning from remote " + scanner + " at 127.0.0.1:" + port()},
        {SessionStatus::StartFeeder, false, "Start scanning from automatic document feeder"},
        {SessionStatus::ConnectingTo, false, "Connecting to remote (localhost:" + port() + ") server"},
        {SessionStatus::ConnectedTo, false, "Connected to remote (localhost:" + port() + ") server. Open scanner"},
        {SessionStatus::Scanning, true, "Scanning..."},
        {SessionStatus::OpenFailed, true, "Error opening remote Data Source"},
        {SessionStatus::ScanFailed, true, "Scanning failed. Check the scanner"},
        {SessionStatus::Ready, true, "Ready"},
        {SessionStatus::Ready, false, "Ready"},
    };
    for (const Case& c : cases) {
        // Each status is drawn directly, and the error flag shows as given.
        main.showSessionStatus(c.status, c.error);
        EXPECT_EQ(main.statusText(), c.text);
        EXPECT_EQ(main.statusIsError(), c.error) << c.text.toStdString();
    }
}

TEST_F(ScanJobs, FailuresOfTheJobAreWordedByTheWindowInItsLanguage)
{
    serve();
    storeServers({{"127.0.0.1", port()}});
    QSettings("Brightfen", "Lanternquill").setValue("Language", 4);  // German
    // The template puts each file in a subfolder "missing" that does not exist.
    start({"/file=missing/<#>", "/path=" + out.path(), "/ext=png", "/resolution=75"});
    ASSERT_TRUE(waitIdle());
    Tfrm_Main& main = shell->main();
    main.servers().cmb_Scanner->setCurrentIndex(0);

    // The template names a folder that is not there: the file cannot be made.
    ASSERT_TRUE(scan(main));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].title, "Fehler");
    // The German message ends with the system's text for ENOENT in the local encoding.
    EXPECT_EQ(boxes[0].text, "Die Datei " + out.filePath("missing/1.png") + " kann nicht angelegt werden\n" +
                                 QString::fromLocal8Bit(std::strerror(ENOENT)));
    // Nothing is left behind, not even the subfolder.
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(main.btn_Go->isEnabled());
    // Remembered so the next part can show that no session opened.
    const int opened = sessions();

    // A timer field the job reads afresh holds no number.
    boxes.clear();
    documents(main, true, false, false, true);
    // "drei" is no integer, so the job stops before connecting.
    main.settings().edt_Quantity->setText("drei");
    ASSERT_TRUE(scan(main));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QString::fromUtf8("Das Feld \u201eAnzahl\u201c enth\u00e4lt keine ganze Zahl"));
    EXPECT_EQ(sessions(), opened);
    EXPECT_TRUE(main.btn_Go->isEnabled());
    EXPECT_TRUE(main.servers().cmb_Server->isEnabled());
}

TEST_F(ScanJobs, TheFolderQuestion)
{
    serve();
    Tfrm_Main& main = window();
    const QString missing = out.filePath("new");
    main.settings().edt_Folder->setText(missing);
    // The folder question is answered No.
    answer = QMessageBox::No;
    ASSERT_TRUE(scan(main));
    EXPECT_FALSE(QDir(missing).exists());
    EXPECT_EQ(main.statusText(), "Selected folder doesn't exists. Would you like to create it?");
    EXPECT_TRUE(main.statusIsError());
    // One session: only the listing at start.
    EXPECT_EQ(sessions(), 1) << "a job without its folder connected";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Lanternquill Standard");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Question);

    // Yes creates the last level only.
    answer = QMessageBox::Yes;
    // Yes creates the folder, and the scan writes one file into it.
    ASSERT_TRUE(scan(main));
    EXPECT_TRUE(QDir(missing).exists());
    EXPECT_EQ(QDir(missing).entryList(QDir::Files).size(), 1);
    // Two missing levels cannot be created by one level: boxes[0] is the question and boxes[1] the
    // warning.
    main.settings().edt_Folder->setText(out.filePath("a/b"));
    boxes.clear();
    ASSERT_TRUE(scan(main));
    EXPECT_EQ(main.statusText(), "Unable to create directory.");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Unable to create directory.");
    EXPECT_EQ(boxes[1].icon, QMessageBox::Warning);

    // Empty folder, empty scanner: a box each and no connection.
    boxes.clear();
    main.settings().edt_Folder->clear();
    // Each empty choice gets its own box and starts nothing, which the idle worker confirms.
    main.btn_GoClick();
    main.settings().edt_Folder->setText(out.path());
    main.servers().cmb_Scanner->setCurrentIndex(-1);
    main.btn_GoClick();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Select a destination folder");
    EXPECT_EQ(boxes[1].text, "Select a scanner");
    EXPECT_TRUE(main.worker().isIdle());
}

TEST_F(ScanJobs, TheWindowIsLockedDuringAJobAndClosingEndsItCleanly)
{
    serve();
    Tfrm_Main& main = window();
    Tfrm_Process& prompt = shell->process();
    documents(main, true, true, false, false);
    format(main, "TIF");
    main.btn_GoClick();
    ASSERT_TRUE(waitFor([&] { return prompt.isVisible(); }));
    // While the prompt is open, each of these controls is disabled.
    for (QWidget* locked : std::initializer_list<QWidget*>{
             main.btn_Go, main.servers().cmb_Server, main.servers().cmb_Scanner, main.servers().spd_AddServer,
             main.presets().cmb_Presets, main.presets().sbtn_AddPreset, main.presets().sbtn_DelPreset})
        EXPECT_FALSE(locked->isEnabled()) << locked->objectName().toStdString();
    EXPECT_FALSE(main.menus().Action1->isEnabled());
    EXPECT_FALSE(main.menus().mnu_Language->menuAction()->isEnabled());
    // File > Scan does nothing meanwhile.
    main.menus().Action1->trigger();
    // Neither File > Scan nor Go starts a second job while one runs.
    main.btn_GoClick();

    prompt.Button1->click();
    // Waiting for Next to come back means the first page has arrived.
    ASSERT_TRUE(waitFor([&] { return prompt.Button1->isEnabled(); }));
    // The window closes while the prompt is open: "n" ends the document.
    main.close();
    // Closing the window sends "n", and the server ends its multipage file.
    ASSERT_TRUE(waitFor([&] { return !main.isVisible(); }));
    EXPECT_FALSE(prompt.isVisible());
    EXPECT_TRUE(server->waitForLog("End multipage file", 1));
    EXPECT_TRUE(clientLog().contains("\tThe window is closing: the scan job stops\r\n"));
    EXPECT_TRUE(clientLog().contains("\tScan job stopped: the window was closed\r\n"));
    // The listing plus the one job.
    EXPECT_EQ(sessions(), 2);
    // The shell is released here while the server is still running.
    shell.reset();
}

TEST_F(ScanJobs, ClosingDuringAFeederJobKeepsThePagesThatArrived)
{
    serve();
    Tfrm_Main& main = window();
    documents(main, true, false, true, false);
    format(main, "PNG");
    // At 300 dpi each page is larger than at window()'s 75, so closing after page 2 lands before
    // all ten pages have come, as EXPECT_LT below checks.
    main.settings().cmb_Resolution->setEditText("300");
    main.btn_GoClick();
    ASSERT_TRUE(waitFor([&] { return main.statusLine().StatusPanel1->text() == "Page # 2"; }));
    main.close();
    ASSERT_TRUE(waitFor([&] { return !main.isVisible(); }, std::chrono::seconds(10)));
    const QString log = clientLog();
    EXPECT_TRUE(log.contains("\tScan job stopped: the window was closed\r\n")) << log.toStdString();
    // The pages that arrived whole are there; one cut short says so.
    ASSERT_GE(files().size(), 1);
    for (const QString& f : files()) {
        // Any file that does not decode must be one the log reports as cut short.
        if (!lqtest::decodeImage(bytes(f)).decoded) {
            EXPECT_TRUE(log.contains("\tTransfer cut short: ")) << f.toStdString();
        }
    }
    // The first page arrived whole.
    EXPECT_TRUE(lqtest::decodeImage(bytes(files().filter(QRegularExpression("^img-1_"))[0])).decoded);
    EXPECT_LT(files().size(), 10);
    shell.reset();
}

TEST_F(ScanJobs, AfterAJobEverythingIsUsableAgain)
{
    serve();
    Tfrm_Main& main = window();
    ASSERT_TRUE(scan(main));
    for (QWidget* control :
         std::initializer_list<QWidget*>{main.btn_Go, main.servers().cmb_Server, main.servers().cmb_Scanner,
                                         main.servers().spd_AddServer, main.presets().cmb_Presets})
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(main.menus().Action1->isEnabled());
    EXPECT_TRUE(main.menus().mnu_Language->menuAction()->isEnabled());
    // File > Scan is the same job.
    main.menus().Action1->trigger();
    ASSERT_TRUE(waitIdle());
    // Go and File > Scan each made one file.
    EXPECT_EQ(files().size(), 2);
}

TEST_F(ScanJobs, PreviewAndTheRegionOfTheNextScan)
{
    serve();
    Tfrm_Main& main = window();
    PreviewPane* pane = main.preview().pnl_Preview;
    EXPECT_FALSE(pane->hasPreview());
    main.preview().btn_Preview->click();
    // Go stays off while the preview runs.
    EXPECT_FALSE(main.btn_Go->isEnabled()) << "a scan could start during the preview";
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(main.statusText(), "Ready");
    ASSERT_TRUE(pane->hasPreview()) << clientLog().toStdString();
    // The server log names the preview command.
    EXPECT_TRUE(server->waitForLog("C_Preview"));
    // The test scanner's glass, seen whole.
    EXPECT_GT(pane->glassSize().width(), 100);
    EXPECT_GT(pane->glassSize().height(), 100);
    EXPECT_TRUE(main.btn_Go->isEnabled());

    // A server of today's wire offers no regions: the whole page, and the
    // pane says so (its answer filled by hand, as it would come).
    ServerOffers today;
    // An answer learnt from the server but without regions.
    today.learnt = true;
    main.setServerOffers(today);
    const QPoint from = pane->rect().center() - QPoint(30, 40);
    const QPoint to = pane->rect().center() + QPoint(20, 10);
    const auto drag = [&] {
        mouse(pane, QEvent::MouseButtonPress, from);
        mouse(pane, QEvent::MouseMove, to);
        mouse(pane, QEvent::MouseButtonRelease, to);
    };
    drag();
    // Without regions, a drag leaves the whole page and the region fields off.
    EXPECT_TRUE(main.readChoices().region.isWhole());
    EXPECT_FALSE(main.preview().edt_RegionLeft->isEnabled());
    EXPECT_EQ(main.preview().lbl_RegionNote->text(), "This server scans the whole page");

    // A server that offers regions (filled by hand, as its answer would).
    ServerOffers regions;
    regions.regions = true;
    main.setServerOffers(regions);
    EXPECT_EQ(main.preview().lbl_RegionNote->text(), "Drag on the preview to choose the part to scan");
    drag();
    const QPointF start = pane->toMillimetres(from);
    const QPointF end = pane->toMillimetres(to);
    const ScanRegion drawn = main.readChoices().region;
    // Width and height are each the difference of two converted points, so they get about twice
    // the tolerance of left and top.
    EXPECT_NEAR(drawn.left, start.x(), 0.06);
    EXPECT_NEAR(drawn.top, start.y(), 0.06);
    EXPECT_NEAR(drawn.width, end.x() - start.x(), 0.11);
    EXPECT_NEAR(drawn.height, end.y() - start.y(), 0.11);
    EXPECT_EQ(main.preview().edt_RegionLeft->value(), drawn.left);
    // Exact millimetres typed; the request carries them.
    main.preview().edt_RegionWidth->setValue(50.5);
    // A typed width reaches the pane, and ScanRequest::make carries it.
    EXPECT_EQ(pane->region().width, 50.5);
    const ScanRequest request =
        ScanRequest::make(main.readChoices(), main.serverOffers(), main.startOptions(),
                          main.servers().cmb_Server->currentText(), main.servers().cmb_Scanner->currentText());
    EXPECT_EQ(request.region.width, 50.5);
    // This server offers regions, so nothing is listed as not offered.
    EXPECT_TRUE(request.notOffered().isEmpty());
    // Whole page clears the region in the window and the pane, then disables itself.
    main.preview().btn_WholePage->click();
    EXPECT_TRUE(main.readChoices().region.isWhole());
    EXPECT_TRUE(pane->region().isWhole());
    EXPECT_FALSE(main.preview().btn_WholePage->isEnabled());

    // A scan with a region on today's wire scans the whole page and says so.
    ScanChoices choices = main.readChoices();
    choices.region = {10, 10, 50, 50};
    main.applyChoices(choices);
    // Switched back to the server without regions just before the scan.
    main.setServerOffers(today);
    format(main, "PNG");
    ASSERT_TRUE(scan(main));
    EXPECT_EQ(main.statusText(), "Ready");
    EXPECT_TRUE(clientLog().contains("\tThe server does not offer region: the job runs without it\r\n"));
    ASSERT_EQ(files().size(), 1);
    // A width over 500 at 75 dpi shows the whole page was scanned, not the 50 mm region.
    EXPECT_GT(lqtest::decodeImage(bytes(files()[0])).width, 500);
}

// A server with the job extension scans the region the window holds: 50 mm
// at 75 dpi are 148 pixels each way.
TEST_F(ScanJobs, TheRegionOfTheWindowIsWhatTheServerScans)
{
    serve();
    Tfrm_Main& main = window();
    // The real server offers regions.
    ASSERT_TRUE(main.serverOffers().regions) << clientLog().toStdString();
    ScanChoices choices = main.readChoices();
    choices.region = {10, 10, 50, 50};
    main.applyChoices(choices);
    format(main, "PNG");
    ASSERT_TRUE(scan(main));
    EXPECT_EQ(main.statusText(), "Ready");
    EXPECT_TRUE(server->waitForLog("Job extension: region 10, 10, 50, 50 mm"));
    ASSERT_EQ(files().size(), 1);
    const auto image = lqtest::decodeImage(bytes(files()[0]));
    // 50 mm / 25.4 = 1.9685 in; × 75 dpi = 147.6, so 148 pixels.
    EXPECT_EQ(image.width, 148);
    EXPECT_EQ(image.height, 148);
}

}  // namespace

#include "ScanJobTest.moc"

// The scanner list: sessions with a scripted server for the answers only it
// can give, and with the real server on SANE's test backend.
#include <QComboBox>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include "client/panels/ReceivedPanel.h"
#include "client/panels/ServerPanel.h"
#include "client/sessions/SessionFailure.h"
#include "client/sessions/SessionWorker.h"
#include "client/window/Unitmain.h"
#include "common/Protocol.h"
#include "tests/client/ClientFixture.h"
#include "tests/client/FakeServer.h"

namespace {

// A loopback port nobody listens on right now.
std::uint16_t unusedPort()
{
    // Listening on port 0 lets the system pick a free loopback port. The server closes when it
    // goes out of scope on return, so the port number comes back with no listener behind it.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

QStringList items(QComboBox* box)
{
    // Texts are collected in index order, so comparing against a QStringList checks the order of
    // the scanners as well as their names.
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    return texts;
}

// An empty subclass that gives these tests the ScannerList suite name while sharing ClientTest's
// helpers: boxes, whileShown, listFrom, clientLog, stop and start.
class ScannerList : public ClientTest {};

TEST_F(ScannerList, VersionVerdictsShowTheirBoxAndTheListingGoesOn)
{
    struct Case {
        std::int32_t verdict;
        const char* text;
    };
    // Only verdicts 1, 2 and -1 carry a box text. Verdict 0 and verdict 7 both expect no box, yet
    // every case still expects the two scanners listed afterwards.
    const Case cases[] = {
        {0, nullptr},
        {1,
         "Lanternquill Standard Client is older than server.\n"
         "Please install appropriate version of the Lanternquill Standard Client."},
        {2, "Lanternquill Server is older than client.\nPlease install updated version of the Lanternquill Server."},
        {-1, "Version check error"},
        {7, nullptr},  // a number without a name has no box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verdict);
        // Each verdict starts from a stopped client and an empty box record. Without this, a box
        // or session from the previous case would be counted against this one.
        stop();
        boxes.clear();
        FakeServer server({c.verdict, 3, {"Scanner A", "Scanner B"}});
        // The session waits while the box is open.
        const auto listings = [] { return clientLog().count("Trying to receive scanner's list"); };
        // whileShown runs while a box is open. It sleeps 200 ms and then checks whether a new
        // listing line was logged beyond this baseline. If one was, the session went on without
        // waiting for the box.
        const qsizetype before = listings();
        bool sessionWent = false;
        whileShown = [&] {
            QThread::msleep(200);
            sessionWent = listings() > before;
        };
        Tfrm_Main& main = listFrom("127.0.0.1", QString::number(server.port()));
        // This holds in two ways: either no box opened, so whileShown never ran, or a box opened
        // and the session logged no listing while it was up.
        EXPECT_FALSE(sessionWent);

        if (c.text) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].title, "Version Check");
            EXPECT_EQ(boxes[0].text, c.text);
            EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        EXPECT_EQ(items(main.servers().cmb_Scanner), QStringList({"Scanner A", "Scanner B"}));
        // The log keeps the box's text in English, its line break as CR LF.
        if (c.text) {
            // For verdict 2 the text "…than client.\nPlease…" becomes "…than client.\r\nPlease…".
            // It is then searched for after a tab and with a trailing CR LF.
            const QString logged = QString::fromLatin1(c.text).replace("\n", "\r\n");
            EXPECT_TRUE(clientLog().contains("\t" + logged + "\r\n")) << clientLog().toStdString();
        }
        EXPECT_EQ(main.statusText(), "Ready");
        EXPECT_FALSE(main.statusIsError());

        // The scripted server records what the client sent. That is version 2.30, the token and
        // command 21, then the code sent after the list.
        const FakeServer::Received received = server.received();
        EXPECT_EQ(received.version.major, 2u);
        EXPECT_EQ(received.version.minor, 30u);
        EXPECT_EQ(received.token, "Lanternquill Pro");
        EXPECT_EQ(received.command, 21);
        // After the list the client asks what the server offers; this one,
        // of today's wire, closes there, and no end code follows.
        EXPECT_EQ(received.afterList, lq::protocol::C_JobOffers);
    }
}

TEST_F(ScannerList, OneAnnouncedLineMeansNoScanners)
{
    // The script's second number is the count of lines the server announces: 3 goes with two
    // names, and 1 goes with none. A single announced line is read as a server without devices.
    // That gives an error status and an empty list, and the client still asks for job offers.
    FakeServer server({0, 1, {}});
    Tfrm_Main& main = listFrom("127.0.0.1", QString::number(server.port()));
    EXPECT_EQ(main.statusText(),
              "This server doesn't have any TWAIN devices or TWAIN operation error occured on server");
    EXPECT_TRUE(main.statusIsError());
    EXPECT_EQ(main.servers().cmb_Scanner->count(), 0);
    EXPECT_EQ(server.received().afterList, lq::protocol::C_JobOffers);
}

// A server with the job extension answers after the list: the window shows
// what it offers, and the session ends with the end code. One of today's
// wire closes on the code: the list stays, the document choices stay hidden.
TEST_F(ScannerList, WhatTheServerOffersComesAfterTheList)
{
    lq::JobOffers offers;
    // Four flags are set. The expected log line names regions, straightening, text in both
    // languages and text files.
    offers.flags =
        lq::JobOffers::kRegions | lq::JobOffers::kStraighten | lq::JobOffers::kTextLayer | lq::JobOffers::kTextFormat;
    offers.languages = {"deu", "eng"};
    FakeServer::Script script{0, 3, {"Scanner A", "Scanner B"}};
    script.offers = offers;
    {
        // The inner block destroys the first server before the second one is created, and stop()
        // inside it ends the first client session.
        FakeServer server(script);
        Tfrm_Main& main = listFrom("127.0.0.1", QString::number(server.port()));
        EXPECT_EQ(items(main.servers().cmb_Scanner), QStringList({"Scanner A", "Scanner B"}));
        // The offers arrive after the list is filled, so the test polls for them rather than
        // reading them at once.
        ASSERT_TRUE(waitFor([&] { return main.serverOffers().any(); }));
        EXPECT_TRUE(main.serverOffers().regions);
        EXPECT_TRUE(main.serverOffers().straighten);
        EXPECT_EQ(main.serverOffers().languages, QStringList({"deu", "eng"}));
        EXPECT_TRUE(main.serverOffers().textFormat);
        EXPECT_EQ(server.received().end, lq::protocol::kEndOfSession);
        EXPECT_TRUE(clientLog().contains("\tThe server offers: regions, straightening, text in deu+eng, text files"));
        stop();
    }
    FakeServer today({0, 3, {"Scanner A", "Scanner B"}});
    Tfrm_Main& main = listFrom("127.0.0.1", QString::number(today.port()));
    EXPECT_EQ(items(main.servers().cmb_Scanner), QStringList({"Scanner A", "Scanner B"}));
    EXPECT_FALSE(main.serverOffers().any());
    EXPECT_EQ(main.statusText(), "Ready");
    EXPECT_TRUE(clientLog().contains("\tThe server offers no job extension"));
}

TEST_F(ScannerList, ALeadingDotIsSentDoubled)
{
    // The server sends "..hidden" and the list shows ".hidden": the client strips one leading dot
    // from a name that arrives doubled.
    FakeServer server({0, 3, {"..hidden", "plain"}});
    Tfrm_Main& main = listFrom("127.0.0.1", QString::number(server.port()));
    EXPECT_EQ(items(main.servers().cmb_Scanner), QStringList({".hidden", "plain"}));
}

TEST_F(ScannerList, ThePortOfTheEntryIsUsedAndTheWaitKeepsTheWindowResponsive)
{
    FakeServer server({0, 3, {"Scanner A", "Scanner B"}});
    // The stored entry carries the scripted server's port. start() then lists from it on its own,
    // with no listFrom call, so a session to that port proves the entry's port was used.
    storeServers({{"127.0.0.1", QString::number(server.port())}});
    start();
    Tfrm_Main& main = shell->main();
    ASSERT_TRUE(waitFor([&] { return main.statusText() == "Ready"; }));
    QElapsedTimer sinceReady;
    sinceReady.start();
    int ticks = 0;
    QTimer timer;
    // The timer ticks every 50 ms, and a tick is only counted if the event loop runs. In at least
    // 900 ms there is room for about 18 ticks, and 10 are required.
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(50);
    ASSERT_TRUE(waitIdle());
    EXPECT_GE(sinceReady.elapsed(), 900);
    EXPECT_GE(ticks, 10) << "the window did not respond during the wait";
    // The one automatic listing must be the only session the server saw.
    EXPECT_EQ(server.sessions(), 1);
}

// A plain test with no fixture: it checks only how SessionFailure::fromStream maps a stream error
// plus whether the server had answered.
TEST(ScannerListFailure, FailuresByTheirMeaning)
{
    using Stream = lq::StreamError::Kind;
    using Kind = SessionFailure::Kind;
    struct Case {
        Stream stream;
        bool answered;
        Kind kind;
    };
    // Closed or reset before the server's first answer: busy with another
    // client; afterwards a broken connection.
    const Case cases[] = {
        {Stream::Aborted, false, Kind::Busy},
        {Stream::Aborted, true, Kind::Communication},
        {Stream::HostNotFound, false, Kind::HostNotFound},
        {Stream::TimedOut, true, Kind::TimedOut},
        {Stream::Refused, false, Kind::Communication},
        {Stream::Other, false, Kind::Communication},
    };
    for (const Case& c : cases) {
        const lq::StreamError error("failure", c.stream, 0);
        // The stream kind is printed as an int so a failing case can be told apart.
        EXPECT_EQ(SessionFailure::fromStream(error, c.answered).kind(), c.kind) << static_cast<int>(c.stream);
    }
    // A closed stream follows the same rule as Aborted: Busy before the first answer,
    // Communication after it. A protocol error after an answer is Communication.
    EXPECT_EQ(SessionFailure::fromStream(lq::StreamClosedError("closed"), false).kind(), Kind::Busy);
    EXPECT_EQ(SessionFailure::fromStream(lq::StreamClosedError("closed"), true).kind(), Kind::Communication);
    EXPECT_EQ(SessionFailure::fromStream(lq::ProtocolError("long line"), true).kind(), Kind::Communication);
}

TEST_F(ScannerList, FailuresByMeaning)
{
    // A port where nobody listens.
    const std::uint16_t closed = unusedPort();
    // Nobody listens here, so the connection is refused. Refused maps to Communication whether or
    // not an answer came.
    Tfrm_Main& main = listFrom("127.0.0.1", QString::number(closed));
    EXPECT_EQ(main.statusText(), "Can't communicate with server. Check your server and network connections");
    EXPECT_TRUE(main.statusIsError());
    EXPECT_EQ(main.servers().cmb_Scanner->count(), 0);
    // The failure's message after a tab, then the separating space of the
    // empty stack text.
    EXPECT_TRUE(QRegularExpression("\tConnecting to server: 127\\.0\\.0\\.1:\\d+\r\n[^\r\n]*\t[^\t\r\n]*"
                                   "Connection refused \r\n[^\r\n]*\tDisconnecting\r\n")
                    .match(clientLog())
                    .hasMatch())
        << clientLog().toStdString();

    // Dropped by a reset after the server has answered: a broken connection,
    // not a busy server.
    stop();
    // resetAfterCommand lets the server answer and then reset the connection. Because an answer
    // came first, this is expected as Communication, not Busy.
    FakeServer dropping({.resetAfterCommand = true});
    Tfrm_Main& dropped = listFrom("127.0.0.1", QString::number(dropping.port()));
    EXPECT_EQ(dropped.statusText(), "Can't communicate with server. Check your server and network connections");
    EXPECT_TRUE(dropped.statusIsError());

    stop();
    // The .invalid top-level domain is reserved and never resolves, so the lookup fails with host
    // not found.
    Tfrm_Main& unknown = listFrom("no-such-host.invalid", "8900");
    EXPECT_EQ(unknown.statusText(), "Host not found");
    EXPECT_TRUE(unknown.statusIsError());
    // A host that is not found shows only the red status line and opens no box.
    EXPECT_TRUE(boxes.empty());

    const QString log = clientLog();
    EXPECT_TRUE(log.contains("\tConnecting to server: no-such-host.invalid:8900\r\n"));
    EXPECT_TRUE(log.contains("\tDisconnecting\r\n"));
}

TEST_F(ScannerList, APortThatIsNotANumberGoesToTheErrorBoxInTheActiveLanguage)
{
    // Language 4 is stored before listing. The box must match the translation of addserver.IDS_2
    // and differ from the English text, which proves the active language is used.
    QSettings("Brightfen", "Lanternquill").setValue("Language", 4);
    Tfrm_Main& main = listFrom("127.0.0.1", "90x0");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].text, qtTrId("addserver.IDS_2"));
    EXPECT_NE(boxes[0].text, "Port should be integer number");
    EXPECT_EQ(main.servers().cmb_Scanner->count(), 0);
    // The session still logs its disconnect even though it never connected.
    EXPECT_TRUE(clientLog().contains("\tDisconnecting\r\n"));
}

TEST_F(ScannerList, NoStoredServerTriesNoConnection)
{
    // With no stored servers the worker stays idle, the status asks for a server and no listing is
    // logged.
    start();
    Tfrm_Main& main = shell->main();
    EXPECT_TRUE(main.worker().isIdle());
    EXPECT_EQ(main.statusText(), "Please add at least one server scanner plugged to");
    EXPECT_FALSE(clientLog().contains("Receiving scanners list"));
}

}  // namespace

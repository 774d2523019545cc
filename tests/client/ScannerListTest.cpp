// The scanner list: sessions with a scripted server for the answers only it
// can give, and with the real server on SANE's test backend.
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>

#include "FakeServer.h"
#include "ClientFixture.h"
#include "ServerProcess.h"
#include "SessionWorker.h"
#include "Unitmain.h"
#include "WireRecords.h"

namespace {

QStringList items(QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    return texts;
}

QString loopback(std::uint16_t port)
{
    return "127.0.0.1:" + QString::number(port);
}

class ScannerList : public ClientTest {
protected:
    // Starts the client on one stored server and waits for its listing.
    Tfrm_Main& listFrom(const QString& host, const QString& port)
    {
        storeServers({{host, port}});
        start();
        EXPECT_TRUE(waitIdle());
        return shell->main();
    }
};

TEST_F(ScannerList, VersionVerdictsShowTheirBoxAndTheListingGoesOn)
{
    struct Case {
        std::int32_t verdict;
        const char* text;
    };
    const Case cases[] = {
        {0, nullptr},
        {1, "Lanternquill Standard Client is older than server.\n"
            "Please install appropriate version of the Lanternquill Standard Client."},
        {2, "Lanternquill Server is older than client.\nPlease install updated version of the Lanternquill Server."},
        {-1, "Version check error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verdict);
        stop();
        boxes.clear();
        FakeServer server({c.verdict, 3, {"Scanner A", "Scanner B"}});
        Tfrm_Main& main = listFrom("127.0.0.1", QString::number(server.port()));

        if (c.text) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].title, "Version Check");
            EXPECT_EQ(boxes[0].text, c.text);
            EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        EXPECT_EQ(items(main.cmb_Scanner), QStringList({"Scanner A", "Scanner B"}));
        EXPECT_EQ(main.statusText(), "Ready");
        EXPECT_FALSE(main.statusIsError());

        const FakeServer::Received received = server.received();
        EXPECT_EQ(received.version.major, 2u);
        EXPECT_EQ(received.version.minor, 30u);
        EXPECT_EQ(received.token, "Lanternquill Pro");
        EXPECT_EQ(received.command, 21);
        EXPECT_EQ(received.end, 999);
    }
}

TEST_F(ScannerList, OneAnnouncedLineMeansNoScanners)
{
    FakeServer server({0, 1, {}});
    Tfrm_Main& main = listFrom("127.0.0.1", QString::number(server.port()));
    EXPECT_EQ(main.statusText(),
              "This server doesn't have any TWAIN devices or TWAIN operation error occured on server");
    EXPECT_TRUE(main.statusIsError());
    EXPECT_EQ(main.cmb_Scanner->count(), 0);
    EXPECT_EQ(server.received().end, 999);
}

TEST_F(ScannerList, ALeadingDotIsSentDoubled)
{
    FakeServer server({0, 3, {"..hidden", "plain"}});
    Tfrm_Main& main = listFrom("127.0.0.1", QString::number(server.port()));
    EXPECT_EQ(items(main.cmb_Scanner), QStringList({".hidden", "plain"}));
}

TEST_F(ScannerList, ThePortOfTheEntryIsUsedAndTheWaitKeepsTheWindowResponsive)
{
    FakeServer server({0, 3, {"Scanner A", "Scanner B"}});
    storeServers({{"127.0.0.1", QString::number(server.port())}});
    start();
    Tfrm_Main& main = shell->main();
    ASSERT_TRUE(waitFor([&] { return main.statusText() == "Ready"; }));
    QElapsedTimer sinceReady;
    sinceReady.start();
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(50);
    ASSERT_TRUE(waitIdle());
    EXPECT_GE(sinceReady.elapsed(), 900);
    EXPECT_GE(ticks, 10) << "the window did not respond during the wait";
    EXPECT_EQ(server.sessions(), 1);
}

TEST_F(ScannerList, FailuresByMeaning)
{
    // A port where nobody listens.
    const std::uint16_t closed = ServerProcess::freeTcpPort();
    Tfrm_Main& main = listFrom("127.0.0.1", QString::number(closed));
    EXPECT_EQ(main.statusText(), "Can't communicate with server. Check your server and network connections");
    EXPECT_TRUE(main.statusIsError());
    EXPECT_EQ(main.cmb_Scanner->count(), 0);

    stop();
    Tfrm_Main& unknown = listFrom("no-such-host.invalid", "8900");
    EXPECT_EQ(unknown.statusText(), "Host not found");
    EXPECT_TRUE(unknown.statusIsError());
    EXPECT_TRUE(boxes.empty());

    const QString log = clientLog();
    EXPECT_TRUE(log.contains("\tConnecting to server: no-such-host.invalid:8900\r\n"));
    EXPECT_TRUE(log.contains("\tDisconnecting\r\n"));
}

TEST_F(ScannerList, APortThatIsNotANumberGoesToTheErrorBox)
{
    Tfrm_Main& main = listFrom("127.0.0.1", "90x0");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes[0].text.contains("90x0"));
    EXPECT_EQ(main.cmb_Scanner->count(), 0);
}

TEST_F(ScannerList, NoStoredServerTriesNoConnection)
{
    start();
    Tfrm_Main& main = shell->main();
    EXPECT_TRUE(main.worker().isIdle());
    EXPECT_EQ(main.statusText(), "Please add at least one server scanner plugged to");
    EXPECT_FALSE(clientLog().contains("Receiving scanners list"));
}

class RealServer : public ScannerList {
protected:
    void SetUp() override
    {
        ScannerList::SetUp();
        if (!ServerProcess::available()) GTEST_SKIP() << "LanternquillServer has not been built";
    }

    std::unique_ptr<ServerProcess> startServer(const QString& saneConfig = LANTERNQUILL_SANE_CONFIG_DIR)
    {
        auto server = std::make_unique<ServerProcess>(saneConfig);
        EXPECT_TRUE(server->waitListening()) << server->diagnostics().toStdString();
        return server;
    }
};

TEST_F(RealServer, ListsTheTwoTestScanners)
{
    auto server = startServer();
    Tfrm_Main& main = listFrom("127.0.0.1", QString::number(server->port()));
    ASSERT_EQ(main.cmb_Scanner->count(), 2) << main.statusText().toStdString() << "\n"
                                            << server->diagnostics().toStdString();
    for (const QString& name : items(main.cmb_Scanner)) EXPECT_TRUE(name.contains("test:")) << name.toStdString();
    EXPECT_EQ(main.cmb_Scanner->currentIndex(), -1);
    EXPECT_EQ(main.statusText(), "Ready");
    EXPECT_FALSE(main.statusIsError());
    EXPECT_TRUE(boxes.empty());

    const QString expected = "Receiving scanners list\r\n.*\tConnecting to server: " +
                             QRegularExpression::escape(loopback(server->port())) +
                             "\r\n.*\tTrying to receive scanner's list...\r\n.*\t\t" +
                             QRegularExpression::escape(main.cmb_Scanner->itemText(0)) + "\r\n.*\t\t" +
                             QRegularExpression::escape(main.cmb_Scanner->itemText(1)) +
                             "\r\n.*\tScanners list received\r\n.*\tDisconnecting\r\n";
    EXPECT_TRUE(QRegularExpression(expected, QRegularExpression::DotMatchesEverythingOption)
                    .match(clientLog())
                    .hasMatch())
        << clientLog().toStdString();
}

TEST_F(RealServer, AServerWithoutScanners)
{
    QTemporaryDir dir;
    const QString sane = ServerProcess::copySaneConfig(dir.path());
    QFile dll(sane + "/dll.conf");
    ASSERT_TRUE(dll.open(QIODevice::WriteOnly | QIODevice::Truncate));
    dll.close();
    auto server = startServer(sane);
    Tfrm_Main& main = listFrom("127.0.0.1", QString::number(server->port()));
    EXPECT_EQ(main.statusText(),
              "This server doesn't have any TWAIN devices or TWAIN operation error occured on server");
    EXPECT_TRUE(main.statusIsError());
    EXPECT_EQ(main.cmb_Scanner->count(), 0);
}

TEST_F(RealServer, ABusyServer)
{
    auto server = startServer();
    // Another client holds the one session: connected, version sent.
    const int other = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server->port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(other, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::array<unsigned char, 4 + lq::VersionBlock::kSize> opening{0, 0, 0, 16};
    const auto version = lq::VersionBlock{2, 30, 0, 0}.encode();
    std::copy(version.begin(), version.end(), opening.begin() + 4);
    ASSERT_EQ(::send(other, opening.data(), opening.size(), 0), static_cast<ssize_t>(opening.size()));
    std::array<unsigned char, 4> verdict{};
    ASSERT_EQ(::recv(other, verdict.data(), verdict.size(), MSG_WAITALL), 4);

    Tfrm_Main& main = listFrom("127.0.0.1", QString::number(server->port()));
    EXPECT_EQ(main.statusText(), "Selected server busied by another user. Try another server or wait please.");
    EXPECT_TRUE(main.statusIsError());
    EXPECT_TRUE(boxes.empty());
    ::close(other);
}

TEST_F(RealServer, RecentServerAndLastScannerAreRestored)
{
    auto server = startServer();
    const std::uint16_t closed = ServerProcess::freeTcpPort();
    storeServers({{"127.0.0.1", QString::number(closed)}, {"127.0.0.1", QString::number(server->port())}});
    {
        QSettings settings("Brightfen", "Lanternquill");
        settings.setValue("RecentServer", 1);
        settings.setValue("LastScanner", 1);
    }
    start();
    ASSERT_TRUE(waitIdle());
    Tfrm_Main& main = shell->main();
    EXPECT_EQ(main.cmb_Server->currentIndex(), 1);
    ASSERT_EQ(main.cmb_Scanner->count(), 2);
    EXPECT_EQ(main.cmb_Scanner->currentIndex(), 1);

    // The user's choices are remembered; a new server selects its first scanner.
    main.cmb_Scanner->setCurrentIndex(0);
    emit main.cmb_Scanner->activated(0);
    main.cmb_Server->setCurrentIndex(0);
    emit main.cmb_Server->activated(0);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(main.cmb_Scanner->count(), 0);
    EXPECT_EQ(main.statusText(), "Can't communicate with server. Check your server and network connections");
    main.cmb_Server->setCurrentIndex(1);
    emit main.cmb_Server->activated(1);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(main.cmb_Scanner->currentIndex(), 0);

    QSettings settings("Brightfen", "Lanternquill");
    EXPECT_EQ(settings.value("RecentServer").toInt(), 1);
    EXPECT_EQ(settings.value("LastScanner").toInt(), 0);
}

}  // namespace

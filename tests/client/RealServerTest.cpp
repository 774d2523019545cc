// Scanner lists from the real server on SANE's test backend.
#include <QComboBox>
#include <QRegularExpression>
#include <QSettings>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>

#include "client/panels/ServerPanel.h"
#include "client/window/Unitmain.h"
#include "common/WireRecords.h"
#include "tests/client/ClientFixture.h"
#include "tests/server/ServerProcess.h"

namespace {

// Gathers the text of each item in the combo box in index order, so a test can check every listed
// scanner by name.
QStringList items(QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    return texts;
}

// Starts the real server process for each test; the window comes from ClientTest's listFrom and
// start helpers.
class RealServer : public ClientTest {
protected:
    // The real server on SANE's test backend (or the given configuration).
    static std::unique_ptr<lqtest::ServerProcess> startServer(const std::string& saneConfig = {})
    {
        // An empty saneConfig passes through unchanged.
        lqtest::ServerProcess::Options options;
        options.saneConfigDir = saneConfig;
        auto server = std::make_unique<lqtest::ServerProcess>(options);
        // EXPECT_TRUE is used because a fatal assertion may only return from a void function. A
        // failed start is still reported with the server's stderr, and the process is returned
        // either way.
        EXPECT_TRUE(server->start()) << server->stderrText();
        return server;
    }

    // The port as text, ready for the window's port field and for the patterns built from it.
    static QString port(const lqtest::ServerProcess& server) { return QString::number(server.tcpPort()); }
};

TEST_F(RealServer, ListsTheTwoTestScanners)
{
    auto server = startServer();
    Tfrm_Main& main = listFrom("127.0.0.1", port(*server));
    // SANE's test backend lists two devices. On a mismatch, the failure prints the window's status
    // text and the whole server log.
    ASSERT_EQ(main.servers().cmb_Scanner->count(), 2) << main.statusText().toStdString() << "\n"
                                                      << lqtest::readFile(server->logPath());
    for (const QString& name : items(main.servers().cmb_Scanner))
        EXPECT_TRUE(name.contains("test:")) << name.toStdString();
    // Listing scanners leaves none chosen, so the current index stays at -1.
    EXPECT_EQ(main.servers().cmb_Scanner->currentIndex(), -1);
    EXPECT_EQ(main.statusText(), "Ready");
    EXPECT_FALSE(main.statusIsError());
    EXPECT_TRUE(boxes.empty());

    // Each step of the listing is a CRLF-ended log line. The ".*" before each step skips the
    // line's prefix and any other lines. Host, port and both scanner names are escaped so that
    // their dots and colons match literally.
    const QString expected = "Receiving scanners list\r\n.*\tConnecting to server: " +
                             QRegularExpression::escape("127.0.0.1:" + port(*server)) +
                             "\r\n.*\tTrying to receive scanner's list...\r\n.*\t\t" +
                             QRegularExpression::escape(main.servers().cmb_Scanner->itemText(0)) + "\r\n.*\t\t" +
                             QRegularExpression::escape(main.servers().cmb_Scanner->itemText(1)) +
                             "\r\n.*\tScanners list received\r\n.*\tDisconnecting\r\n";
    // DotMatchesEverythingOption lets ".*" cross line ends, so other lines may sit between the
    // steps while their order still holds.
    EXPECT_TRUE(
        QRegularExpression(expected, QRegularExpression::DotMatchesEverythingOption).match(clientLog()).hasMatch())
        << clientLog().toStdString();
}

TEST_F(RealServer, AServerWithoutScanners)
{
    lqtest::TempTree dir;
    // An empty dll.conf in a copy of the SANE configuration gives the backend no drivers to load,
    // so the server finds no devices.
    const std::string sane = lqtest::saneConfigCopy(dir.path(), {});
    lqtest::writeFile(sane + "/dll.conf", "");
    auto server = startServer(sane);
    Tfrm_Main& main = listFrom("127.0.0.1", port(*server));
    EXPECT_EQ(main.statusText(),
              "This server doesn't have any TWAIN devices or TWAIN operation error occured on server");
    EXPECT_TRUE(main.statusIsError());
    EXPECT_EQ(main.servers().cmb_Scanner->count(), 0);
}

TEST_F(RealServer, ABusyServer)
{
    auto server = startServer();
    // Another client holds the one session: connected, version sent.
    const int other = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server->tcpPort());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(other, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::array<unsigned char, 4 + lq::VersionBlock::kSize> opening{0, 0, 0, 16};
    const auto version = lq::VersionBlock{2, 30, 0, 0}.encode();
    std::copy(version.begin(), version.end(), opening.begin() + 4);
    ASSERT_EQ(::send(other, opening.data(), opening.size(), 0), static_cast<ssize_t>(opening.size()));
    std::array<unsigned char, 4> verdict{};
    // MSG_WAITALL blocks until all four verdict bytes have come. The server has therefore taken
    // this client's session before the window connects.
    ASSERT_EQ(::recv(other, verdict.data(), verdict.size(), MSG_WAITALL), 4);

    Tfrm_Main& main = listFrom("127.0.0.1", port(*server));
    EXPECT_EQ(main.statusText(), "Selected server busied by another user. Try another server or wait please.");
    EXPECT_TRUE(main.statusIsError());
    EXPECT_TRUE(boxes.empty());
    ::close(other);
}

TEST_F(RealServer, RecentServerAndLastScannerAreRestored)
{
    auto server = startServer();
    // Nothing listens on this free port, so entry 0 is a server that cannot be reached.
    const std::uint16_t closed = lqtest::freeTcpPort();
    storeServers({{"127.0.0.1", QString::number(closed)}, {"127.0.0.1", port(*server)}});
    {
        // The block ends this QSettings object before start(), so the two values are written out
        // before the window reads them.
        QSettings settings("Brightfen", "Lanternquill");
        settings.setValue("RecentServer", 1);
        settings.setValue("LastScanner", 1);
    }
    start();
    ASSERT_TRUE(waitIdle());
    Tfrm_Main& main = shell->main();
    EXPECT_EQ(main.servers().cmb_Server->currentIndex(), 1);
    ASSERT_EQ(main.servers().cmb_Scanner->count(), 2);
    // LastScanner 1 brings back the second of the two scanners.
    EXPECT_EQ(main.servers().cmb_Scanner->currentIndex(), 1);

    // The user's choices are remembered; a new server selects its first scanner.
    main.servers().cmb_Scanner->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which Qt fires only for a user's choice. Emitting
    // it by hand runs the window's handler as a click would.
    emit main.servers().cmb_Scanner->activated(0);
    main.servers().cmb_Server->setCurrentIndex(0);
    emit main.servers().cmb_Server->activated(0);
    ASSERT_TRUE(waitIdle());
    // Choosing the unreachable server empties the scanner list and shows the communication error.
    EXPECT_EQ(main.servers().cmb_Scanner->count(), 0);
    EXPECT_EQ(main.statusText(), "Can't communicate with server. Check your server and network connections");
    main.servers().cmb_Server->setCurrentIndex(1);
    emit main.servers().cmb_Server->activated(1);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(main.servers().cmb_Scanner->currentIndex(), 0);

    QSettings settings("Brightfen", "Lanternquill");
    // RecentServer is 1 again because the last server chosen was index 1. LastScanner is 0 from
    // the user's pick before the server changed.
    EXPECT_EQ(settings.value("RecentServer").toInt(), 1);
    EXPECT_EQ(settings.value("LastScanner").toInt(), 0);
}

}  // namespace

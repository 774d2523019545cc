// The server list dialog: adding, deleting with renumbering, the Delete
// button, and answers to a network search.
#include <QCoreApplication>
#include <QGroupBox>
#include <QHostAddress>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QSettings>
#include <QUdpSocket>

#include <optional>

#include "client/window/Unitaddserver.h"
#include "tests/client/ClientFixture.h"
#include "tests/server/ServerProcess.h"

namespace {

using Entry = std::pair<QString, QString>;  // host, port (null: no Port value)

// Entries are read as Server1/Port1, Server2/Port2, … until the first missing ServerN. A missing
// PortN gives a null QString, which the tests keep apart from an empty one.
std::vector<Entry> storedEntries()
{
    QSettings settings("Brightfen", "Lanternquill");
    std::vector<Entry> entries;
    for (int n = 1; settings.contains("Server" + QString::number(n)); ++n) {
        const QString port = "Port" + QString::number(n);
        entries.emplace_back(settings.value("Server" + QString::number(n)).toString(),
                             settings.contains(port) ? settings.value(port).toString() : QString());
    }
    // Nothing may be left behind the list.
    const int next = static_cast<int>(entries.size()) + 1;
    // A PortN left one past the last server would mean a delete did not renumber or remove all
    // keys, so it fails the test.
    EXPECT_FALSE(settings.contains("Port" + QString::number(next)));
    return entries;
}

QStringList listed(Tfrm_AddServer& dialog)
{
    QStringList texts;
    for (int i = 0; i < dialog.ListBox1->count(); ++i) texts << dialog.ListBox1->item(i)->text();
    return texts;
}

void moveMouse(QWidget* widget)
{
    // The move at (5, 5) with no buttons is sent synchronously. The dialog's mouse-move handling
    // has run before the next line checks the Delete button.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

class ServerList : public ClientTest {
protected:
    // Starts the client on first use and shows the dialog, so the same dialog object is reused
    // across cases within one test.
    Tfrm_AddServer& dialog()
    {
        if (!shell) start();
        Tfrm_AddServer& d = shell->addServer();
        d.show();
        return d;
    }

    void add(Tfrm_AddServer& d, const QString& host, const QString& port)
    {
        d.edt_Server->setText(host);
        d.edt_Port->setText(port);
        // The port field is filled too, so each call tests a host and port pair the way a user
        // would enter it.
        d.btn_Left->click();
    }
};

TEST_F(ServerList, AddedServersAreStoredInOrder)
{
    Tfrm_AddServer& d = dialog();
    // A fresh dialog offers 8900 as the port.
    EXPECT_EQ(d.edt_Port->text(), "8900");
    add(d, "scan1", "8900");
    add(d, "scan2", "9000");
    EXPECT_EQ(storedEntries(), (std::vector<Entry>{{"scan1", "8900"}, {"scan2", "9000"}}));
    EXPECT_EQ(listed(d), QStringList({"scan1:8900", "scan2:9000"}));
    // After adding, the host field keeps the last name typed.
    EXPECT_EQ(d.edt_Server->text(), "scan2");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ServerList, AddChecksThePortFirstThenTheName)
{
    Tfrm_AddServer& d = dialog();
    // A bad port with a name, a bad port without a name, then a good port without a name. The
    // middle call shows the port error wins when both fields are wrong.
    add(d, "scan1", "90x0");
    add(d, "", "90x0");
    add(d, "", "9000");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].title, "Error");
    EXPECT_EQ(boxes[0].text, "Port should be integer number");
    EXPECT_EQ(boxes[1].text, "Port should be integer number");
    EXPECT_EQ(boxes[2].text, "You haven't specified server name or address");
    EXPECT_TRUE(storedEntries().empty());
}

TEST_F(ServerList, DeleteRemovesTheFirstMatchAndRenumbers)
{
    struct Case {
        const char* name;
        std::vector<Entry> before;
        QString deleted;
        std::vector<Entry> after;
    };
    // An entry without a port is listed with port 8900 and deleted through that text. Of two
    // identical entries only the first goes. Host names are matched with case.
    const Case cases[] = {
        {"first of three, an entry without a port keeps none",
         {{"a", "8900"}, {"b", QString()}, {"c", "9000"}},
         "a:8900",
         {{"b", QString()}, {"c", "9000"}}},
        {"an entry without a port is deleted through port 8900",
         {{"a", "1"}, {"b", QString()}, {"c", "2"}},
         "b:8900",
         {{"a", "1"}, {"c", "2"}}},
        {"the same server twice", {{"x", "9000"}, {"x", "9000"}}, "x:9000", {{"x", "9000"}}},
        {"letter case counts", {{"Host", "1"}, {"host", "1"}}, "host:1", {{"Host", "1"}}},
        {"last entry", {{"a", "1"}, {"b", "2"}}, "b:2", {{"a", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are cleared per case. FormShow reloads the reused dialog's list from the newly
        // stored entries.
        QSettings("Brightfen", "Lanternquill").clear();
        std::vector<std::pair<QString, QString>> store(c.before.begin(), c.before.end());
        storeServers(store);
        Tfrm_AddServer& d = dialog();
        d.FormShow();
        const auto items = d.ListBox1->findItems(c.deleted, Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty());
        d.ListBox1->setCurrentItem(items.constFirst());
        // The slot is called directly rather than through a click, so the button's enabled state
        // does not block it.
        d.btn_DeleteClick();
        EXPECT_EQ(storedEntries(), c.after);
    }
}

TEST_F(ServerList, DeleteButtonFollowsTheSelectionOnMouseMoves)
{
    storeServers({{"a", "1"}, {"b", "2"}});
    Tfrm_AddServer& d = dialog();
    // Selecting a row alone leaves Delete disabled; only a mouse move over the list enables it.
    EXPECT_FALSE(d.btn_Delete->isEnabled());
    d.ListBox1->setCurrentRow(0);
    EXPECT_FALSE(d.btn_Delete->isEnabled());
    moveMouse(d.ListBox1->viewport());
    EXPECT_TRUE(d.btn_Delete->isEnabled());
    d.btn_Delete->click();
    EXPECT_EQ(listed(d), QStringList({"b:2"}));
    // Still enabled until the mouse moves; pressing it then does nothing.
    EXPECT_TRUE(d.btn_Delete->isEnabled());
    d.btn_Delete->click();
    EXPECT_EQ(listed(d), QStringList({"b:2"}));
    // A move over the group box outside the list, with the deleted row gone, disables the button
    // again.
    moveMouse(d.gb_Servers);
    EXPECT_FALSE(d.btn_Delete->isEnabled());
}

// Plays the servers' side of a search on loopback.
class Responder {
public:
    // Binds a loopback UDP socket on a system-chosen port, which the tests store as DiscoveryPort.
    Responder() { socket_.bind(QHostAddress::LocalHost, 0); }
    quint16 port() const { return socket_.localPort(); }

    // The next request that arrives, or nothing within the time.
    std::optional<QNetworkDatagram> request(std::chrono::milliseconds time = std::chrono::seconds(10))
    {
        // Returns nothing if no datagram is pending within the time. Events are processed
        // meanwhile so the client can send.
        if (!processEventsUntil([this] { return socket_.hasPendingDatagrams(); }, time)) return std::nullopt;
        return socket_.receiveDatagram();
    }

    void answer(const QNetworkDatagram& request, const QByteArray& text)
    {
        // Replies go to the request's sender address and port, that is, the client's discovery
        // socket.
        socket_.writeDatagram(text, request.senderAddress(), static_cast<quint16>(request.senderPort()));
    }

private:
    QUdpSocket socket_;
};

class Discovery : public ServerList {
protected:
    static bool wait(const std::function<bool()>& pred) { return waitFor(pred, std::chrono::seconds(10)); }
};

TEST_F(Discovery, AnswersAreStoredOnceInArrivalOrder)
{
    Responder servers;
    QUdpSocket probe;
    // The bound port is read and then released so the client can bind the same local port itself.
    probe.bind(QHostAddress::LocalHost, 0);
    const quint16 clientPort = probe.localPort();
    probe.close();
    {
        // The block ends the QSettings object so the values are written before the dialog reads
        // them.
        QSettings settings("Brightfen", "Lanternquill");
        settings.setValue("DiscoveryAddress", "127.0.0.1");
        settings.setValue("DiscoveryPort", servers.port());
        settings.setValue("DiscoveryLocalPort", clientPort);
    }
    Tfrm_AddServer& d = dialog();

    d.btn_Search->click();
    const auto first = servers.request();
    ASSERT_TRUE(first.has_value()) << "no search request arrived";
    EXPECT_EQ(first->data(), QByteArray("Lanternquill"));
    EXPECT_EQ(first->senderPort(), clientPort);
    servers.answer(*first, "10.0.0.8:9000");
    servers.answer(*first, "10.0.0.7:8900");
    // Two answers give two entries, in the order they were sent.
    ASSERT_TRUE(wait([&] { return d.ListBox1->count() == 2; }));

    // A second search goes out from the same socket; the same answers add nothing.
    d.btn_Search->click();
    const auto second = servers.request();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->senderPort(), clientPort);
    servers.answer(*second, "10.0.0.8:9000");
    servers.answer(*second, "10.0.0.7:8900");
    servers.answer(*second, "10.0.0.9");
    servers.answer(*second, QByteArray(256, 'x'));
    ASSERT_TRUE(wait([&] { return d.ListBox1->count() == 3; }));

    // Answers keep arriving after the dialog has closed.
    d.close();
    servers.answer(*second, "10.0.0.10:");
    ASSERT_TRUE(wait([&] { return storedEntries().size() == 4; }));

    EXPECT_EQ(
        storedEntries(),
        (std::vector<Entry>{{"10.0.0.8", "9000"}, {"10.0.0.7", "8900"}, {"10.0.0.9", "8900"}, {"10.0.0.10", ""}}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Discovery, ATakenLocalPortShowsTheErrorAndSendsNothing)
{
    Responder servers;
    QUdpSocket taken;
    // Holding the port on AnyIPv4 makes the client's bind to it fail.
    ASSERT_TRUE(taken.bind(QHostAddress::AnyIPv4, 0));
    {
        QSettings settings("Brightfen", "Lanternquill");
        settings.setValue("DiscoveryAddress", "127.0.0.1");
        settings.setValue("DiscoveryPort", servers.port());
        settings.setValue("DiscoveryLocalPort", taken.localPort());
    }
    Tfrm_AddServer& d = dialog();
    d.btn_Search->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    // Within 300 ms no request may arrive, and the button is usable again.
    EXPECT_FALSE(servers.request(std::chrono::milliseconds(300)).has_value());
    EXPECT_TRUE(d.btn_Search->isEnabled());
}

TEST_F(Discovery, ASearchThatCannotGoOutSaysSo)
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    {
        QSettings settings("Brightfen", "Lanternquill");
        // The box text must name the address that could not be used.
        settings.setValue("DiscoveryAddress", "not-an-address");
        settings.setValue("DiscoveryLocalPort", probe.localPort());
    }
    probe.close();
    Tfrm_AddServer& d = dialog();
    d.btn_Search->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].title, "Error");
    EXPECT_TRUE(boxes[0].text.contains("not-an-address")) << boxes[0].text.toStdString();
    EXPECT_TRUE(d.btn_Search->isEnabled());
}

}  // namespace

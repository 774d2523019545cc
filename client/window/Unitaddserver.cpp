/*
 * Builds the server list dialog, with the stored servers on one side (plus Search and Delete) and
 * a form for host and port on the other. Every change goes straight to ServerListSettings, after
 * which FormShow reloads the list from storage, so the list never holds entries of its own. A
 * search binds a UDP socket once and sends one discovery request. IdUDPServer1UDPRead later adds
 * each new answering server the same way. Delete follows the selection only through mouse moves
 * seen by the event filter.
 */
#include "client/window/Unitaddserver.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QShowEvent>
#include <QUdpSocket>
#include <QVBoxLayout>

#include "client/settings/ServerListSettings.h"
#include "client/window/MessageBoxes.h"
#include "client/window/Named.h"
#include "client/window/WindowFont.h"
#include "common/Discovery.h"

namespace {

constexpr int kClientWidth = 545;
constexpr int kClientHeight = 292;

}  // namespace

Tfrm_AddServer::Tfrm_AddServer(QWidget* parent) : QDialog(parent)
{
    setObjectName("Tfrm_AddServer");
    setFont(WindowFont::font());
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setModal(true);

    gb_Servers = named(new QGroupBox(this), "gb_Servers");
    ListBox1 = named(new QListWidget(gb_Servers), "ListBox1");
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    btn_Search = named(new QPushButton(gb_Servers), "btn_Search");
    btn_Delete = named(new QPushButton(gb_Servers), "btn_Delete");
    // Only a mouse move over a watched area, checked in FormMouseMove, enables it, and only once
    // an entry is selected.
    btn_Delete->setEnabled(false);
    btn_Search->setAutoDefault(false);
    // With no auto-default on the other buttons, Enter presses only btn_Left, the default.
    btn_Delete->setAutoDefault(false);
    auto* serverButtons = new QHBoxLayout;
    serverButtons->addWidget(btn_Search);
    serverButtons->addWidget(btn_Delete);
    auto* servers = new QVBoxLayout(gb_Servers);
    servers->addWidget(ListBox1, 1);
    servers->addLayout(serverButtons);

    gb_NewServer = named(new QGroupBox(this), "gb_NewServer");
    lbl_Hint = named(new QLabel(gb_NewServer), "lbl_Hint");
    lbl_Hint->setWordWrap(true);
    lbl_Server = named(new QLabel(gb_NewServer), "lbl_Server");
    edt_Server = named(new QLineEdit(gb_NewServer), "edt_Server");
    lbl_Port = named(new QLabel(gb_NewServer), "lbl_Port");
    edt_Port = named(new QLineEdit(gb_NewServer), "edt_Port");
    edt_Port->setText("8900");
    lbl_Server->setBuddy(edt_Server);
    lbl_Port->setBuddy(edt_Port);
    btn_Left = named(new QPushButton(gb_NewServer), "btn_Left");
    btn_Left->setDefault(true);
    auto* newServer = new QGridLayout(gb_NewServer);
    newServer->addWidget(lbl_Hint, 0, 0, 1, 2);
    newServer->addWidget(lbl_Server, 1, 0);
    newServer->addWidget(edt_Server, 1, 1);
    newServer->addWidget(lbl_Port, 2, 0);
    newServer->addWidget(edt_Port, 2, 1);
    newServer->addWidget(btn_Left, 3, 1, Qt::AlignRight);
    // The empty fifth row takes the spare height, which keeps the form at the top of its group.
    newServer->setRowStretch(4, 1);
    newServer->setColumnStretch(1, 1);

    btn_Close = named(new QPushButton(this), "btn_Close");
    btn_Close->setAutoDefault(false);
    auto* groups = new QHBoxLayout;
    groups->addWidget(gb_Servers, 1);
    groups->addWidget(gb_NewServer, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btn_Close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups, 1);
    layout->addLayout(bottom);

    IdUDPServer1 = named(new QUdpSocket(this), "IdUDPServer1");

    retranslateUi();
    setFixedSize(kClientWidth, kClientHeight);

    connect(btn_Left, &QPushButton::clicked, this, &Tfrm_AddServer::btn_LeftClick);
    connect(btn_Delete, &QPushButton::clicked, this, &Tfrm_AddServer::btn_DeleteClick);
    connect(btn_Search, &QPushButton::clicked, this, &Tfrm_AddServer::btn_SearchClick);
    connect(btn_Close, &QPushButton::clicked, this, &Tfrm_AddServer::btn_CloseClick);
    connect(IdUDPServer1, &QUdpSocket::readyRead, this, &Tfrm_AddServer::IdUDPServer1UDPRead);

    // Mouse moves over the dialog, its groups and the list drive the Delete button.
    for (QWidget* area : {static_cast<QWidget*>(this), static_cast<QWidget*>(gb_Servers),
                          static_cast<QWidget*>(gb_NewServer), ListBox1->viewport()}) {
        // Tracking makes Qt send moves even with no button pressed. The list's mouse events arrive
        // at its viewport, not the list itself.
        area->setMouseTracking(true);
        area->installEventFilter(this);
    }
}

void Tfrm_AddServer::retranslateUi()
{
    setWindowTitle(qtTrId("addserver.Tfrm_AddServer.caption"));
    gb_Servers->setTitle(qtTrId("addserver.gb_Servers.caption"));
    btn_Search->setText(qtTrId("addserver.btn_Search.caption"));
    btn_Delete->setText(qtTrId("addserver.btn_Delete.caption"));
    gb_NewServer->setTitle(qtTrId("addserver.gb_NewServer.caption"));
    lbl_Hint->setText(qtTrId("addserver.lbl_Hint.caption"));
    lbl_Server->setText(qtTrId("addserver.lbl_Server.caption"));
    lbl_Port->setText(qtTrId("addserver.lbl_Port.caption"));
    btn_Left->setText(qtTrId("addserver.btn_Left.caption"));
    btn_Close->setText(qtTrId("addserver.btn_Close.caption"));
}

void Tfrm_AddServer::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) retranslateUi();
    QDialog::changeEvent(event);
}

void Tfrm_AddServer::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

bool Tfrm_AddServer::eventFilter(QObject* watched, QEvent* event)
{
    // A move in any watched area rechecks the selection, and the event is not consumed.
    if (event->type() == QEvent::MouseMove) FormMouseMove();
    return QDialog::eventFilter(watched, event);
}

void Tfrm_AddServer::FormShow()
{
    // The list is cleared and filled anew from a fresh settings object on every show and after
    // every change.
    ListBox1->clear();
    for (const ServerEntry& entry : ServerListSettings().entries()) ListBox1->addItem(entry.displayText());
}

void Tfrm_AddServer::btn_LeftClick()
{
    bool ok = false;
    // Only whether the text parses as an integer is checked here, so 89x0 or an empty field fails.
    edt_Port->text().toInt(&ok);
    // The port is checked before the host, so with both wrong only the port message shows.
    if (!ok) {
        MessageBoxes::show(this, QMessageBox::Critical, qtTrId("addserver.IDS_1"), qtTrId("addserver.IDS_2"));
        return;
    }
    if (edt_Server->text().isEmpty()) {
        MessageBoxes::show(this, QMessageBox::Critical, qtTrId("addserver.IDS_1"), qtTrId("addserver.IDS_0"));
        return;
    }
    ServerListSettings().add(edt_Server->text(), edt_Port->text());
    FormShow();
}

void Tfrm_AddServer::btn_DeleteClick()
{
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    if (selected.isEmpty()) return;
    // Passes the text the list shows for the entry, in the form displayText gave it when the list
    // was loaded.
    ServerListSettings().remove(selected.constFirst()->text());
    FormShow();
}

void Tfrm_AddServer::btn_SearchClick()
{
    const ServerListSettings settings;
    // A socket already bound by an earlier search is reused. Only the first search binds, on every
    // IPv4 interface at the configured local port.
    if (IdUDPServer1->state() != QAbstractSocket::BoundState &&
        !IdUDPServer1->bind(QHostAddress(QHostAddress::AnyIPv4), settings.discoveryLocalPort())) {
        MessageBoxes::show(this, QMessageBox::Critical, qtTrId("std.Error"), IdUDPServer1->errorString());
        return;
    }
    // A search that cannot go out (a DiscoveryAddress that is no IPv4
    // address, no route) says so instead of waiting for answers in vain.
    const QHostAddress target(settings.discoveryAddress());
    if (target.protocol() != QAbstractSocket::IPv4Protocol) {
        MessageBoxes::show(this, QMessageBox::Critical, qtTrId("std.Error"),
                           "DiscoveryAddress \"" + settings.discoveryAddress() + "\" is not an IPv4 address");
        return;
    }
    // Answers are not awaited here: they arrive at the bound socket and are handled in
    // IdUDPServer1UDPRead, even after the dialog has been closed.
    const QByteArray request = QByteArray::fromStdString(lq::DiscoveryRequest::payload());
    if (IdUDPServer1->writeDatagram(request, target, settings.discoveryPort()) < 0)
        MessageBoxes::show(this, QMessageBox::Critical, qtTrId("std.Error"), IdUDPServer1->errorString());
}

void Tfrm_AddServer::btn_CloseClick()
{
    reject();
}

void Tfrm_AddServer::FormMouseMove()
{
    btn_Delete->setEnabled(!ListBox1->selectedItems().isEmpty());
}

void Tfrm_AddServer::IdUDPServer1UDPRead()
{
    while (IdUDPServer1->hasPendingDatagrams()) {
        const QByteArray data = IdUDPServer1->receiveDatagram().data();
        const auto reply = lq::DiscoveryReply::parse(data.constData(), static_cast<std::size_t>(data.size()));
        // A datagram that does not parse as a discovery reply is dropped, and the rest of the
        // batch is still read.
        if (!reply) continue;
        // The answer of a server already listed (as the list shows it) is dropped.
        const QString text = QString::fromLatin1(reply->text);
        // FormShow reloads the list after each addition. A second answer from the same server in
        // the same batch is therefore already listed and dropped, provided its text matches the
        // list's display form.
        if (!ListBox1->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty()) continue;
        // The reply's host and port are stored, not the text used for the duplicate check.
        ServerListSettings().add(QString::fromLatin1(reply->host), QString::fromLatin1(reply->port));
        FormShow();
    }
}

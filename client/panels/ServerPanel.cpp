/*
 * Shows the stored servers and the scanners the chosen server listed in two combo boxes, and
 * writes the chosen positions to the main settings. Choosing a server by hand stores it and asks
 * the host to connect and list scanners, handing it a step that chooses the first scanner;
 * LoadServerList hands it a step that restores the stored scanner instead. scannersListed only
 * appends names, so the scanner list has to be emptied first, which prepareListing does.
 */
#include "client/panels/ServerPanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/settings/MainSettings.h"
#include "client/settings/ServerListSettings.h"

ServerPanel::ServerPanel(QWidget* parent) : ChoicePanel(parent)
{
    using C = ScanChoices;
    setObjectName("ServerPanel");
    ChoiceBindings& b = bindings_;
    gb_ServerScanner = b.control<QGroupBox>(this, "gb_ServerScanner", {"main.gb_ServerScanner.caption"});
    QGroupBox* g = gb_ServerScanner;
    cmb_Server = b.position(g, "cmb_Server", &C::server, {nullptr, "main.cmb_Server.hint"});
    spd_AddServer = b.control<QToolButton>(g, "spd_AddServer", {nullptr, "main.spd_AddServer.hint"});
    spd_AddServer->setText("...");
    cmb_Scanner = b.position(g, "cmb_Scanner", &C::scanner, {nullptr, "main.cmb_Scanner.hint"});

    auto* grid = new QGridLayout(g);
    setGroupMargins(grid);
    grid->addWidget(cmb_Server, 0, 0);
    grid->addWidget(spd_AddServer, 0, 1);
    grid->addWidget(cmb_Scanner, 1, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(g);
}

bool ServerPanel::loadServers()
{
    cmb_Server->clear();
    const QList<ServerEntry> entries = ServerListSettings().entries();
    for (const ServerEntry& entry : entries) cmb_Server->addItem(entry.displayText());
    // Nothing shows as chosen until a stored position is restored; with no recent server stored
    // the box stays blank.
    cmb_Server->setCurrentIndex(-1);
    if (entries.isEmpty()) return false;
    // recentServer gives an optional position; a position outside the new list chooses nothing.
    if (const auto recent = MainSettings().recentServer()) chooseServer(*recent);
    return true;
}

void ServerPanel::rememberServer()
{
    // The position, not the text, is stored, so it matches the same server only while the stored
    // list keeps its order.
    MainSettings().setRecentServer(cmb_Server->currentIndex());
}

void ServerPanel::rememberScanner()
{
    MainSettings().setLastScanner(cmb_Scanner->currentIndex());
}

void ServerPanel::restoreLastScanner()
{
    if (const auto last = MainSettings().lastScanner()) chooseScanner(*last);
}

void ServerPanel::chooseServer(int position)
{
    ChoiceBindings::select(cmb_Server, position);
}

void ServerPanel::chooseScanner(int position)
{
    ChoiceBindings::select(cmb_Scanner, position);
}

void ServerPanel::prepareListing()
{
    // A listing needs a server: with none chosen and at least one present, the first is taken, so
    // serverText is not empty.
    if (cmb_Server->currentIndex() < 0 && cmb_Server->count() > 0) cmb_Server->setCurrentIndex(0);
    cmb_Scanner->clear();
}

void ServerPanel::scannersListed(const QStringList& names)
{
    cmb_Scanner->addItems(names);
    // The new names are left unchosen until the host's follow-up step or the user picks one.
    cmb_Scanner->setCurrentIndex(-1);
}

QString ServerPanel::serverText() const
{
    return cmb_Server->currentText();
}

QString ServerPanel::scannerText() const
{
    return cmb_Scanner->currentText();
}

void ServerPanel::connectControls()
{
    connect(cmb_Server, &QComboBox::activated, this, &ServerPanel::cmb_ServerSelect);
    connect(cmb_Scanner, &QComboBox::activated, this, &ServerPanel::cmb_ScannerSelect);
}

void ServerPanel::LoadServerList()
{
    if (!loadServers()) {
        // With no server stored, the status reports it as an error and no connection is tried.
        host_->ShowStatus(qtTrId("main.IDS_7"), true);
        return;
    }
    // The step handed to the host restores the stored scanner, unlike cmb_ServerSelect, which
    // takes the first one.
    host_->ConnectAndListScanners([this] { RestoreLastScanner(); });
}

void ServerPanel::cmb_ServerSelect()
{
    rememberServer();
    host_->ConnectAndListScanners([this] { chooseScanner(0); });
}

void ServerPanel::cmb_ScannerSelect()
{
    rememberScanner();
}

void ServerPanel::RestoreLastScanner()
{
    restoreLastScanner();
}

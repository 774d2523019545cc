/*
 * Keeps the server list as numbered ServerN and optional PortN values in QSettings, and reads the
 * discovery address and ports. count walks the numbers from 1 up to the first missing ServerN.
 * entries, add and remove all depend on that count, so remove moves later entries down and keeps
 * the numbering without gaps. A missing port stands for the default session port, both in display
 * texts and in split.
 */
#include "client/settings/ServerListSettings.h"

#include "common/Discovery.h"
#include "common/Protocol.h"

namespace {

QString serverKey(int n)
{
    return "Server" + QString::number(n);
}
QString portKey(int n)
{
    return "Port" + QString::number(n);
}
const QString kDefaultPort = QString::number(lq::protocol::kDefaultSessionPort);

}  // namespace

QString ServerEntry::displayText() const
{
    // A missing PortN shows the default port, while an empty stored port shows as "host:".
    return host + ":" + port.value_or(kDefaultPort);
}

ServerListSettings::ServerListSettings() : settings_("Brightfen", "Lanternquill") {}

int ServerListSettings::count() const
{
    int n = 0;
    while (settings_.contains(serverKey(n + 1))) ++n;
    return n;
}

QList<ServerEntry> ServerListSettings::entries() const
{
    QList<ServerEntry> list;
    const int n = count();
    for (int i = 1; i <= n; ++i) {
        ServerEntry entry;
        entry.host = settings_.value(serverKey(i)).toString();
        // port stays empty when PortN is absent, which keeps "no port" apart from an empty one.
        if (settings_.contains(portKey(i))) entry.port = settings_.value(portKey(i)).toString();
        list.append(entry);
    }
    return list;
}

void ServerListSettings::add(const QString& host, const QString& port)
{
    const int n = count() + 1;
    settings_.setValue(serverKey(n), host);
    settings_.setValue(portKey(n), port);
    settings_.sync();
}

bool ServerListSettings::remove(const QString& text)
{
    const auto [host, port] = split(text);
    const int n = count();
    bool removed = false;
    for (int i = 1; i <= n; ++i) {
        const bool hasPort = settings_.contains(portKey(i));
        if (!removed) {
            // An entry without PortN matches a text whose port is the default: "scan1" splits to
            // scan1 and the default, and so matches Server3=scan1 when there is no Port3.
            const bool samePort = hasPort ? settings_.value(portKey(i)).toString() == port : port == kDefaultPort;
            if (settings_.value(serverKey(i)).toString() == host && samePort) {
                settings_.remove(serverKey(i));
                settings_.remove(portKey(i));
                removed = true;
            }
            continue;
        }
        // Each later entry moves to i-1; removing entry 2 of 4 moves 3 to 2 and 4 to 3 and deletes
        // Server4.
        settings_.setValue(serverKey(i - 1), settings_.value(serverKey(i)));
        settings_.remove(serverKey(i));
        // Slot i-1 holds no PortN at this point, so an entry stored without a port stays without
        // one.
        if (hasPort) {
            settings_.setValue(portKey(i - 1), settings_.value(portKey(i)));
            settings_.remove(portKey(i));
        }
    }
    settings_.sync();
    return removed;
}

std::pair<QString, QString> ServerListSettings::split(const QString& text)
{
    const qsizetype colon = text.indexOf(':');
    // Only the first colon splits; "host:" gives an empty port, not the default.
    if (colon < 0) return {text, kDefaultPort};
    return {text.left(colon), text.mid(colon + 1)};
}

QString ServerListSettings::discoveryAddress() const
{
    const QString address = settings_.value("DiscoveryAddress").toString().trimmed();
    // An empty or blank value falls back to the broadcast address.
    return address.isEmpty() ? QStringLiteral("255.255.255.255") : address;
}

std::uint16_t ServerListSettings::portValue(const QString& name, std::uint16_t fallback) const
{
    bool ok = false;
    const int port = settings_.value(name).toString().toInt(&ok);
    // A non-number, 0, or a value above 65535 such as "70000" gives the fallback.
    return ok && port > 0 && port <= 65535 ? static_cast<std::uint16_t>(port) : fallback;
}

std::uint16_t ServerListSettings::discoveryPort() const
{
    return portValue("DiscoveryPort", lq::kDiscoveryServerPort);
}

std::uint16_t ServerListSettings::discoveryLocalPort() const
{
    return portValue("DiscoveryLocalPort", lq::kDiscoveryClientPort);
}

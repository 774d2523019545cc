#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include <QList>
#include <QSettings>
#include <QString>

// One stored server: values ServerN and (optionally) PortN.
struct ServerEntry {
    QString host;
    std::optional<QString> port;

    // host:port, with "8900" for a missing port: the text every list shows.
    QString displayText() const;
};

// The stored server list and the discovery values of the server list dialog,
// in QSettings("Brightfen", "Lanternquill"). Entries are numbered from 1; the
// first missing ServerN ends the list.
class ServerListSettings {
public:
    ServerListSettings();

    QList<ServerEntry> entries() const;

    // Appends an entry under the first free number; port is stored as given,
    // also when empty.
    void add(const QString& host, const QString& port);

    // Deletes the first entry whose display text equals text exactly and moves
    // every later entry down by one. Returns false when none matched.
    bool remove(const QString& text);

    // host and port of a display text or session target: split at the first
    // ":", the port being "8900" when there is none.
    static std::pair<QString, QString> split(const QString& text);

    // Where a search is sent and the local port it is sent from.
    QString discoveryAddress() const;
    std::uint16_t discoveryPort() const;
    std::uint16_t discoveryLocalPort() const;

private:
    int count() const;
    std::uint16_t portValue(const QString& name, std::uint16_t fallback) const;

    QSettings settings_;
};

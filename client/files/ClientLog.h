#pragma once

#include <QString>

// The client's diagnostic log and its data folder.
class ClientLog {
public:
    // Appends one entry to LanternquillClient.log in the data folder; safe from
    // any thread, never fails.
    static void write(const QString& message);

    // The folder "Brightfen/Lanternquill Standard" below the common
    // application data folder.
    static QString dataFolder();

    // Creates the data folder when it is missing; failures are ignored (the
    // log then stays silent).
    static void ensureDataFolder();
};

#pragma once

#include <chrono>
#include <cstdint>

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The real LanternquillServer on free loopback ports, with SANE's test
// backend and every folder of its own in a temporary folder.
class ServerProcess {
public:
    // saneConfigDir: the SANE configuration the server reads.
    explicit ServerProcess(const QString& saneConfigDir);
    ~ServerProcess();

    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // True when the server program has been built.
    static bool available();
    // A port nobody listens on right now.
    static std::uint16_t freeTcpPort();

    // Waits until the server accepts sessions; false when it ended or took too long.
    bool waitListening(std::chrono::milliseconds time = std::chrono::seconds(20));

    std::uint16_t port() const { return port_; }
    // The server's log and output, for failure messages.
    QString diagnostics();

    // A copy of the repository's SANE folder inside dir, to be edited.
    static QString copySaneConfig(const QString& dir);

private:
    QTemporaryDir dir_;
    QProcess process_;
    std::uint16_t port_ = 0;
};

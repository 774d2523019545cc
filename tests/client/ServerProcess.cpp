/*
 * Runs the real server as a child process inside the temporary directory held in dir_. A settings
 * file there gives it a free TCP port and a free UDP discovery port, and environment variables
 * point its home, config, data, runtime, temp and common-appdata folders into the same tree. A
 * test calls waitListening to poll the kernel's socket tables until that TCP port listens, and
 * diagnostics to read the merged output and service log. The destructor sends SIGTERM and falls
 * back to a kill.
 */
#include "ServerProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QUdpSocket>

#include <signal.h>

namespace {

bool listeningOn(std::uint16_t port)
{
    // Local address and state of each TCP socket; 0A is LISTEN.
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(table);
        if (!file.open(QIODevice::ReadOnly)) continue;
        // The first line of each table is a header.
        file.readLine();
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            if (fields.size() < 4) continue;
            const QByteArray local = fields[1];
            bool ok = false;
            // The local address field ends in ":" and the port in hexadecimal. For example,
            // "…:22C4" gives 0x22C4 = 8900.
            const uint localPort = local.mid(local.lastIndexOf(':') + 1).toUInt(&ok, 16);
            if (ok && localPort == port && fields[3] == "0A") return true;
        }
    }
    return false;
}

std::uint16_t freeUdpPort()
{
    QUdpSocket socket;
    socket.bind(QHostAddress::LocalHost, 0);
    return socket.localPort();
}

}  // namespace

ServerProcess::ServerProcess(const QString& saneConfigDir)
{
    // The port is probed before the settings file is written. It is released again, so the server
    // can bind it.
    port_ = freeTcpPort();
    const QString root = dir_.path();
    for (const char* folder : {"home", "config", "data", "runtime", "tmp", "appdata/Brightfen/Lanternquill Server"})
        QDir(root).mkpath(folder);

    QFile settings(root + "/appdata/Brightfen/Lanternquill Server/Settings.ini");
    if (settings.open(QIODevice::WriteOnly)) {
        // The settings file is written with CR LF line ends.
        settings.write(QStringLiteral("[Server]\r\nPort=%1\r\nDiscoveryPort=%2\r\n")
                           .arg(port_)
                           .arg(freeUdpPort())
                           .toLatin1());
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("SANE_CONFIG_DIR", saneConfigDir);
    environment.insert("LANTERNQUILL_COMMON_APPDATA", root + "/appdata");
    environment.insert("LANTERNQUILL_PIPE", root + "/runtime/LanternquillPipe");
    environment.insert("HOME", root + "/home");
    environment.insert("XDG_CONFIG_HOME", root + "/config");
    environment.insert("XDG_DATA_HOME", root + "/data");
    environment.insert("XDG_RUNTIME_DIR", root + "/runtime");
    environment.insert("TEMP", root + "/tmp");
    environment.insert("TMPDIR", root + "/tmp");
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(LANTERNQUILL_SERVER_PATH, {});
}

ServerProcess::~ServerProcess()
{
    // A process that never started or has already exited needs no stopping.
    if (process_.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    // SIGTERM allows an orderly shutdown. After 10 s without exit the process is killed, with 5 s
    // more to reap it.
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool ServerProcess::available()
{
    return QFileInfo(LANTERNQUILL_SERVER_PATH).isExecutable();
}

std::uint16_t ServerProcess::freeTcpPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

bool ServerProcess::waitListening(std::chrono::milliseconds time)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < time.count()) {
        if (listeningOn(port_)) return true;
        // waitForFinished(20) also serves as the 20 ms pause between polls. A server that has
        // exited ends the wait with false at once.
        if (process_.state() == QProcess::NotRunning || process_.waitForFinished(20)) return false;
    }
    return false;
}

QString ServerProcess::diagnostics()
{
    QString text = QString::fromLocal8Bit(process_.readAll());
    QFile log(dir_.path() + "/appdata/Brightfen/Lanternquill Server/LanternquillService.log");
    // The merged output comes first, then the service log after a newline when the log can be
    // opened.
    if (log.open(QIODevice::ReadOnly)) text += "\n" + QString::fromLocal8Bit(log.readAll());
    return text;
}

QString ServerProcess::copySaneConfig(const QString& dir)
{
    const QString target = dir + "/sane";
    QDir().mkpath(target);
    const QDir source(LANTERNQUILL_SANE_CONFIG_DIR);
    // Only plain files are copied, not subfolders. The returned folder is what the constructor
    // takes as SANE_CONFIG_DIR.
    for (const QString& name : source.entryList(QDir::Files))
        QFile::copy(source.filePath(name), target + "/" + name);
    return target;
}

#include "SingleInstance.h"

#include <QDir>
#include <QLocalSocket>

namespace {

const QByteArray kActivate = "activate\n";
constexpr int kWaitMs = 2000;

// In the user's runtime folder when there is one, so that each user has an
// instance of their own; otherwise Qt's default place.
QString socketName(const QString& name)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists()) return runtime + "/" + name;
    return name;
}

QString lockPath(const QString& socket)
{
    return (QDir::isAbsolutePath(socket) ? socket : QDir::tempPath() + "/" + socket) + ".lock";
}

}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), name_(socketName(name)), lock_(lockPath(name_))
{
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
}

bool SingleInstance::activateRunning()
{
    // Held until listen(), so that two starts at once cannot both listen.
    lock_.lock();
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(kWaitMs)) return false;
    socket.write(kActivate);
    socket.waitForBytesWritten(kWaitMs);
    socket.disconnectFromServer();
    lock_.unlock();
    return true;
}

bool SingleInstance::listen()
{
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    bool listening = server_.listen(name_);
    if (!listening && server_.serverError() == QAbstractSocket::AddressInUseError) {
        // Left behind by an instance that crashed: nobody answered on it.
        QLocalServer::removeServer(name_);
        listening = server_.listen(name_);
    }
    lock_.unlock();
    return listening;
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine() == kActivate) emit activationRequested();
            }
        });
    }
}

#include "client/window/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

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
    : QObject(parent), name_(socketName(name)), lockPath_(lockPath(name_))
{
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
}

SingleInstance::~SingleInstance()
{
    unlock();
}

// An flock on a file that stays: the kernel drops it with its holder, also
// one that crashed, so there is no stale lock to detect and nothing to write
// or sync at every start.
void SingleInstance::lock()
{
    if (lockFd_ >= 0) return;
    lockFd_ = ::open(QFile::encodeName(lockPath_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0) return;
    while (::flock(lockFd_, LOCK_EX) != 0 && errno == EINTR) {}
}

void SingleInstance::unlock()
{
    if (lockFd_ < 0) return;
    ::close(lockFd_);
    lockFd_ = -1;
}

bool SingleInstance::activateRunning()
{
    // Held until listen(), so that two starts at once cannot both listen.
    lock();
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(kWaitMs)) return false;
    socket.write(kActivate);
    socket.waitForBytesWritten(kWaitMs);
    socket.disconnectFromServer();
    unlock();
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
    unlock();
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

#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// One client per user session: a local socket named after the program. A
// later start asks the running one to come to the front and then ends.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another instance runs; it has been asked to show its window.
    bool activateRunning();

    // Starts answering later starts (call when activateRunning gave false).
    bool listen();

signals:
    void activationRequested();

private:
    void acceptConnection();
    void lock();
    void unlock();

    QString name_;
    QString lockPath_;
    int lockFd_ = -1;
    QLocalServer server_;
};

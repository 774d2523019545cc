#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

// One client per user session: a local socket named after the program. A
// later start asks the running one to come to the front and then ends.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);

    // True when another instance runs; it has been asked to show its window.
    bool activateRunning();

    // Starts answering later starts (call when activateRunning gave false).
    bool listen();

signals:
    void activationRequested();

private:
    void acceptConnection();

    QString name_;
    QLockFile lock_;
    QLocalServer server_;
};

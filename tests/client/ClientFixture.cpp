/*
 * Gives each client test a fresh start. SetUp clears stored settings and the log, resets the file
 * counter, and routes every message box to a recorder that returns answer. start builds a
 * ClientShell on the shared Translations and shows its main window. stop waits for the session
 * worker to go idle before closing and destroying the shell. TearDown calls stop before dropping
 * translations, which the shell was built with. Each wait pumps events in short slices until a
 * predicate holds or the time runs out.
 */
#include "tests/client/ClientFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QThread>

#include "client/files/ClientLog.h"
#include "client/files/OutputFileNames.h"
#include "client/sessions/SessionWorker.h"
#include "client/window/MessageBoxes.h"
#include "client/window/Unitmain.h"

void ClientTest::SetUp()
{
    QSettings("Brightfen", "Lanternquill").clear();
    QFile::remove(ClientLog::dataFolder() + "/LanternquillClient.log");
    // Each test is a run of the client of its own: its file counter starts anew.
    OutputFileNames::process().setFileCounter(0);
    MessageBoxes::setHandler([this](QWidget*, QMessageBox::Icon icon, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons) {
        boxes.push_back({icon, title, text});
        // Runs before the answer is returned, so a test can act while the box counts as shown.
        if (whileShown) whileShown();
        return answer;
    });
    translations = std::make_unique<Translations>();
}

void ClientTest::TearDown()
{
    stop();
    // Dropped only after stop, because the shell was constructed with *translations.
    translations.reset();
    MessageBoxes::setHandler({});
    QSettings("Brightfen", "Lanternquill").clear();
}

ClientShell& ClientTest::start(const QStringList& arguments)
{
    shell = std::make_unique<ClientShell>(*translations, arguments);
    shell->main().show();
    QCoreApplication::processEvents();
    return *shell;
}

Tfrm_Main& ClientTest::listFrom(const QString& host, const QString& port)
{
    storeServers({{host, port}});
    start();
    EXPECT_TRUE(waitIdle());
    return shell->main();
}

ClientShell& ClientTest::restart(const QStringList& arguments)
{
    stop();
    return start(arguments);
}

void ClientTest::stop()
{
    if (!shell) return;
    // The result is ignored: the window closes even if the wait timed out.
    waitIdle();
    shell->main().close();
    shell.reset();
    // Delivers events queued while the windows closed.
    QCoreApplication::processEvents();
}

bool ClientTest::waitFor(const std::function<bool()>& pred, std::chrono::milliseconds time)
{
    return processEventsUntil(pred, time);
}

bool processEventsUntil(const std::function<bool()>& pred, std::chrono::milliseconds time)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        // pred is tested first, so a predicate that already holds returns true even with a zero
        // time.
        if (timer.elapsed() > time.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The short sleep keeps the loop from spinning between event slices.
        QThread::msleep(5);
    }
    return true;
}

bool ClientTest::waitIdle(std::chrono::milliseconds time)
{
    if (!shell) return true;
    return waitFor([this] { return shell->main().worker().isIdle(); }, time);
}

void ClientTest::storeServers(const std::vector<std::pair<QString, QString>>& hostsAndPorts)
{
    QSettings settings("Brightfen", "Lanternquill");
    // Entries are numbered from 1 (Server1, Port1). A null port writes no Port entry, while an
    // empty non-null one writes an empty entry.
    int n = 0;
    for (const auto& [host, port] : hostsAndPorts) {
        ++n;
        settings.setValue("Server" + QString::number(n), host);
        if (!port.isNull()) settings.setValue("Port" + QString::number(n), port);
    }
}

QString ClientTest::clientLog()
{
    QFile file(ClientLog::dataFolder() + "/LanternquillClient.log");
    // A missing log gives an empty string.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

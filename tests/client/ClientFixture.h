#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include "client/window/ClientShell.h"
#include "client/window/Translations.h"

// Processes events until pred holds or the time is up.
bool processEventsUntil(const std::function<bool()>& pred, std::chrono::milliseconds time = std::chrono::seconds(30));

// A message box the client showed; the test answered it.
struct ShownBox {
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

// Starts the client's windows on empty settings and answers every message
// box (with answer, OK by default), recording it.
class ClientTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the four windows with these arguments and shows the main window.
    ClientShell& start(const QStringList& arguments = {});
    // Starts on one stored server and waits for its scanner list.
    class Tfrm_Main& listFrom(const QString& host, const QString& port);
    // Closes the main window (which saves), then starts again.
    ClientShell& restart(const QStringList& arguments = {});
    void stop();

    // Processes events until pred holds or the time is up.
    static bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds time = std::chrono::seconds(30));
    // Until every queued session has ended.
    bool waitIdle(std::chrono::milliseconds time = std::chrono::seconds(30));

    // Stores the server list as entries "host" or "host:port" would give.
    static void storeServers(const std::vector<std::pair<QString, QString>>& hostsAndPorts);
    static QString clientLog();

    std::vector<ShownBox> boxes;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    // Runs while a box is shown, before it is answered.
    std::function<void()> whileShown;
    std::unique_ptr<Translations> translations;
    std::unique_ptr<ClientShell> shell;
};

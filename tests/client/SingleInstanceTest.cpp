// A second start of the program hands over to the first and ends.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "client/window/SingleInstance.h"
#include "client/window/Unitmain.h"
#include "tests/client/ClientFixture.h"

namespace {

// Runs the built client twice as real processes that share only the private folders created below.
TEST(SingleInstanceTest, ASecondStartActivatesTheFirstAndEnds)
{
    QTemporaryDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Each variable gets its own folder, so neither process touches the user's real home,
    // configuration or runtime folders.
    for (const char* name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TMPDIR", "LANTERNQUILL_COMMON_APPDATA"}) {
        const QString path = dir.filePath(name);
        QDir().mkpath(path);
        // All of them are owner-only, as the XDG base directory spec requires for the runtime
        // folder.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(name, path);
    }
    environment.insert("TEMP", dir.filePath("TMPDIR"));
    // The offscreen platform lets the client run with no display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // The first instance listens on this socket inside the runtime folder.
    const QString socket = dir.filePath("XDG_RUNTIME_DIR") + "/Lanternquill Standard";

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(LANTERNQUILL_CLIENT_PATH, {});
    ASSERT_TRUE(first.waitForStarted());
    // The first has logged its start once its window is shown, after it took the socket.
    const QString logPath =
        dir.filePath("LANTERNQUILL_COMMON_APPDATA") + "/Brightfen/Lanternquill Standard/LanternquillClient.log";
    const auto startsLogged = [&] {
        QFile log(logPath);
        // If the log cannot be opened, this counts zero starts.
        return log.open(QIODevice::ReadOnly) ? log.readAll().count("\tComputer:  ") : qsizetype{0};
    };
    // Waiting for both the socket and exactly one start entry makes sure the second process starts
    // only after the first is listening.
    ASSERT_TRUE(
        processEventsUntil([&] { return QFileInfo::exists(socket) && startsLogged() == 1; }, std::chrono::seconds(20)));

    QProcess second;
    second.setProcessEnvironment(environment);
    // The second start is given an option, yet it must still hand over and end with code 0.
    second.start(LANTERNQUILL_CLIENT_PATH, {"/resolution=300"});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    // The second start wrote nothing: only the first logged its start.
    EXPECT_EQ(startsLogged(), 1);

    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    EXPECT_TRUE(first.waitForFinished(10000));
}

class SingleInstanceWindow : public ClientTest {};

TEST_F(SingleInstanceWindow, TheRunningOneComesToTheFrontAndALeftoverSocketIsReplaced)
{
    // The process id in the name keeps parallel test runs from sharing a socket.
    const QString name = QString("Lanternquill test %1").arg(::getpid());
    const QString path = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/" + name;

    // A socket file left behind by an instance that crashed: nobody answers on it.
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = path.toLocal8Bit();
        // The address is zero-initialised, so the copied path stays null-terminated as long as it
        // is shorter than sun_path.
        std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    ASSERT_TRUE(QFileInfo::exists(path));

    start();
    Tfrm_Main& main = shell->main();
    SingleInstance first(name);
    // Nobody accepts on the leftover socket, so no running instance is found.
    ASSERT_FALSE(first.activateRunning());
    // Listening has to replace the leftover file.
    ASSERT_TRUE(first.listen());
    QObject::connect(&first, &SingleInstance::activationRequested, &main, &Tfrm_Main::bringToFront);

    main.showMinimized();
    ASSERT_TRUE(main.isMinimized());
    SingleInstance second(name);
    // The activation request must un-minimise the window through bringToFront.
    EXPECT_TRUE(second.activateRunning());
    EXPECT_TRUE(waitFor([&] { return !main.isMinimized(); }, std::chrono::seconds(10)))
        << "the running window was not brought to the front";
}

}  // namespace

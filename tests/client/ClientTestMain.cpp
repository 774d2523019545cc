// Runs the client tests inside a QApplication on the offscreen platform, with
// every folder the client or Qt may write to inside one temporary folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    QTemporaryDir root(QDir::tempPath() + "/lqclient-test-XXXXXX");
    if (!root.isValid()) return 2;
    const auto folder = [&](const char* name) {
        const QString path = root.filePath(name);
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path.toLocal8Bit();
    };
    qputenv("HOME", folder("home"));
    qputenv("XDG_CONFIG_HOME", folder("config"));
    qputenv("XDG_DATA_HOME", folder("data"));
    qputenv("XDG_CACHE_HOME", folder("cache"));
    qputenv("XDG_RUNTIME_DIR", folder("runtime"));
    qputenv("LANTERNQUILL_COMMON_APPDATA", folder("appdata"));
    const QByteArray temp = folder("tmp");
    qputenv("TEMP", temp);
    qputenv("TMPDIR", temp);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("SESSION_MANAGER");

    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}

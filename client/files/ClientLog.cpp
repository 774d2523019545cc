/*
 * Writes client log lines through the shared log writer, and finds and creates the application's
 * folder under the common application data path.
 */
#include "client/files/ClientLog.h"

#include <QDir>

#include "common/Unitverosinfo.h"

void ClientLog::write(const QString& message)
{
    lq::LogWriter(lq::kClientLog, message.toStdString());
}

QString ClientLog::dataFolder()
{
    return QString::fromStdString(lq::SpecialFolderPath(lq::CSIDL_COMMON_APPDATA)) + "/Brightfen/Lanternquill Standard";
}

void ClientLog::ensureDataFolder()
{
    const QString common = QString::fromStdString(lq::SpecialFolderPath(lq::CSIDL_COMMON_APPDATA));
    if (common.isEmpty()) return;
    QDir root(common);
    // mkdir makes one level at a time, so the parent folder comes first.
    root.mkdir("Brightfen");
    root.mkdir("Brightfen/Lanternquill Standard");
}

// LanternquillClient: the desktop scanning client.
#include <QApplication>
#include <QIcon>

#include <exception>

#include "client/window/ClientShell.h"
#include "client/window/MessageBoxes.h"
#include "client/window/SingleInstance.h"
#include "client/window/Translations.h"
#include "client/window/Unitmain.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName("LanternquillClient");
    QApplication::setWindowIcon(QIcon(":/images/lanternquill.png"));

    SingleInstance instance("Lanternquill Standard");
    if (instance.activateRunning()) return 0;
    instance.listen();

    // 0, or 1 when a scan started from the command line did not end with
    // "Ready", so that scripts can tell.
    int exitCode = 0;
    try {
        Translations translations;
        ClientShell shell(translations, QApplication::arguments().mid(1));
        QObject::connect(&instance, &SingleInstance::activationRequested, &shell.main(), &Tfrm_Main::bringToFront);
        shell.main().show();
        application.exec();
        exitCode = shell.main().exitCode();
    } catch (const std::exception& e) {
        MessageBoxes::show(nullptr, QMessageBox::Critical, "Lanternquill Standard Client",
                           QString::fromLocal8Bit(e.what()));
    }
    return exitCode;
}

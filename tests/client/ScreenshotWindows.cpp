// Shows one of the client's windows for scripts/screenshots: prints
// "ready <window id>" once the window has settled, then waits to be ended.
// Usage: lanternquill_screens [main|addserver|about|process] [language 1-5];
// without a language the dialogs are shown in English, the main window in
// the language its settings hold.
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QTimer>

#include <cstdio>

#include "ClientShell.h"
#include "SessionWorker.h"
#include "Translations.h"
#include "Unitabout.h"
#include "Unitaddserver.h"
#include "Unitmain.h"
#include "Unitprocess.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(":/images/lanternquill.png"));
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("main");

    Translations translations;
    if (argc > 2) translations.setLanguageNumber(QString::fromLocal8Bit(argv[2]).toInt());
    ClientShell shell(translations, {});
    Tfrm_Main& main = shell.main();
    QWidget* window = &main;
    if (which == "addserver")
        window = &shell.addServer();
    else if (which == "about")
        window = &shell.about();
    else if (which == "process")
        window = &shell.process();
    window->show();

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!main.worker().isIdle()) return;
        poll.stop();
        std::printf("ready %llu\n", static_cast<unsigned long long>(window->winId()));
        std::fflush(stdout);
    });
    poll.start(700);
    QTimer::singleShot(120000, &application, &QApplication::quit);
    return application.exec();
}

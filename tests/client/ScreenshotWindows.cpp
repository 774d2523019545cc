// Shows one scene of the client for scripts/screenshots and prints
// "ready <window id> <x> <y> <width> <height>" (the area of the screen to take)
// once it has settled, then waits to be ended.
// Usage: lanternquill_screens SCENE [language 1-5] [scan folder]
// Scenes: main, addserver, about, process (the windows as they open); feeder
// (the main window during a feeder job, a page number in the second panel),
// prompt (the page prompt after two pages), presets (the preset list open),
// question (the destination folder question), preview (a preview with a
// region drawn, on a server that offers regions as one with the job extension
// would), received (the received pages after a feeder job). Without a
// language the dialogs
// are shown in English, the main window in the language its settings hold.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cstdio>
#include <functional>

#include "client/files/ThumbnailMaker.h"
#include "client/panels/DocumentsPanel.h"
#include "client/panels/PresetsPanel.h"
#include "client/panels/PreviewPane.h"
#include "client/panels/PreviewPanel.h"
#include "client/panels/ReceivedPanel.h"
#include "client/panels/ReceivedStrip.h"
#include "client/panels/ServerPanel.h"
#include "client/panels/SettingsPanel.h"
#include "client/panels/StatusLine.h"
#include "client/sessions/SessionWorker.h"
#include "client/window/ClientShell.h"
#include "client/window/Translations.h"
#include "client/window/Unitabout.h"
#include "client/window/Unitaddserver.h"
#include "client/window/Unitmain.h"
#include "client/window/Unitprocess.h"

namespace {

// Runs step whenever the event loop is idle for a moment, until it says done.
void repeat(QObject* owner, std::function<bool()> step)
{
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        if (step()) timer->stop();
    });
    timer->start(200);
}

void ready(QWidget* window, QRect area)
{
    std::printf("ready %llu %d %d %d %d\n", static_cast<unsigned long long>(window->winId()), area.x(), area.y(),
                area.width(), area.height());
    std::fflush(stdout);
}

void chooseFormat(Tfrm_Main& main, const QString& code)
{
    for (int i = 0; i < main.settings().cmb_Format->count(); ++i)
        if (main.settings().cmb_Format->itemText(i).startsWith(code)) main.settings().cmb_Format->setCurrentIndex(i);
    main.settings().cmb_FormatChange();
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(":/images/lanternquill.png"));
    const QString scene = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("main");
    const QString folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();

    Translations translations;
    const int language = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
    ClientShell shell(translations, {});
    Tfrm_Main& main = shell.main();
    Tfrm_Process& prompt = shell.process();
    QWidget* window = &main;
    if (scene == "addserver")
        window = &shell.addServer();
    else if (scene == "about")
        window = &shell.about();
    else if (scene == "process")
        window = &shell.process();
    window->show();
    // After the main window has loaded its settings, which hold a language too.
    if (language > 0) translations.setLanguageNumber(language);

    // Everything starts once the scanner list is there.
    bool listed = false;
    int pagesAsked = 0;
    repeat(&application, [&] {
        if (!listed) {
            if (!main.worker().isIdle()) return false;
            listed = true;
            if (scene == "feeder" || scene == "prompt" || scene == "question") {
                main.servers().cmb_Scanner->setCurrentIndex(0);
                main.settings().edt_Folder->setText(scene == "question" ? folder + "/new" : folder);
                main.settings().edt_Folder->setCursorPosition(0);
                main.documents().cb_Multiple->setChecked(true);
                (scene == "prompt" ? main.documents().rb_OneFile : main.documents().rb_MultiFile)->setChecked(true);
                main.documents().cb_Adf->setChecked(scene == "feeder");
                chooseFormat(main, scene == "prompt" ? "TIF" : "PNG");
                main.settings().cmb_Resolution->setCurrentText(scene == "feeder" ? "600" : "150");
                main.settings().cmb_ColorMode->setCurrentIndex(2);
                main.settings().cmb_ColorModeChange();
                QTimer::singleShot(0, &main, &Tfrm_Main::btn_GoClick);
            } else if (scene == "presets") {
                main.presets().cmb_Presets->showPopup();
            } else if (scene == "preview") {
                main.servers().cmb_Scanner->setCurrentIndex(0);
                ServerOffers offers;
                offers.regions = true;
                main.setServerOffers(offers);
                QTimer::singleShot(0, &main, &Tfrm_Main::btn_PreviewClick);
            } else if (scene == "received") {
                main.servers().cmb_Scanner->setCurrentIndex(0);
                main.settings().edt_Folder->setText(folder);
                main.settings().edt_Folder->setCursorPosition(0);
                main.documents().cb_Multiple->setChecked(true);
                main.documents().rb_OneFile->setChecked(true);
                main.documents().cb_Adf->setChecked(true);
                chooseFormat(main, "PDF");
                main.settings().cmb_Resolution->setCurrentText("150");
                QTimer::singleShot(0, &main, &Tfrm_Main::btn_GoClick);
            }
            return false;
        }
        if (scene == "preview") {
            if (!main.worker().isIdle() || !main.preview().pnl_Preview->hasPreview()) return false;
            if (main.readChoices().region.isWhole()) {
                ScanChoices choices = main.readChoices();
                choices.region = {25, 40, 150, 95};
                main.applyChoices(choices);
                return false;
            }
            ready(&main, main.frameGeometry());
            return true;
        }
        if (scene == "received") {
            if (!main.worker().isIdle() || !main.thumbnails().idle() || main.received().lst_Received->count() < 10)
                return false;
            ready(&main, main.frameGeometry());
            return true;
        }
        if (scene == "feeder") {
            // A page number in the second panel, the job still running.
            if (!main.statusLine().StatusPanel1->text().endsWith(" 2")) return false;
            ready(&main, main.frameGeometry());
            return true;
        }
        if (scene == "prompt") {
            if (!prompt.isVisible() || !prompt.Button1->isEnabled()) return false;
            if (pagesAsked == 2) {
                ready(&main, main.frameGeometry());
                return true;
            }
            ++pagesAsked;
            prompt.Button1->click();
            return false;
        }
        if (scene == "question") {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return false;
            ready(box, main.frameGeometry().united(box->frameGeometry()));
            return true;
        }
        if (scene == "presets") {
            QWidget* popup = QApplication::activePopupWidget();
            if (!popup) return false;
            ready(&main, main.frameGeometry().united(popup->frameGeometry()));
            return true;
        }
        ready(window, window->frameGeometry());
        return true;
    });
    QTimer::singleShot(120000, &application, &QApplication::quit);
    return application.exec();
}

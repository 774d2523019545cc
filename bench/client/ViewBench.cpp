// The client's views, measured in its real window (offscreen):
//   lq_bench_view preview HOST:PORT SCANNER RUNS
//     a preview from the click on Preview to the picture in the pane, and, in
//     the same run, scanimage scanning the same area at the same resolution
//     on this machine plus decoding its picture; medians of RUNS each.
//   lq_bench_view strip FILE COPIES
//     the received pages strip after COPIES arrivals of FILE (a multipage PDF
//     or TIFF, or an image): resident memory once every thumbnail is made,
//     and how late the window's event loop answered while they were made.
// The bench needs a SANE_CONFIG_DIR the server and scanimage share.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "client/files/ThumbnailMaker.h"
#include "client/panels/PreviewPane.h"
#include "client/panels/PreviewPanel.h"
#include "client/panels/ReceivedPanel.h"
#include "client/panels/ReceivedStrip.h"
#include "client/sessions/SessionWorker.h"
#include "client/window/ClientShell.h"
#include "client/window/Translations.h"
#include "client/window/Unitmain.h"

namespace {

void settle(const std::function<bool()>& done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

long residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

int preview(const QString& target, const QString& scanner, int runs)
{
    Translations translations;
    ClientShell shell(translations, {"/srv=" + target, "/scanner=" + scanner});
    Tfrm_Main& main = shell.main();
    main.show();
    settle([&] { return main.worker().isIdle(); });

    const QString localFile =
        QDir::temp().filePath(QString("lq-preview-%1.pnm").arg(QCoreApplication::applicationPid()));
    std::vector<double> client, local;
    QSizeF glass;
    QSize pixels;
    int resolution = 0;
    for (int run = 0; run < runs; ++run) {
        main.preview().pnl_Preview->setPreview({}, 0);
        QElapsedTimer timer;
        timer.start();
        main.btn_PreviewClick();
        settle([&] { return main.preview().pnl_Preview->hasPreview() || main.worker().isIdle(); });
        if (!main.preview().pnl_Preview->hasPreview()) {
            std::fprintf(stderr, "no preview: %s\n", main.statusText().toLocal8Bit().constData());
            return 1;
        }
        // The picture is on the screen once the pane has painted it.
        main.preview().pnl_Preview->repaint();
        client.push_back(timer.nsecsElapsed() / 1e6);
        glass = main.preview().pnl_Preview->glassSize();
        pixels = main.preview().pnl_Preview->pictureSize();
        resolution = main.preview().pnl_Preview->resolution();
        settle([&] { return main.worker().isIdle(); });

        // The same area at the same resolution, scanned here into a file (its
        // quickest way: no pipe to drain), then decoded.
        timer.restart();
        QProcess scan;
        scan.start("scanimage", {"-d", scanner, "--mode", "Color", "--resolution", QString::number(resolution), "-l",
                                 "0", "-t", "0", "-x", QString::number(glass.width()), "-y",
                                 QString::number(glass.height()), "--format=pnm", "-o", localFile});
        scan.waitForFinished(60000);
        const QImage picture(localFile);
        local.push_back(timer.nsecsElapsed() / 1e6);
        QFile::remove(localFile);
        if (picture.isNull()) {
            std::fprintf(stderr, "scanimage gave no picture: %s\n", scan.readAllStandardError().constData());
            return 1;
        }
        if (run == 0)
            std::printf("   preview %dx%d px at %d dpi (%.0fx%.0f mm); scanimage %dx%d px\n", pixels.width(),
                        pixels.height(), resolution, glass.width(), glass.height(), picture.width(), picture.height());
    }
    const double c = median(client), l = median(local);
    std::printf("   client, click to picture:       %.0f ms (fastest %.0f ms)\n", c,
                *std::min_element(client.begin(), client.end()));
    std::printf("   scanimage here plus decoding:   %.0f ms (fastest %.0f ms)\n", l,
                *std::min_element(local.begin(), local.end()));
    std::printf("   client / local = %.2f (target <= 1.3)\n", c / l);
    main.close();
    return 0;
}

int strip(const QString& file, int copies)
{
    Translations translations;
    ClientShell shell(translations, {});
    Tfrm_Main& main = shell.main();
    main.show();
    settle([&] { return main.worker().isIdle(); });
    const long before = residentKb();

    // A timer that should fire every 10 ms: how late it comes is how long
    // the window could not answer.
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.elapsed();
    qint64 worst = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    ticker.start(10);
    // The same for a second with nothing to do: the floor the machine's load
    // sets.
    QElapsedTimer idle;
    idle.start();
    settle([&] { return idle.elapsed() >= 1000; });
    const qint64 idleWorst = worst;
    worst = 0;

    QElapsedTimer made;
    made.start();
    for (int i = 0; i < copies; ++i) main.addReceivedFile(file);
    settle([&] { return main.thumbnails().idle(); });
    QCoreApplication::processEvents();
    const double seconds = made.nsecsElapsed() / 1e9;
    ticker.stop();
    const long after = residentKb();
    std::printf("   %d pages in the strip after %.2f s\n", main.received().lst_Received->count(), seconds);
    std::printf("   resident memory: %ld kB before, %ld kB after (target <= 153600 kB)\n", before, after);
    std::printf(
        "   the window's longest wait while thumbnails were made: %lld ms (target <= 50 ms); "
        "in a second with nothing to do: %lld ms\n",
        static_cast<long long>(worst), static_cast<long long>(idleWorst));
    main.close();
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QString mode = argc > 1 ? argv[1] : "";
    if (mode == "preview" && argc == 5) return preview(argv[2], argv[3], std::atoi(argv[4]));
    if (mode == "strip" && argc == 4) return strip(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr, "usage: lq_bench_view preview HOST:PORT SCANNER RUNS | strip FILE COPIES\n");
    return 2;
}

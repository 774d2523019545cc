#include "client/panels/StatusLine.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

#include <algorithm>

#include "client/panels/StatusPanel.h"
#include "client/window/Named.h"

namespace {

constexpr int kStatusPanelWidth = 420;
constexpr int kPagePanelWidth = 50;
constexpr int kProgressWidth = 160;
constexpr int kProgressSteps = 1000;

}  // namespace

StatusLine::StatusLine(QStatusBar* bar) : QObject(bar)
{
    bar->setObjectName("StatusBar");
    bar->setSizeGripEnabled(false);
    StatusPanel0 = named(new StatusPanel(bar), "StatusPanel0");
    StatusPanel0->setFixedWidth(kStatusPanelWidth);
    StatusPanel1 = named(new QLabel(bar), "StatusPanel1");
    StatusPanel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bar->addWidget(StatusPanel0);
    bar->addWidget(StatusPanel1);

    // The progress of a file that arrives, beside the page number.
    prg_Transfer = named(new QProgressBar(bar), "prg_Transfer");
    prg_Transfer->setRange(0, kProgressSteps);
    prg_Transfer->setTextVisible(false);
    prg_Transfer->setFixedWidth(kProgressWidth);
    prg_Transfer->setMaximumHeight(StatusPanel1->sizeHint().height());
    prg_Transfer->hide();
    bar->addWidget(prg_Transfer);
}

void StatusLine::showStatus(const QString& text, bool error)
{
    StatusPanel0->setStatus(text, error);
    // Drawn now, so that it shows even before the next pass of the event loop.
    StatusPanel0->repaint();
}

void StatusLine::showProgress(std::uint64_t received, std::uint64_t announced)
{
    prg_Transfer->setValue(announced ? static_cast<int>(received * kProgressSteps / announced) : kProgressSteps);
    prg_Transfer->show();
}

void StatusLine::retranslate()
{
    prg_Transfer->setToolTip(qtTrId("main.prg_Transfer.hint"));
    // The page panel holds a page number of three digits whole in every
    // language.
    const int pageText = StatusPanel1->fontMetrics().horizontalAdvance(qtTrId("main.IDS_19") + "000");
    StatusPanel1->setFixedWidth(std::max(kPagePanelWidth, pageText + 2 * StatusPanel1->frameWidth() + 4));
}

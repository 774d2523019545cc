/*
 * Builds the about dialog: a framed white panel with icon, product name, version, web link, mail
 * address and description, plus a Close button that accepts. FormShow fills the version label from
 * the running program's numbers each time the dialog is shown. An event filter on the link label
 * gives it hover colours and opens the address on a left click.
 */
#include "client/window/Unitabout.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>

#include "client/sessions/ProgramVersion.h"
#include "client/window/Named.h"
#include "client/window/WindowFont.h"

namespace {

constexpr int kClientWidth = 371;
constexpr int kClientHeight = 289;
const QColor kLink(0, 102, 204);
const QColor kLinkHover(0, 43, 255);

}  // namespace

Tfrm_About::Tfrm_About(QWidget* parent) : QDialog(parent)
{
    setObjectName("Tfrm_About");
    setFont(WindowFont::font());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setModal(true);

    // White panel: a lowered outer bevel around a raised inner one.
    auto* outer = new QFrame(this);
    outer->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* panel = new QFrame(outer);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(white);
    auto* outerLayout = new QVBoxLayout(outer);
    // The one-pixel margins leave the sunken outer edge visible around the raised panel.
    outerLayout->setContentsMargins(1, 1, 1, 1);
    outerLayout->addWidget(panel);

    img_Icon = named(new QLabel(panel), "img_Icon");
    img_Icon->setPixmap(QPixmap(":/images/lanternquill.png"));
    img_Icon->setScaledContents(true);
    img_Icon->setFixedSize(64, 64);

    lbl_AppName = named(new QLabel("Lanternquill Standard", panel), "lbl_AppName");
    lbl_Version = named(new QLabel(panel), "lbl_Version");
    QFont bold = lbl_AppName->font();
    bold.setBold(true);
    lbl_Version->setFont(bold);
    // The version keeps the bold base size, while the name is 1.4 times larger, so a 9 point font
    // gives 12.6 points.
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    lbl_AppName->setFont(bold);

    lbl_Website = named(new QLabel(panel), "lbl_Website");
    lbl_Url = named(new QLabel("www.brightfen.com", panel), "lbl_Url");
    lbl_Url->setCursor(Qt::PointingHandCursor);
    // Enter, Leave and mouse releases on the label reach eventFilter, which recolours it or opens
    // the link.
    lbl_Url->installEventFilter(this);
    setUrlColor(kLink);
    lbl_Mail = named(new QLabel("support@brightfen.com", panel), "lbl_Mail");
    lbl_Mail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbl_Desc = named(new QLabel(panel), "lbl_Desc");
    lbl_Desc->setWordWrap(true);

    auto* names = new QVBoxLayout;
    names->addWidget(lbl_AppName);
    names->addWidget(lbl_Version);
    names->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(img_Icon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(names, 1);
    auto* web = new QGridLayout;
    web->addWidget(lbl_Website, 0, 0);
    web->addWidget(lbl_Url, 0, 1);
    web->addWidget(lbl_Mail, 1, 1);
    web->setColumnStretch(1, 1);
    auto* content = new QVBoxLayout(panel);
    content->setContentsMargins(16, 16, 16, 16);
    content->addLayout(top);
    content->addSpacing(10);
    content->addLayout(web);
    content->addSpacing(10);
    content->addWidget(lbl_Desc);
    content->addStretch(1);

    btn_Close = named(new QPushButton(this), "btn_Close");
    btn_Close->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btn_Close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(outer, 1);
    layout->addLayout(bottom);

    retranslateUi();
    // The size is fixed after the texts are set, so longer translations must fit within 371 by
    // 289.
    setFixedSize(kClientWidth, kClientHeight);
    connect(btn_Close, &QPushButton::clicked, this, &Tfrm_About::btn_CloseClick);
}

QString Tfrm_About::VersionText(const QString& prefix, const lq::VersionNumbers& version)
{
    QString text = prefix + QString::number(version.major) + "." + QString::number(version.minor);
    // Release and build are added together. For 3.2 with release 0 and build 0 the text is the
    // prefix plus 3.2; with release 0 and build 7 it becomes 3.2.0.7.
    if (version.release + version.build >= 1)
        text += "." + QString::number(version.release) + "." + QString::number(version.build);
    return text;
}

void Tfrm_About::retranslateUi()
{
    setWindowTitle(qtTrId("about.Tfrm_About.caption"));
    lbl_Website->setText(qtTrId("about.lbl_Website.caption"));
    lbl_Desc->setText(qtTrId("about.lbl_Desc.caption"));
    btn_Close->setText(qtTrId("about.btn_Close.caption"));
    // A visible dialog rebuilds the version with the new language's prefix. A hidden one gets the
    // plain caption, which the next show replaces.
    if (isVisible())
        FormShow();
    else
        lbl_Version->setText(qtTrId("about.lbl_Version.caption"));
}

void Tfrm_About::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) retranslateUi();
    QDialog::changeEvent(event);
}

void Tfrm_About::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shows the window system makes on its own, such as a restore, neither recentre the dialog nor
    // refill the version.
    if (event->spontaneous()) return;
    // Centres on the available area of the dialog's screen, which leaves out panels and docks.
    if (const QScreen* where = screen()) move(where->availableGeometry().center() - rect().center());
    FormShow();
}

void Tfrm_About::FormShow()
{
    lbl_Version->setText(VersionText(qtTrId("about.IDS_0"), ProgramVersion::numbers()));
}

bool Tfrm_About::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lbl_Url) {
        switch (event->type()) {
            case QEvent::Enter: lbl_UrlMouseEnter(); break;
            case QEvent::Leave: lbl_UrlMouseLeave(); break;
            case QEvent::MouseButtonRelease:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) lbl_UrlClick();
                break;
            default: break;
        }
    }
    // Events go on to the base class in every case, so the label still receives them.
    return QDialog::eventFilter(watched, event);
}

void Tfrm_About::setUrlColor(const QColor& color)
{
    QPalette palette = lbl_Url->palette();
    palette.setColor(QPalette::WindowText, color);
    lbl_Url->setPalette(palette);
}

void Tfrm_About::lbl_UrlClick()
{
    // The address comes from a translation id, so each language file decides where the link leads.
    QDesktopServices::openUrl(QUrl(qtTrId("about.IDS_2")));
}

void Tfrm_About::lbl_UrlMouseEnter()
{
    setUrlColor(kLinkHover);
}

void Tfrm_About::lbl_UrlMouseLeave()
{
    setUrlColor(kLink);
}

void Tfrm_About::btn_CloseClick()
{
    accept();
}

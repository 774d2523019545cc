#include "client/window/Unitprocess.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "client/window/Named.h"
#include "client/window/WindowFont.h"

Tfrm_Process::Tfrm_Process(QWidget* parent) : QDialog(parent)
{
    setObjectName("Tfrm_Process");
    setFont(WindowFont::font());
    // No title-bar buttons: the dialog is left only through its own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    Label1 = named(new QLabel(this), "Label1");
    LabelInfo = named(new QLabel(this), "LabelInfo");
    QFont bold = LabelInfo->font();
    bold.setBold(true);
    LabelInfo->setFont(bold);
    LabelInfo->setMinimumWidth(60);
    // The counter is set by the job; only its first text comes from the table.
    LabelInfo->setText(qtTrId("process.LabelInfo.caption"));
    Button1 = named(new QPushButton(this), "Button1");
    Button1->setDefault(true);
    Button2 = named(new QPushButton(this), "Button2");
    Button2->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &Tfrm_Process::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tfrm_Process::Button2Click);

    auto* counter = new QHBoxLayout;
    counter->addWidget(Label1);
    counter->addWidget(LabelInfo, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(counter);
    layout->addStretch(1);
    layout->addLayout(buttons);

    retranslateUi();
    setFixedSize(280, 110);
}

void Tfrm_Process::retranslateUi()
{
    setWindowTitle(qtTrId("process.Tfrm_Process.caption"));
    Label1->setText(qtTrId("process.Label1.caption"));
    Button1->setText(qtTrId("process.Button1.caption"));
    Button2->setText(qtTrId("process.Button2.caption"));
}

void Tfrm_Process::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) retranslateUi();
    QDialog::changeEvent(event);
}

void Tfrm_Process::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void Tfrm_Process::FormShow()
{
    PageCount = 0;
}

void Tfrm_Process::setButtons(bool next, bool cancel)
{
    Button1->setEnabled(next);
    Button2->setEnabled(cancel);
}

void Tfrm_Process::startRun()
{
    setButtons(true, true);
    setWindowModality(Qt::ApplicationModal);
    show();
}

void Tfrm_Process::Button1Click()
{
    setButtons(false, false);
    ++PageCount;
    LabelInfo->setText(QString::number(PageCount));
    emit nextRequested();
}

void Tfrm_Process::pageAnswered(bool havePage)
{
    setButtons(havePage, true);
    // Both buttons were off while the page was read, which took the focus
    // away: it goes back to the button the next key should press.
    (havePage ? Button1 : Button2)->setFocus(Qt::OtherFocusReason);
}

void Tfrm_Process::Button2Click()
{
    emit cancelRequested();
    setButtons(true, true);
    PageCount = 0;
    LabelInfo->setText(" ");
    hide();
}

void Tfrm_Process::startTimedRun()
{
    setWindowModality(Qt::NonModal);
    show();
    setButtons(false, false);
}

void Tfrm_Process::showTimedPage(int pageCount)
{
    PageCount = pageCount;
    LabelInfo->setText(QString::number(PageCount));
}

void Tfrm_Process::endTimedRun()
{
    setButtons(true, true);
    PageCount = 0;
    LabelInfo->setText("...");
    hide();
}

void Tfrm_Process::abandonRun()
{
    setButtons(true, true);
    hide();
}

void Tfrm_Process::reject()
{
    if (Button2->isEnabled() && windowModality() == Qt::ApplicationModal) Button2Click();
}

void Tfrm_Process::closeEvent(QCloseEvent* event)
{
    // Only the buttons leave the dialog; a close from outside is a Cancel
    // while Cancel can be pressed.
    event->ignore();
    reject();
}

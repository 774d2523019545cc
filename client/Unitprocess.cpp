/*
 * Builds the page prompt dialog: a caption and a bold counter label on one row, with two
 * right-aligned buttons below. Its texts are looked up by translation id and set again whenever
 * the language changes. Showing the dialog from code starts a run by zeroing PageCount.
 */
#include "Unitprocess.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "Named.h"
#include "WindowFont.h"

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
    // Button2 cannot become the default when it gets focus, so Enter keeps pressing Button1.
    Button2 = named(new QPushButton(this), "Button2");
    Button2->setAutoDefault(false);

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
    // Only the captions are read again here; LabelInfo is left out so that a running page counter
    // keeps its value.
    if (event->type() == QEvent::LanguageChange) retranslateUi();
    QDialog::changeEvent(event);
}

void Tfrm_Process::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shows that come from the window system, such as restoring from minimized, keep the current
    // count.
    if (!event->spontaneous()) FormShow();
}

void Tfrm_Process::FormShow()
{
    PageCount = 0;
}

/*
 * Base of the window's choice panels: attach stores the host and lets each subclass connect its
 * controls, and a language change retranslates the bindings.
 */
#include "client/panels/ChoicePanel.h"

#include <QEvent>
#include <QLayout>

ChoicePanel::ChoicePanel(QWidget* parent) : QWidget(parent) {}

void ChoicePanel::attach(PanelHost& host)
{
    host_ = &host;
    // This runs after host_ is set, so the handlers connected here can already reach the host.
    connectControls();
}

void ChoicePanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) bindings_.retranslate();
    QWidget::changeEvent(event);
}

void ChoicePanel::setGroupMargins(QLayout* layout)
{
    layout->setContentsMargins(6, 4, 6, 6);
}

/*
 * Sends every message box through one function-local handler. When a test has set a handler, it
 * answers in place of the user; otherwise a real modal QMessageBox runs.
 */
#include "MessageBoxes.h"

namespace {

MessageBoxes::Handler& currentHandler()
{
    // Created on first use and empty until setHandler stores one. An empty std::function tests
    // false in show, which then opens the real box.
    static MessageBoxes::Handler handler;
    return handler;
}

}  // namespace

QMessageBox::StandardButton MessageBoxes::show(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                               const QString& text, QMessageBox::StandardButtons buttons)
{
    if (const Handler& handler = currentHandler()) return handler(parent, icon, title, text, buttons);
    QMessageBox box(icon, title, text, buttons, parent);
    // Texts may carry what a server or a network answer sent; never markup.
    box.setTextFormat(Qt::PlainText);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void MessageBoxes::setHandler(Handler handler)
{
    currentHandler() = std::move(handler);
}

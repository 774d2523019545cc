/*
 * Sends every message box and text question through one of three paths: a handler set by
 * setHandler or setTextHandler, an automatic answer when no screen is present, or a real Qt
 * dialog. The handlers and the headless switch are function-local statics, so they are shared by
 * the whole process.
 */
#include "client/window/MessageBoxes.h"

#include <QGuiApplication>
#include <QInputDialog>

#include <cstdio>

namespace {

MessageBoxes::Handler& currentHandler()
{
    // Empty until setHandler fills it, so the first test below falls through.
    static MessageBoxes::Handler handler;
    return handler;
}

MessageBoxes::TextHandler& currentTextHandler()
{
    static MessageBoxes::TextHandler handler;
    return handler;
}

void printUnanswered(const QString& title, const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(), text.toLocal8Bit().constData());
}

bool& headlessAnswers()
{
    // On by default; setHeadlessAnswers(false) makes headless return false, so real dialogs show
    // even offscreen.
    static bool on = true;
    return on;
}

}  // namespace

void MessageBoxes::setHeadlessAnswers(bool on)
{
    headlessAnswers() = on;
}

bool MessageBoxes::headless()
{
    if (!headlessAnswers()) return false;
    const QString platform = QGuiApplication::platformName();
    return platform == "offscreen" || platform == "minimal";
}

QMessageBox::StandardButton MessageBoxes::show(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                               const QString& text, QMessageBox::StandardButtons buttons)
{
    if (const Handler& handler = currentHandler()) return handler(parent, icon, title, text, buttons);
    if (headless()) {
        printUnanswered(title, text);
        // The order is No, then Cancel, then Ok even when Ok was not offered: Yes|No gives No,
        // Ok|Cancel gives Cancel, and Yes alone gives Ok.
        if (buttons & QMessageBox::No) return QMessageBox::No;
        if (buttons & QMessageBox::Cancel) return QMessageBox::Cancel;
        return QMessageBox::Ok;
    }
    QMessageBox box(icon, title, text, buttons, parent);
    // Texts may carry what a server or a network answer sent; never markup.
    box.setTextFormat(Qt::PlainText);
    // exec returns the button that closed the box.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString MessageBoxes::askText(QWidget* parent, const QString& title, const QString& label, const QString& text,
                              bool* confirmed)
{
    if (const TextHandler& handler = currentTextHandler()) {
        const auto [answer, ok] = handler(parent, title, label, text);
        // confirmed may be null, in which case the answer alone is returned.
        if (confirmed) *confirmed = ok;
        return answer;
    }
    if (headless()) {
        printUnanswered(title, label);
        if (confirmed) *confirmed = false;
        // The offered text comes back unchanged and is marked not confirmed.
        return text;
    }
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    if (confirmed) *confirmed = ok;
    return answer;
}

void MessageBoxes::setHandler(Handler handler)
{
    // Moving in an empty function restores the real dialogs.
    currentHandler() = std::move(handler);
}

void MessageBoxes::setTextHandler(TextHandler handler)
{
    currentTextHandler() = std::move(handler);
}

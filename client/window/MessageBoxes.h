#pragma once

#include <functional>

#include <QMessageBox>
#include <QString>

class QWidget;

// Every message box and one-line question of the client goes through here,
// so that tests can answer them instead of a user. On a platform without a
// screen (offscreen, minimal) nobody can answer: the text goes to standard
// error and the box is answered No (or Cancel, or OK when it offers neither),
// a question for a text with the text it offers.
class MessageBoxes {
public:
    using Handler =
        std::function<QMessageBox::StandardButton(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                                  const QString& text, QMessageBox::StandardButtons buttons)>;
    // Returns the text and whether the dialog was confirmed.
    using TextHandler = std::function<std::pair<QString, bool>(QWidget* parent, const QString& title,
                                                               const QString& label, const QString& text)>;

    // Shows a modal box and returns the button that closed it.
    static QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                            const QString& text,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok);

    // Asks for one line of text, offering `text`; confirmed is false when the
    // user cancelled.
    static QString askText(QWidget* parent, const QString& title, const QString& label, const QString& text,
                           bool* confirmed);

    // Replace the real dialogs (an empty handler restores them).
    static void setHandler(Handler handler);
    static void setTextHandler(TextHandler handler);

    // True when no user can see a dialog (and answering for the user has not
    // been switched off, as a test of the real dialogs does).
    static bool headless();
    static void setHeadlessAnswers(bool on);
};

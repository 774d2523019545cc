#pragma once

#include <functional>

#include <QMessageBox>
#include <QString>

class QWidget;

// Every message box of the client goes through here, so that tests can answer
// them instead of a user.
class MessageBoxes {
public:
    using Handler =
        std::function<QMessageBox::StandardButton(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                                  const QString& text, QMessageBox::StandardButtons buttons)>;

    // Shows a modal box and returns the button that closed it.
    static QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                            const QString& text,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok);

    // Replaces the real boxes (an empty handler restores them).
    static void setHandler(Handler handler);
};

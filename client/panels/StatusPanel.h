#pragma once

#include <QFrame>
#include <QString>

// Panel 0 of the main window's status bar, drawn by the program: the status
// text in green, or in red when it reports an error.
class StatusPanel : public QFrame {
    Q_OBJECT

public:
    explicit StatusPanel(QWidget* parent = nullptr);

    void setStatus(const QString& text, bool error);
    QString text() const { return text_; }
    bool isError() const { return error_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    bool error_ = false;
};

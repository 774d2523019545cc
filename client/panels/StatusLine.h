#pragma once

#include <cstdint>

#include <QObject>
#include <QString>

class QLabel;
class QProgressBar;
class QStatusBar;
class StatusPanel;

// The main window's status line: the status text (panel 0, drawn by the
// program), the page number (panel 1) and the progress of a file that
// arrives.
class StatusLine : public QObject {
    Q_OBJECT

public:
    explicit StatusLine(QStatusBar* bar);

    // The text in green, or red when error is set, drawn at once.
    void showStatus(const QString& text, bool error);
    void showProgress(std::uint64_t received, std::uint64_t announced);
    void retranslate();

    StatusPanel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QProgressBar* prg_Transfer = nullptr;
};

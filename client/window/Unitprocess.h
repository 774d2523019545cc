#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The page prompt dialog of a page-by-page multipage scan: the page counter
// and the Next and Cancel buttons. Created once, reused by every job. It
// knows nothing of the session: its buttons ask for pages through the
// signals, and the job tells it how each request went.
class Tfrm_Process : public QDialog {
    Q_OBJECT

public:
    explicit Tfrm_Process(QWidget* parent = nullptr);

    // Starts a run: no page requested yet.
    void FormShow();

    // A run the user drives: shown modally until Cancel.
    void startRun();
    // The answer to the last Next: with a page both buttons come back;
    // without one only Cancel does, so the user can end the document and
    // keep the pages so far.
    void pageAnswered(bool havePage);

    // A timed run: shown without waiting, the buttons off, the job counting.
    void startTimedRun();
    void showTimedPage(int pageCount);
    void endTimedRun();

    // The job ended without the dialog's Cancel (a failure): leaves the
    // dialog closed and usable for the next run.
    void abandonRun();

    void Button1Click();
    void Button2Click();

    // Pages requested in the current run.
    int PageCount = 0;

    QLabel* Label1 = nullptr;
    QLabel* LabelInfo = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

signals:
    void nextRequested();
    void cancelRequested();

public slots:
    // Escape: the same as Cancel while Cancel can be pressed.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslateUi();
    void setButtons(bool next, bool cancel);
};

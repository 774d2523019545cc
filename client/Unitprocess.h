#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The page prompt dialog of a multipage scan: the page counter and the Next
// and Cancel buttons. Created once, reused by every job.
class Tfrm_Process : public QDialog {
    Q_OBJECT

public:
    explicit Tfrm_Process(QWidget* parent = nullptr);

    // Starts a run: no page requested yet.
    void FormShow();

    // Pages requested in the current run.
    int PageCount = 0;

    QLabel* Label1 = nullptr;
    QLabel* LabelInfo = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslateUi();
};

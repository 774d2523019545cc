#pragma once

#include <QDialog>
#include <QString>

#include "common/Unitverosinfo.h"

class QLabel;
class QPushButton;

// The about box: product, version, maker's web site. Created once, shown
// modally from Help > About...
class Tfrm_About : public QDialog {
    Q_OBJECT

public:
    explicit Tfrm_About(QWidget* parent = nullptr);

    // prefix, major.minor, and .release.build when release + build is at
    // least 1.
    static QString VersionText(const QString& prefix, const lq::VersionNumbers& version);

    // Fills the version text from the running program's file.
    void FormShow();
    void lbl_UrlClick();
    void lbl_UrlMouseEnter();
    void lbl_UrlMouseLeave();
    void btn_CloseClick();

    QLabel* img_Icon = nullptr;
    QLabel* lbl_AppName = nullptr;
    QLabel* lbl_Version = nullptr;
    QLabel* lbl_Website = nullptr;
    QLabel* lbl_Url = nullptr;
    QLabel* lbl_Mail = nullptr;
    QLabel* lbl_Desc = nullptr;
    QPushButton* btn_Close = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void retranslateUi();
    void setUrlColor(const QColor& color);
};

#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QUdpSocket;

// The server list dialog: entries added by hand, deleted, or found by a
// network search. Created once; its discovery socket, once opened by a
// search, stays open and stores every answer as it arrives.
class Tfrm_AddServer : public QDialog {
    Q_OBJECT

public:
    explicit Tfrm_AddServer(QWidget* parent = nullptr);

    // Reloads ListBox1 from the stored list.
    void FormShow();
    void btn_LeftClick();
    void btn_DeleteClick();
    void btn_SearchClick();
    void btn_CloseClick();
    // Keeps btn_Delete in step with the selection when the mouse moves.
    void FormMouseMove();
    // Handles every datagram waiting at the discovery socket.
    void IdUDPServer1UDPRead();

    QGroupBox* gb_Servers = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* btn_Search = nullptr;
    QPushButton* btn_Delete = nullptr;
    QGroupBox* gb_NewServer = nullptr;
    QLabel* lbl_Hint = nullptr;
    QLabel* lbl_Server = nullptr;
    QLineEdit* edt_Server = nullptr;
    QLabel* lbl_Port = nullptr;
    QLineEdit* edt_Port = nullptr;
    QPushButton* btn_Left = nullptr;
    QPushButton* btn_Close = nullptr;
    QUdpSocket* IdUDPServer1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void retranslateUi();
};

#pragma once

#include <QString>
#include <QStringList>

#include "client/panels/ChoicePanel.h"

class QComboBox;
class QGroupBox;
class QToolButton;

// The group "Servers & scanners": the stored servers and the scanners the
// chosen one listed. The window runs the listing; the panel keeps the lists
// and remembers the last choices in the settings.
class ServerPanel : public ChoicePanel {
    Q_OBJECT

public:
    explicit ServerPanel(QWidget* parent);

    // The stored servers, the last chosen one again; false when none is stored.
    bool loadServers();
    // Stores the chosen server or scanner as the one to choose next time.
    void rememberServer();
    void rememberScanner();
    void restoreLastScanner();
    // A position outside the list chooses nothing.
    void chooseServer(int position);
    void chooseScanner(int position);
    // A listing starts: the first server is chosen when none is, and the
    // scanner list is emptied until the names arrive.
    void prepareListing();
    void scannersListed(const QStringList& names);

    QString serverText() const;
    QString scannerText() const;

    // The stored servers, and the scanners of the chosen one listed; the
    // status says when no server is stored.
    void LoadServerList();
    void cmb_ServerSelect();
    void cmb_ScannerSelect();
    void RestoreLastScanner();

    QGroupBox* gb_ServerScanner = nullptr;
    QComboBox* cmb_Server = nullptr;
    QToolButton* spd_AddServer = nullptr;
    QComboBox* cmb_Scanner = nullptr;

protected:
    void connectControls() override;
};

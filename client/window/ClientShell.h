#pragma once

#include <memory>

#include <QStringList>

class Tfrm_About;
class Tfrm_AddServer;
class Tfrm_Main;
class Tfrm_Process;
class Translations;

// The client's four windows, wired to each other. The main window and the
// page prompt come at once; the server list and the about box when first
// opened, so that a start that never opens them does not pay for them. The
// dialogs belong to the main window.
class ClientShell {
public:
    // arguments: the command line after the program name.
    ClientShell(Translations& translations, const QStringList& arguments);
    ~ClientShell();

    ClientShell(const ClientShell&) = delete;
    ClientShell& operator=(const ClientShell&) = delete;

    Tfrm_Main& main() { return *main_; }
    Tfrm_AddServer& addServer();
    Tfrm_About& about();
    Tfrm_Process& process() { return *process_; }

private:
    std::unique_ptr<Tfrm_Main> main_;
    Tfrm_AddServer* addServer_ = nullptr;
    Tfrm_About* about_ = nullptr;
    Tfrm_Process* process_ = nullptr;
};

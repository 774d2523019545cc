#pragma once

#include <memory>

#include <QStringList>

class Tfrm_About;
class Tfrm_AddServer;
class Tfrm_Main;
class Tfrm_Process;
class Translations;

// The client's four windows, created in the order the program needs them and
// wired to each other. The dialogs belong to the main window.
class ClientShell {
public:
    // arguments: the command line after the program name.
    ClientShell(Translations& translations, const QStringList& arguments);
    ~ClientShell();

    ClientShell(const ClientShell&) = delete;
    ClientShell& operator=(const ClientShell&) = delete;

    Tfrm_Main& main() { return *main_; }
    Tfrm_AddServer& addServer() { return *addServer_; }
    Tfrm_About& about() { return *about_; }
    Tfrm_Process& process() { return *process_; }

private:
    std::unique_ptr<Tfrm_Main> main_;
    Tfrm_AddServer* addServer_ = nullptr;
    Tfrm_About* about_ = nullptr;
    Tfrm_Process* process_ = nullptr;
};

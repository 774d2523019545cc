/*
 * Creates the main window and the page prompt at once, and gives the main window factories that
 * build the server list and the about box on first use. Every dialog is parented to the main
 * window, so it goes when main_ does.
 */
#include "client/window/ClientShell.h"

#include "client/window/Unitabout.h"
#include "client/window/Unitaddserver.h"
#include "client/window/Unitmain.h"
#include "client/window/Unitprocess.h"

ClientShell::ClientShell(Translations& translations, const QStringList& arguments)
    : main_(std::make_unique<Tfrm_Main>(translations, arguments))
{
    // Parented to the main window, so it is deleted with main_.
    process_ = new Tfrm_Process(main_.get());
    // The lambdas capture this; they stay valid as long as the shell lives, and the shell owns the
    // main window that calls them.
    main_->setDialogs([this]() -> Tfrm_AddServer& { return addServer(); }, [this]() -> Tfrm_About& { return about(); },
                      process_);
}

Tfrm_AddServer& ClientShell::addServer()
{
    // Built on the first call; later calls return the same dialog.
    if (!addServer_) addServer_ = new Tfrm_AddServer(main_.get());
    return *addServer_;
}

Tfrm_About& ClientShell::about()
{
    if (!about_) about_ = new Tfrm_About(main_.get());
    return *about_;
}

// Defined here, where the window types are complete, as unique_ptr needs for its destructor.
ClientShell::~ClientShell() = default;

/*
 * Builds the main window, creates the add-server, about and process dialogs as its children so Qt
 * deletes them with it, and hands them over through setDialogs.
 */
#include "ClientShell.h"

#include "Unitabout.h"
#include "Unitaddserver.h"
#include "Unitmain.h"
#include "Unitprocess.h"

ClientShell::ClientShell(Translations& translations, const QStringList& arguments)
    : main_(std::make_unique<Tfrm_Main>(translations, arguments))
{
    addServer_ = new Tfrm_AddServer(main_.get());
    about_ = new Tfrm_About(main_.get());
    process_ = new Tfrm_Process(main_.get());
    main_->setDialogs(addServer_, about_, process_);
}

ClientShell::~ClientShell() = default;

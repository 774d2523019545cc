/*
 * Builds the File, Settings and Help menus with empty captions, which retranslate fills from
 * translation ids, so it must run before the menus are shown. The language items come later from
 * addLanguages, into an exclusive action group whose trigger switches the language. Each menu and
 * action gets an object name so that it can be found by name.
 */
#include "client/window/MainMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

#include "client/window/Translations.h"

MainMenu::MainMenu(QMenuBar* bar, Translations& translations, QObject* parent)
    : QObject(parent), translations_(translations)
{
    mnu_File = bar->addMenu(QString());
    mnu_File->setObjectName("mnu_File");
    Action1 = mnu_File->addAction(QString());
    Action1->setObjectName("Action1");
    mnu_File->addSeparator();
    FileExit1 = mnu_File->addAction(QString());
    FileExit1->setObjectName("FileExit1");

    mnu_Settings = bar->addMenu(QString());
    mnu_Settings->setObjectName("mnu_Settings");
    // This caption is fixed, and retranslate leaves it unchanged.
    mnu_Language = mnu_Settings->addMenu("&Language");
    mnu_Language->setObjectName("mnu_Language");
    languageGroup_ = new QActionGroup(this);
    // Exclusive, so checking one language unchecks the one before.
    languageGroup_->setExclusive(true);

    mnu_Help = bar->addMenu(QString());
    mnu_Help->setObjectName("mnu_Help");
    Action_OnlineFAQ = mnu_Help->addAction(QString());
    Action_OnlineFAQ->setObjectName("Action_OnlineFAQ");
    Action_LanternquillOnLine = mnu_Help->addAction(QString());
    Action_LanternquillOnLine->setObjectName("Action_LanternquillOnLine");
    mnu_Help->addSeparator();
    Action_About = mnu_Help->addAction(QString());
    Action_About->setObjectName("Action_About");

    // Only the help links and the language group are connected here; Action1, FileExit1 and
    // Action_About are left to the window.
    connect(Action_OnlineFAQ, &QAction::triggered, this, &MainMenu::Action_OnlineFAQExecute);
    connect(Action_LanternquillOnLine, &QAction::triggered, this, &MainMenu::Action_LanternquillOnLineExecute);
    connect(languageGroup_, &QActionGroup::triggered, this, &MainMenu::LanguageItemExecute);
}

void MainMenu::retranslate()
{
    mnu_File->setTitle(qtTrId("main.mnu_File.caption"));
    mnu_Settings->setTitle(qtTrId("main.mnu_Settings.caption"));
    mnu_Help->setTitle(qtTrId("main.mnu_Help.caption"));
    Action1->setText(qtTrId("main.Action1.caption"));
    FileExit1->setText(qtTrId("main.FileExit1.caption"));
    // "short|long": the short hint is the tip, the long one goes to the status bar.
    const QString exitHint = qtTrId("main.FileExit1.hint");
    // "Exit|Leave the program" gives the tip "Exit" and the status text "Leave the program";
    // without a "|" the whole text is the tip and the status text is empty.
    FileExit1->setToolTip(exitHint.section('|', 0, 0));
    FileExit1->setStatusTip(exitHint.section('|', 1));
    Action_OnlineFAQ->setText(qtTrId("main.Action_OnlineFAQ.caption"));
    Action_LanternquillOnLine->setText(qtTrId("main.Action_LanternquillOnLine.caption"));
    Action_About->setText(qtTrId("main.Action_About.caption"));
}

void MainMenu::addLanguages()
{
    // Guarded by the list, so a second call adds no duplicate items.
    if (!languageActions.isEmpty()) return;
    for (const QString& name : Translations::languageNames()) AddLanguageItem(mnu_Language, name);
}

void MainMenu::lock(bool locked)
{
    Action1->setEnabled(!locked);
    // Disabling the submenu's own action locks every language item with it.
    mnu_Language->menuAction()->setEnabled(!locked);
}

void MainMenu::AddLanguageItem(QMenu* languageItem, const QString& name)
{
    auto* action = new QAction(name, this);
    action->setObjectName("Language_" + name);
    action->setCheckable(true);
    // Joining the group makes the item exclusive and sends its trigger to LanguageItemExecute.
    action->setActionGroup(languageGroup_);
    languageActions.append(action);
    languageItem->addAction(action);
}

void MainMenu::LanguageItemExecute(QAction* item)
{
    // The language is named by the item's text; a null item falls back to English.
    translations_.setLanguage(item ? item->text() : QStringLiteral("English"));
}

void MainMenu::Action_OnlineFAQExecute()
{
    // The address comes from the translation, so each language can link its own page.
    QDesktopServices::openUrl(QUrl(qtTrId("main.IDS_5")));
}

void MainMenu::Action_LanternquillOnLineExecute()
{
    QDesktopServices::openUrl(QUrl(qtTrId("main.IDS_11")));
}

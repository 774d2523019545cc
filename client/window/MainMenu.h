#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class Translations;

// The main window's menus: File (Scan, Exit), Settings > Language and Help.
// It handles the language items and the help links itself; the window
// connects Scan, Exit and About, which act on the window.
class MainMenu : public QObject {
    Q_OBJECT

public:
    MainMenu(QMenuBar* bar, Translations& translations, QObject* parent);

    void retranslate();
    // The language items, once.
    void addLanguages();
    // While a job runs, Scan and the language menu are locked.
    void lock(bool locked);

    void AddLanguageItem(QMenu* languageItem, const QString& name);
    void LanguageItemExecute(QAction* item);
    void Action_OnlineFAQExecute();
    void Action_LanternquillOnLineExecute();

    QMenu* mnu_File = nullptr;
    QMenu* mnu_Settings = nullptr;
    QMenu* mnu_Language = nullptr;
    QMenu* mnu_Help = nullptr;
    QAction* Action1 = nullptr;
    QAction* FileExit1 = nullptr;
    QAction* Action_OnlineFAQ = nullptr;
    QAction* Action_LanternquillOnLine = nullptr;
    QAction* Action_About = nullptr;
    QList<QAction*> languageActions;

private:
    Translations& translations_;
    QActionGroup* languageGroup_ = nullptr;
};

/*
 * Keeps the English translator installed for the program's whole life and lays at most one chosen
 * language over it, together with Qt's own texts for that language. setLanguageNumber swaps that
 * overlay, and removeActive takes it off again.
 */
#include "client/window/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

#include <iterator>

namespace {

// Language numbers are positions in this list, from 1.
const char* const kCodes[] = {"en", "ru", "it", "de", "es"};

}  // namespace

Translations::Translations()
{
    // If the English file cannot be loaded, nothing is installed, and english() then returns ids
    // as they are.
    if (english_.load(QStringLiteral(":/i18n/lanternquill_en.qm"))) QCoreApplication::installTranslator(&english_);
}

Translations::~Translations()
{
    removeActive();
    QCoreApplication::removeTranslator(&english_);
}

const QStringList& Translations::languageNames()
{
    static const QStringList names{"English", "Russian", "Italian", "German", "Spanish"};
    return names;
}

bool Translations::setLanguage(const QString& name)
{
    const int index = languageNames().indexOf(name);
    return index >= 0 && setLanguageNumber(index + 1);
}

bool Translations::setLanguageNumber(int number)
{
    if (number < 1 || number > static_cast<int>(std::size(kCodes))) return false;
    if (number == number_) return true;
    removeActive();
    number_ = number;
    // English needs no overlay, because the base translator already supplies it.
    if (number == 1) return true;

    // Number 4 gives code de, which loads Qt's qtbase_de and the program's de file. Either file
    // may be missing and is then skipped, yet the number still changes and true is returned.
    const QString code = QString::fromLatin1(kCodes[number - 1]);
    // Qt's own texts: the buttons and labels of the standard dialogs.
    auto qtbase = std::make_unique<QTranslator>();
    if (qtbase->load("qtbase_" + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qtbase.get());
        qtbase_ = std::move(qtbase);
    }
    auto active = std::make_unique<QTranslator>();
    if (active->load(":/i18n/lanternquill_" + code + ".qm")) {
        QCoreApplication::installTranslator(active.get());
        active_ = std::move(active);
    }
    return true;
}

QString Translations::english(const char* id) const
{
    const QString text = english_.translate(nullptr, id);
    return text.isEmpty() ? QString::fromLatin1(id) : text;
}

void Translations::removeActive()
{
    // Each translator leaves the application before its object is freed, so the application never
    // keeps a pointer to a deleted one.
    if (active_) QCoreApplication::removeTranslator(active_.get());
    if (qtbase_) QCoreApplication::removeTranslator(qtbase_.get());
    active_.reset();
    qtbase_.reset();
}

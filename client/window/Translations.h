#pragma once

#include <memory>

#include <QString>
#include <QStringList>
#include <QTranslator>

// The language dispatcher: English is always installed underneath, so a text
// missing from the active language falls back to English. Installing or
// removing a translator makes every window retranslate (QEvent::LanguageChange).
class Translations {
public:
    Translations();
    ~Translations();

    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    // "English", "Russian", "Italian", "German", "Spanish": the languages
    // numbered 1 to 5.
    static const QStringList& languageNames();

    // Switches to the named language; false (nothing changes) for a name that
    // is not one of the five. The active language again changes nothing.
    bool setLanguage(const QString& name);

    // The same by number, 1 to 5.
    bool setLanguageNumber(int number);

    int languageNumber() const { return number_; }

    // The English text of an id, whatever language is active.
    QString english(const char* id) const;

private:
    void removeActive();

    QTranslator english_;
    std::unique_ptr<QTranslator> active_;
    std::unique_ptr<QTranslator> qtbase_;
    int number_ = 1;
};

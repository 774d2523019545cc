/*
 * Reads and writes the client's single values in one QSettings store, each by name, with getters
 * that can cope with hand-edited files. Integer reads go through optionalInteger, which accepts a
 * stored number or its text. integer and boolean build on it and throw BadValue when nothing
 * usable is stored, while text throws only when the value is missing. The setters compare with
 * what is stored and write only on a change. The recent server and the last scanner are two named
 * integers built on these.
 */
#include "MainSettings.h"

#include <QStringList>

MainSettings::MainSettings() : settings_("Brightfen", "Lanternquill") {}

bool MainSettings::exists(const QString& name) const
{
    return settings_.contains(name);
}

std::optional<int> MainSettings::optionalInteger(const QString& name) const
{
    const QVariant value = settings_.value(name);
    // A missing value and a list made by commas are both not a number, and both give nullopt
    // rather than an exception.
    if (!value.isValid() || value.typeId() == QMetaType::QStringList) return std::nullopt;
    bool ok = false;
    // Going through text takes an int and a string such as "12" alike, while "12a" fails toInt and
    // gives nullopt.
    const int number = value.toString().toInt(&ok);
    if (!ok) return std::nullopt;
    return number;
}

int MainSettings::integer(const QString& name) const
{
    if (const auto number = optionalInteger(name)) return *number;
    throw BadValue(name.toStdString() + " is missing or not a whole number");
}

bool MainSettings::boolean(const QString& name) const
{
    // Any nonzero whole number is true, so a hand-written 2 reads as true. A missing value throws
    // through integer.
    return integer(name) != 0;
}

QString MainSettings::text(const QString& name) const
{
    const QVariant value = settings_.value(name);
    if (!value.isValid()) throw BadValue(name.toStdString() + " is missing");
    // An unquoted comma in a hand-edited file makes a list of the text.
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(", ");
    return value.toString();
}

// A value stored as it would be written is left alone, so that closing a
// window whose settings did not change writes (and syncs) no file.
void MainSettings::setInteger(const QString& name, int value)
{
    // Values read back from the file come as text, so "1" counts as already equal to 1:
    // setBoolean(true) over a stored "1" writes nothing.
    const QVariant stored = settings_.value(name);
    if ((stored.typeId() == QMetaType::Int && stored.toInt() == value) ||
        (stored.typeId() == QMetaType::QString && stored.toString() == QString::number(value)))
        return;
    settings_.setValue(name, value);
}

void MainSettings::setBoolean(const QString& name, bool value)
{
    setInteger(name, value ? 1 : 0);
}

void MainSettings::setText(const QString& name, const QString& value)
{
    const QVariant stored = settings_.value(name);
    // Only a stored string that matches is left alone; a value that was read as a list is
    // rewritten as one text.
    if (stored.typeId() == QMetaType::QString && stored.toString() == value) return;
    settings_.setValue(name, value);
}

std::optional<int> MainSettings::recentServer() const
{
    // Empty when the value is missing, a list, or not a whole number.
    return optionalInteger("RecentServer");
}

void MainSettings::setRecentServer(int position)
{
    setInteger("RecentServer", position);
}

std::optional<int> MainSettings::lastScanner() const
{
    return optionalInteger("LastScanner");
}

void MainSettings::setLastScanner(int position)
{
    setInteger("LastScanner", position);
}

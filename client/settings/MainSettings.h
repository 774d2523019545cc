#pragma once

#include <optional>
#include <stdexcept>

#include <QSettings>
#include <QString>

#include "client/settings/ScanChoices.h"
#include "client/settings/ServerOffers.h"

// The main window's values in QSettings("Brightfen", "Lanternquill"). Reads are
// strict: a value that is missing or of the wrong kind throws BadValue, so that
// loading can stop at the first bad value.
class MainSettings {
public:
    class BadValue : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // The window's choices as loading leaves them, and the language number
    // when one is stored.
    struct Loaded {
        ScanChoices choices;
        std::optional<int> language;
    };

    MainSettings();

    // The stored choices over `current`, each with its option rule, in the
    // order they are stored; the first value that cannot be read ends loading
    // and what was read before it stays. A missing folder is the desktop, a
    // missing format position 2.
    Loaded loadChoices(ScanChoices current, const ServerOffers& offers) const;
    // Stores them in their order; the first value that cannot be written (a
    // delay, quantity or quality that is no whole number) ends saving, and
    // later values keep what was stored before.
    void saveChoices(const ScanChoices& choices, int language, int activePreset);

    bool exists(const QString& name) const;

    // A whole number; throws BadValue when missing or not a whole number.
    int integer(const QString& name) const;
    // An integer taken as 0 = false, anything else = true; throws like integer().
    bool boolean(const QString& name) const;
    // Throws BadValue when missing.
    QString text(const QString& name) const;

    // Booleans and integers are stored as integers. A value that is stored
    // already as it would be written is not written again.
    void setInteger(const QString& name, int value);
    void setBoolean(const QString& name, bool value);
    void setText(const QString& name, const QString& value);

    // The last chosen server and scanner positions; empty when missing or bad.
    std::optional<int> recentServer() const;
    void setRecentServer(int position);
    std::optional<int> lastScanner() const;
    void setLastScanner(int position);

private:
    std::optional<int> optionalInteger(const QString& name) const;

    QSettings settings_;
};

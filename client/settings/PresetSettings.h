#pragma once

#include <optional>

#include <QSettings>
#include <QString>
#include <QStringList>

#include "client/settings/ScanChoices.h"

// A preset as the window stores it: a name and the choices.
struct Preset : ScanChoices {
    QString name;
};

// Preset n as read back. The seventeen classic values are each empty when
// missing or not of their type (a hand may have spoilt them); the document
// choices, which presets stored before them lack, read as the whole page and
// no steps then.
struct StoredPreset {
    std::optional<int> server, scanner, colorMode, format, tiffCompression;
    std::optional<QString> resolution, jpegCompression, folder, delay, quantity;
    std::optional<bool> multiple, oneFile, adf, duplex, skipBlank, timer;
    // The document choices (ChoiceFields): the whole page and no steps
    // unless stored. The other fields of this value are unused.
    ScanChoices documents;
    // The classic values that were missing or not of their type, in the
    // order a preset is applied.
    QStringList skipped;
};

// The presets in the group "Presets" of QSettings("Brightfen", "Lanternquill"):
// preset n keeps its values under the field names followed by n (Name3,
// Server3, ...). Integers and booleans are stored as integers. Reads are
// per value: a value that is missing or of the wrong type comes back empty,
// so that the rest of a hand-edited preset can still be used.
class PresetSettings {
public:
    // Presets numbered from this on are kept but not listed.
    static constexpr int kMaxListed = 500;

    PresetSettings();

    // The names of presets 0 to 499 in order. A gap of one number left by a
    // deletion is closed on the way: each later preset moves down (its values
    // as they are stored); the list ends at the first two missing names.
    QStringList loadList();

    // Stores the preset under the first number without a Resolution value;
    // returns that number.
    int add(const Preset& preset);

    // Preset n's values.
    StoredPreset read(int n) const;

    // Deletes every value of preset n.
    void remove(int n);

    // Whether preset n has a Server value (a preset is applied only then).
    bool hasServer(int n) const;

    std::optional<int> integer(const QString& field, int n) const;
    std::optional<bool> boolean(const QString& field, int n) const;
    std::optional<QString> text(const QString& field, int n) const;

    // The seventeen field names, in the order they are written.
    static const QStringList& fields();
    // The values of the document choices, written after them.
    static const QStringList& documentFields();

private:
    static QString key(const QString& field, int n);
    void move(int from, int to);

    QSettings settings_;
};

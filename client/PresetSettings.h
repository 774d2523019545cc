#pragma once

#include <optional>

#include <QSettings>
#include <QString>
#include <QStringList>

// One preset's seventeen values, as the window holds them.
struct Preset {
    QString name;
    int server = -1;
    int scanner = -1;
    QString resolution;
    int colorMode = 0;
    int format = 0;
    int tiffCompression = 0;
    QString jpegCompression;
    bool multiple = false;
    bool oneFile = false;
    bool adf = false;
    bool duplex = false;
    bool skipBlank = false;
    QString folder;
    bool timer = false;
    QString delay;
    QString quantity;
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

    // Deletes the seventeen values of preset n.
    void remove(int n);

    // Whether preset n has a Server value (a preset is applied only then).
    bool hasServer(int n) const;

    std::optional<int> integer(const QString& field, int n) const;
    std::optional<bool> boolean(const QString& field, int n) const;
    std::optional<QString> text(const QString& field, int n) const;

    // The seventeen field names, in the order they are written.
    static const QStringList& fields();

private:
    static QString key(const QString& field, int n);
    void move(int from, int to);

    QSettings settings_;
};

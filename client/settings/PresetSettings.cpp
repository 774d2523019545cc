/*
 * Keeps numbered presets in the Presets group of QSettings, each value under its field name with
 * the preset number appended. The constructor opens the group, so every key below is relative to
 * it. loadList closes gaps left by remove before listing names, add writes at the first free
 * number, and read gathers each value on its own, recording the classic ones that fail in skipped.
 * add, remove and loadList sync after writing.
 */
#include "client/settings/PresetSettings.h"

#include "client/settings/ChoiceFields.h"

PresetSettings::PresetSettings() : settings_("Brightfen", "Lanternquill")
{
    settings_.beginGroup("Presets");
}

const QStringList& PresetSettings::fields()
{
    static const QStringList names{"Server",          "Scanner",         "Resolution", "ColorMode", "Format",
                                   "TIFFCompression", "JPEGCompression", "Multiple",   "OneFile",   "ADF",
                                   "Duplex",          "SkipBlank",       "Folder",     "Name",      "Timer",
                                   "Delay",           "Quantity"};
    return names;
}

const QStringList& PresetSettings::documentFields()
{
    // Built once from ChoiceFields in its order, so move and remove cover every document value as
    // well.
    static const QStringList names = [] {
        QStringList list;
        for (const ChoiceFields::Field& field : ChoiceFields::fields()) list << field.name;
        return list;
    }();
    return names;
}

QString PresetSettings::key(const QString& field, int n)
{
    // For example, key("Name", 3) gives "Name3".
    return field + QString::number(n);
}

QStringList PresetSettings::loadList()
{
    QStringList names;
    for (int n = 0; n < kMaxListed; ++n) {
        // Trace with Name0, Name1 and Name3: at n = 2 preset 3 moves to 2; at n = 3 neither Name3
        // nor Name4 exists and the list ends with three names.
        if (!settings_.contains(key("Name", n))) {
            if (!settings_.contains(key("Name", n + 1))) break;
            move(n + 1, n);
        }
        names.append(text("Name", n).value_or(QString()));
    }
    settings_.sync();
    return names;
}

void PresetSettings::move(int from, int to)
{
    for (const QString& field : fields() + documentFields()) {
        // A value missing at from is not copied, but its key is still removed.
        const QVariant value = settings_.value(key(field, from));
        if (value.isValid()) settings_.setValue(key(field, to), value);
        settings_.remove(key(field, from));
    }
}

int PresetSettings::add(const Preset& p)
{
    int n = 0;
    while (settings_.contains(key("Resolution", n))) ++n;
    settings_.setValue(key("Server", n), p.server);
    settings_.setValue(key("Scanner", n), p.scanner);
    settings_.setValue(key("Resolution", n), p.resolution);
    settings_.setValue(key("ColorMode", n), p.colorMode);
    settings_.setValue(key("Format", n), p.format);
    settings_.setValue(key("TIFFCompression", n), p.tiffCompression);
    settings_.setValue(key("JPEGCompression", n), p.jpegCompression);
    settings_.setValue(key("Multiple", n), p.multiple ? 1 : 0);
    settings_.setValue(key("OneFile", n), p.oneFile ? 1 : 0);
    settings_.setValue(key("ADF", n), p.adf ? 1 : 0);
    settings_.setValue(key("Duplex", n), p.duplex ? 1 : 0);
    settings_.setValue(key("SkipBlank", n), p.skipBlank ? 1 : 0);
    settings_.setValue(key("Folder", n), p.folder);
    settings_.setValue(key("Name", n), p.name);
    settings_.setValue(key("Timer", n), p.timer ? 1 : 0);
    settings_.setValue(key("Delay", n), p.delay);
    settings_.setValue(key("Quantity", n), p.quantity);
    // The document choices follow the seventeen classic values; field.store gets the Preset as its
    // ScanChoices.
    for (const ChoiceFields::Field& field : ChoiceFields::fields())
        settings_.setValue(key(field.name, n), field.store(p));
    settings_.sync();
    return n;
}

StoredPreset PresetSettings::read(int n) const
{
    StoredPreset p;
    const auto integer = [&](const char* field, std::optional<int>& value) {
        value = this->integer(field, n);
        if (!value) p.skipped << field;
    };
    const auto boolean = [&](const char* field, std::optional<bool>& value) {
        value = this->boolean(field, n);
        if (!value) p.skipped << field;
    };
    const auto text = [&](const char* field, std::optional<QString>& value) {
        value = this->text(field, n);
        if (!value) p.skipped << field;
    };
    // The order of these calls, not the order of fields(), sets the order of names in skipped;
    // Format comes after OneFile here.
    integer("Server", p.server);
    integer("Scanner", p.scanner);
    text("Resolution", p.resolution);
    integer("ColorMode", p.colorMode);
    integer("TIFFCompression", p.tiffCompression);
    text("JPEGCompression", p.jpegCompression);
    boolean("Multiple", p.multiple);
    boolean("OneFile", p.oneFile);
    integer("Format", p.format);
    boolean("ADF", p.adf);
    boolean("Duplex", p.duplex);
    boolean("SkipBlank", p.skipBlank);
    text("Folder", p.folder);
    boolean("Timer", p.timer);
    text("Delay", p.delay);
    text("Quantity", p.quantity);
    // Presets stored before these choices existed have none of them.
    for (const ChoiceFields::Field& field : ChoiceFields::fields()) {
        const QVariant value = settings_.value(key(field.name, n));
        // Each loaded value lands in p.documents; absent ones keep the ScanChoices defaults.
        if (value.isValid()) field.load(p.documents, value);
    }
    return p;
}

void PresetSettings::remove(int n)
{
    // Deletes the classic and document keys of n only; later presets keep their numbers until
    // loadList closes the gap.
    for (const QString& field : fields() + documentFields()) settings_.remove(key(field, n));
    settings_.sync();
}

bool PresetSettings::hasServer(int n) const
{
    return settings_.contains(key("Server", n));
}

std::optional<int> PresetSettings::integer(const QString& field, int n) const
{
    const QVariant value = settings_.value(key(field, n));
    if (!value.isValid() || value.typeId() == QMetaType::QStringList) return std::nullopt;
    bool ok = false;
    // Text is trimmed first, so a hand-edited " 3" reads as 3; a comma-split list gives none.
    const int number = value.toString().trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return number;
}

std::optional<bool> PresetSettings::boolean(const QString& field, int n) const
{
    // Any whole number other than 0 is true; text such as "yes" gives none.
    if (const auto number = integer(field, n)) return *number != 0;
    return std::nullopt;
}

std::optional<QString> PresetSettings::text(const QString& field, int n) const
{
    const QVariant value = settings_.value(key(field, n));
    if (!value.isValid()) return std::nullopt;
    // An unquoted comma in a hand-edited file makes a list of the text.
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(", ");
    return value.toString();
}

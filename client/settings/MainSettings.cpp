/*
 * Reads and writes the main window's choices as flat values in QSettings, each through a getter
 * that throws BadValue, so that loading and saving both stop at the first value that fails.
 * loadChoices lays stored values over the current choices in a fixed order, running the matching
 * ChoiceRules function after each option so that later values are read against the lists it leaves
 * in force. The ChoiceFields values follow only when every earlier value was read, and the setters
 * skip unchanged values.
 */
#include "client/settings/MainSettings.h"

#include <QDir>
#include <QStandardPaths>
#include <QStringList>

#include "client/settings/ChoiceFields.h"
#include "client/settings/ChoiceRules.h"

namespace {

// Passed to storedFormat like a stored position when no Format value exists; under the two-item
// multipage list it lies beyond the list, so a one-file choice then loads with no format selected.
constexpr int kDefaultFormatPosition = 2;

// The number in an edit field, or the end of saving.
int fieldNumber(const char* name, const QString& text)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok) throw MainSettings::BadValue(std::string(name) + " field is not a whole number");
    return number;
}

}  // namespace

MainSettings::MainSettings() : settings_("Brightfen", "Lanternquill") {}

MainSettings::Loaded MainSettings::loadChoices(ScanChoices current, const ServerOffers& offers) const
{
    Loaded loaded{std::move(current), std::nullopt};
    ScanChoices& c = loaded.choices;
    try {
        // Each option is set and its rule run before the options after it are read, since the rule
        // decides what that change does to them; a missing Multiple leaves the whole group as
        // current.
        if (exists("Multiple") && boolean("Multiple")) {
            c.multiple = true;
            c = ChoiceRules::multipleChanged(c, offers);
            c.oneFile = boolean("SingleFile");
            c = ChoiceRules::fileChoiceChanged(c, offers);
            if (boolean("ADF")) {
                c.adf = true;
                c = ChoiceRules::adfChanged(c);
                c.duplex = boolean("Duplex");
                c.skipBlank = boolean("SkipBlank");
            } else if (boolean("Timer")) {
                c.timer = true;
                // Read as a number and written back as text, so a stored "007" loads as "7".
                c.delay = QString::number(integer("Delay"));
                c.quantity = QString::number(integer("Quantity"));
            }
        }
        // A position outside its list leaves no selection: an empty
        // resolution field.
        if (exists("Resolution")) c.resolution = ChoiceRules::resolutions().value(integer("Resolution"));
        if (exists("ColorMode")) c.colorMode = ChoiceRules::inList(integer("ColorMode"), 3);
        // Run whether or not ColorMode was stored, so Format and TIFFCompression below are read
        // against the lists in force.
        c = ChoiceRules::colorModeChanged(c, offers);
        c.folder = exists("Folder")
                       ? text("Folder")
                       : QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
        c.format = ChoiceRules::storedFormat(exists("Format") ? integer("Format") : kDefaultFormatPosition, c);
        c = ChoiceRules::formatChanged(c, offers);
        if (exists("Language")) loaded.language = integer("Language");
        if (exists("Compression")) c.jpegCompression = QString::number(integer("Compression"));
        // Checked against the compression list of the colour mode in force: a position beyond it
        // becomes -1.
        if (exists("TIFFCompression"))
            c.tiffCompression =
                ChoiceRules::inList(integer("TIFFCompression"), ChoiceRules::tiffCompressions(c.colorMode).size());
    } catch (const BadValue&) {
        // The values read so far stay, and the ChoiceFields loop is skipped, so a bad classic
        // value also leaves the document choices as current.
        return loaded;
    }
    // The choices stored since: a value not of its kind is passed over.
    for (const ChoiceFields::Field& field : ChoiceFields::fields()) {
        if (field.inSettings && exists(field.name)) field.load(c, settings_.value(field.name));
    }
    return loaded;
}

void MainSettings::saveChoices(const ScanChoices& c, int language, int activePreset)
{
    try {
        setBoolean("Multiple", c.multiple);
        setBoolean("SingleFile", c.oneFile);
        setBoolean("ADF", c.adf);
        setBoolean("Duplex", c.duplex);
        setBoolean("SkipBlank", c.skipBlank);
        setBoolean("Timer", c.timer);
        // fieldNumber throws for a delay such as "" or "2.5", so Delay and every later value keep
        // what the file held.
        setInteger("Delay", fieldNumber("Delay", c.delay));
        setInteger("Quantity", fieldNumber("Quantity", c.quantity));
        // A typed resolution that matches no item is stored as -1.
        setInteger("Resolution", static_cast<int>(ChoiceRules::resolutions().indexOf(c.resolution)));
        setInteger("ColorMode", c.colorMode);
        setText("Folder", c.folder);
        setInteger("Format", c.format);
        setInteger("Language", language);
        setInteger("Compression", fieldNumber("Compression", c.jpegCompression));
        setInteger("TIFFCompression", c.tiffCompression);
        setInteger("ActivePreset", activePreset);
        // The QVariant from store picks the writer: an Int goes through setInteger, anything else
        // is written as text.
        for (const ChoiceFields::Field& field : ChoiceFields::fields()) {
            if (!field.inSettings) continue;
            const QVariant value = field.store(c);
            if (value.typeId() == QMetaType::Int)
                setInteger(field.name, value.toInt());
            else
                setText(field.name, value.toString());
        }
    } catch (const BadValue&) {
    }
}

bool MainSettings::exists(const QString& name) const
{
    return settings_.contains(name);
}

std::optional<int> MainSettings::optionalInteger(const QString& name) const
{
    const QVariant value = settings_.value(name);
    // A comma-split list is not taken as a number, and neither is text that toInt rejects; both
    // come back empty instead of throwing.
    if (!value.isValid() || value.typeId() == QMetaType::QStringList) return std::nullopt;
    bool ok = false;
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
    const QVariant stored = settings_.value(name);
    // Values read back from the file may come as text, so a stored "5" counts as already holding 5
    // and is not rewritten.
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
    // Only a stored QString is compared; a value read as a comma-split list is always written
    // again, as one text.
    if (stored.typeId() == QMetaType::QString && stored.toString() == value) return;
    settings_.setValue(name, value);
}

std::optional<int> MainSettings::recentServer() const
{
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

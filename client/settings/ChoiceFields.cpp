/*
 * Describes the extra stored choices as one table of names and plain store and load functions. A
 * loader that returns false leaves its choice unchanged.
 */
#include "client/settings/ChoiceFields.h"

#include <QStringList>

namespace {

// A flag as stored: an integer, 0 for false.
bool flag(const QVariant& value, bool& out)
{
    if (value.typeId() == QMetaType::QStringList) return false;
    bool ok = false;
    // The value is read as trimmed text: " 2 " sets true, "0" sets false, and "yes" fails, leaving
    // out unchanged.
    const int number = value.toString().trimmed().toInt(&ok);
    if (ok) out = number != 0;
    return ok;
}

// An unquoted comma in a hand-edited file makes a list of a text.
QString text(const QVariant& value)
{
    // A list ["deu", "eng"] comes back as "deu, eng".
    return value.typeId() == QMetaType::QStringList ? value.toStringList().join(", ") : value.toString();
}

}  // namespace

const std::vector<ChoiceFields::Field>& ChoiceFields::fields()
{
    static const std::vector<Field> table{
        {"Region", false, [](const ScanChoices& c) { return QVariant(c.region.text()); },
         [](ScanChoices& c, const QVariant& v) {
             // The whole page is stored as an empty text.
             const QString stored = text(v).trimmed();
             const auto region = ScanRegion::parse(stored);
             // Text that does not parse is rejected unless empty, which stores the whole page as
             // ScanRegion{}.
             if (!region && !stored.isEmpty()) return false;
             c.region = region.value_or(ScanRegion{});
             return true;
         }},
        {"Straighten", true, [](const ScanChoices& c) { return QVariant(c.straighten ? 1 : 0); },
         [](ScanChoices& c, const QVariant& v) { return flag(v, c.straighten); }},
        {"SearchableText", true, [](const ScanChoices& c) { return QVariant(c.searchable ? 1 : 0); },
         [](ScanChoices& c, const QVariant& v) { return flag(v, c.searchable); }},
        {"OcrLanguages", true, [](const ScanChoices& c) { return QVariant(c.ocrLanguages); },
         [](ScanChoices& c, const QVariant& v) {
             // Any text is taken, so this load never fails.
             c.ocrLanguages = text(v);
             return true;
         }},
    };
    return table;
}

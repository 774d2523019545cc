#pragma once

#include <vector>

#include <QVariant>

#include "client/settings/ScanChoices.h"

// The choices stored beyond the classic seventeen, each described once for
// the main settings and the presets: its value name, how it is stored (an
// integer for a flag, a text otherwise) and read back. A value that is
// missing or not of its kind leaves the choice as it was. A new stored option
// is one row here.
class ChoiceFields {
public:
    struct Field {
        const char* name;  // a preset's value adds its number
        bool inSettings;   // kept by the main settings too, not only by presets
        QVariant (*store)(const ScanChoices& choices);
        // False when the value is not of the field's kind.
        bool (*load)(ScanChoices& choices, const QVariant& value);
    };

    static const std::vector<Field>& fields();
};

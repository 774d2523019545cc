#pragma once

#include <optional>

#include "client/panels/ChoicePanel.h"
#include "client/settings/PresetSettings.h"

class QComboBox;
class QGroupBox;
class QToolButton;

// The group "Presets": the stored presets by name, and adding and deleting
// one (with the user's confirmation).
class PresetsPanel : public ChoicePanel {
    Q_OBJECT

public:
    explicit PresetsPanel(QWidget* parent);

    // The stored names, none chosen.
    void loadList();
    // Asks whether to add a preset and under which name; empty when the user
    // declined or gave no name (which a box tells).
    std::optional<QString> askName();
    // Stores the choices as a preset of that name and lists it.
    void add(const QString& name, const ScanChoices& choices);
    // Asks whether to delete the chosen preset and deletes it; false when
    // nothing was deleted.
    bool removeChosen();
    // The chosen preset when it can be applied (it names a server). Values
    // that are missing or of the wrong type are logged.
    std::optional<StoredPreset> chosen() const;

    // The choices as they are once the name is given become a preset.
    void sbtn_AddPresetClick();
    void sbtn_DelPresetClick();
    // The chosen preset applied: its server's scanners are listed first and
    // its scanner chosen once they are there.
    void cmb_PresetsSelect();

    QGroupBox* gb_Presets = nullptr;
    QComboBox* cmb_Presets = nullptr;
    QToolButton* sbtn_AddPreset = nullptr;
    QToolButton* sbtn_DelPreset = nullptr;

protected:
    void connectControls() override;
};

/*
 * Runs the Presets group: the combo lists the names stored by PresetSettings with none chosen, the
 * add button stores the current choices under a name the user gives, and the delete button removes
 * the chosen entry by index after a confirmation. Choosing an entry reads the stored preset and
 * selects its server through ServerPanel. The scanner choice is queued until the sessions started
 * by that have ended, and the preset's values are applied at once through ChoiceRules::withPreset.
 */
#include "client/panels/PresetsPanel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/files/ClientLog.h"
#include "client/panels/ServerPanel.h"
#include "client/settings/ChoiceRules.h"
#include "client/window/MessageBoxes.h"

PresetsPanel::PresetsPanel(QWidget* parent) : ChoicePanel(parent)
{
    setObjectName("PresetsPanel");
    ChoiceBindings& b = bindings_;
    gb_Presets = b.control<QGroupBox>(this, "gb_Presets", {"main.gb_Presets.caption"});
    cmb_Presets = named(new QComboBox(gb_Presets), "cmb_Presets");
    ChoiceBindings::fitColumn(cmb_Presets);
    sbtn_AddPreset = b.control<QToolButton>(gb_Presets, "sbtn_AddPreset", {nullptr, "main.sbtn_AddPreset.hint"});
    sbtn_AddPreset->setText("+");
    sbtn_DelPreset = b.control<QToolButton>(gb_Presets, "sbtn_DelPreset", {nullptr, "main.sbtn_DelPreset.hint"});
    sbtn_DelPreset->setText(QString(QChar(0x2212)));

    auto* row = new QHBoxLayout(gb_Presets);
    setGroupMargins(row);
    row->addWidget(cmb_Presets, 1);
    row->addWidget(sbtn_AddPreset);
    row->addWidget(sbtn_DelPreset);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(gb_Presets);
}

void PresetsPanel::loadList()
{
    cmb_Presets->clear();
    cmb_Presets->addItems(PresetSettings().loadList());
    // Index -1 leaves the combo blank, so after any reload no preset looks applied.
    cmb_Presets->setCurrentIndex(-1);
}

std::optional<QString> PresetsPanel::askName()
{
    QWidget* parent = window();
    // Only an explicit Yes goes on; No or closing the box adds nothing.
    if (MessageBoxes::show(parent, QMessageBox::Question, qtTrId("main.IDS_24"), qtTrId("main.IDS_23"),
                           QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return std::nullopt;
    // A cancelled name dialog stores the preset under the name it offered.
    const QString offered = qtTrId("main.IDS_27");
    bool confirmed = false;
    QString name = MessageBoxes::askText(parent, qtTrId("main.IDS_25"), qtTrId("main.IDS_26"), offered, &confirmed);
    if (!confirmed) name = offered;
    // Reached when the user confirmed an empty entry, or when the offered name itself is empty.
    if (name.isEmpty()) {
        MessageBoxes::show(parent, QMessageBox::Warning, qtTrId("main.IDS_24"), qtTrId("main.IDS_1"));
        return std::nullopt;
    }
    return name;
}

void PresetsPanel::add(const QString& name, const ScanChoices& choices)
{
    Preset preset;
    // Preset has ScanChoices as its base, so assigning through that reference copies every choice
    // before the name is set.
    static_cast<ScanChoices&>(preset) = choices;
    preset.name = name;
    PresetSettings().add(preset);
    // The reload lists the new name but leaves nothing chosen.
    loadList();
}

bool PresetsPanel::removeChosen()
{
    const QString name = cmb_Presets->currentText();
    // An empty text is what index -1 after loadList shows, so there is nothing to delete.
    if (name.isEmpty()) return false;
    const QString question = qtTrId("main.IDS_44") + "\"" + name + "\"" + qtTrId("main.IDS_45");
    if (MessageBoxes::show(window(), QMessageBox::Question, qtTrId("main.IDS_46"), question,
                           QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    // The combo index matches the stored index because the list is loaded straight from
    // PresetSettings in its order.
    PresetSettings().remove(cmb_Presets->currentIndex());
    loadList();
    return true;
}

std::optional<StoredPreset> PresetsPanel::chosen() const
{
    const int n = cmb_Presets->currentIndex();
    PresetSettings presets;
    // Nothing chosen (index -1) or a preset with no server gives nothing, and cmb_PresetsSelect
    // then does nothing.
    if (n < 0 || !presets.hasServer(n)) return std::nullopt;
    // A value that is missing or of the wrong type is skipped; its control
    // keeps what it shows, and the rest is applied.
    StoredPreset preset = presets.read(n);
    for (const QString& field : preset.skipped)
        ClientLog::write(QString("\tPreset value %1%2 skipped: missing or not of its type").arg(field).arg(n));
    return preset;
}

void PresetsPanel::connectControls()
{
    connect(sbtn_AddPreset, &QToolButton::clicked, this, &PresetsPanel::sbtn_AddPresetClick);
    connect(sbtn_DelPreset, &QToolButton::clicked, this, &PresetsPanel::sbtn_DelPresetClick);
    connect(cmb_Presets, &QComboBox::activated, this, &PresetsPanel::cmb_PresetsSelect);
}

void PresetsPanel::sbtn_AddPresetClick()
{
    // The choices as they are once the name is given.
    if (const std::optional<QString> name = askName()) add(*name, host_->readChoices());
}

void PresetsPanel::sbtn_DelPresetClick()
{
    if (removeChosen()) cmb_PresetsSelect();
}

void PresetsPanel::cmb_PresetsSelect()
{
    const std::optional<StoredPreset> preset = chosen();
    if (!preset) return;
    // The scanner list of the stored server comes first; the stored scanner
    // is chosen once it is there.
    ServerPanel& servers = host_->servers();
    // Choosing the server and running its select handler starts the listing of its scanners before
    // the afterSessions callback below is queued.
    if (preset->server) {
        servers.chooseServer(*preset->server);
        servers.cmb_ServerSelect();
    }
    // The scanner is copied into the callback, because preset is a local that is gone by the time
    // the sessions end; a preset with no scanner leaves the choice alone.
    host_->afterSessions([&servers, scanner = preset->scanner] {
        if (!scanner) return;
        servers.chooseScanner(*scanner);
        servers.cmb_ScannerSelect();
    });
    // The choices are applied now, before the scanner is chosen, by merging the preset into the
    // current choices against the current offers.
    host_->applyChoices(ChoiceRules::withPreset(host_->readChoices(), *preset, host_->serverOffers()));
}

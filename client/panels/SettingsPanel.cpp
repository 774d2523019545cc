/*
 * Builds three groups of scan settings through the shared bindings, each control tied to a
 * ScanChoices field, its translation ids and, for some, a ChoiceRules::Usable member. The groups
 * stack in one column in which only the folder and format group takes spare height. The change
 * handlers hand a rule to the host's runRule: the colour and format handlers pass ChoiceRules
 * functions, while the timer check box passes one that returns the choices unchanged. selectFolder
 * writes the chosen folder straight into edt_Folder.
 */
#include "client/panels/SettingsPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/panels/UpDownEdit.h"
#include "client/settings/ChoiceRules.h"

namespace {

// Fixed width in pixels shared by the delay, quantity and compression fields.
constexpr int kNumberWidth = 64;

}  // namespace

SettingsPanel::SettingsPanel(QWidget* parent) : ChoicePanel(parent)
{
    using U = ChoiceRules::Usable;
    using C = ScanChoices;
    using State = ChoiceBindings::State;
    setObjectName("SettingsPanel");
    ChoiceBindings& b = bindings_;

    // Autoscan with delay.
    gb_AutoScan = b.control<QGroupBox>(this, "gb_AutoScan", {"main.gb_AutoScan.caption"}, &U::autoScan);
    QGroupBox* g = gb_AutoScan;
    cb_UseTimer =
        b.check(g, "cb_UseTimer", &C::timer, {"main.cb_UseTimer.caption", "main.cb_UseTimer.hint"}, &U::timer);
    lbl_Delay = b.control<QLabel>(g, "lbl_Delay", {"main.lbl_Delay.caption"}, &U::timerFields);
    edt_Delay = b.number(g, "edt_Delay", &C::delay, 0, 100, 1, 0, {nullptr, "main.edt_Delay.hint"}, &U::timerFields);
    lbl_Quantity = b.control<QLabel>(g, "lbl_Quantity", {"main.lbl_Quantity.caption"}, &U::timerFields);
    edt_Quantity =
        b.number(g, "edt_Quantity", &C::quantity, 0, 100, 1, 0, {nullptr, "main.edt_Quantity.hint"}, &U::timerFields);
    auto* autoScan = new QGridLayout(g);
    autoScan->addWidget(cb_UseTimer, 0, 0, 1, 2);
    autoScan->addWidget(lbl_Delay, 1, 0);
    autoScan->addWidget(edt_Delay, 1, 1);
    autoScan->addWidget(lbl_Quantity, 2, 0);
    autoScan->addWidget(edt_Quantity, 2, 1);
    autoScan->setColumnStretch(0, 1);
    edt_Delay->setFixedWidth(kNumberWidth);
    edt_Quantity->setFixedWidth(kNumberWidth);

    // Resolution and colour mode, each label above its choice, so that long
    // labels and items of every language fit the column side by side.
    gb_Settings = b.control<QGroupBox>(this, "gb_Settings", {"main.gb_Settings.caption"});
    g = gb_Settings;
    lbl_Resolution = b.control<QLabel>(g, "lbl_Resolution", {"main.lbl_Resolution.caption"});
    cmb_Resolution = b.editable(g, "cmb_Resolution", &C::resolution, ChoiceRules::resolutions(), {});
    lbl_ColorMode = b.control<QLabel>(g, "lbl_ColorMode", {"main.lbl_ColorMode.caption"});
    cmb_ColorMode = b.items(g, "cmb_ColorMode", &C::colorMode,
                            {"main.cmb_ColorMode.item0", "main.cmb_ColorMode.item1", "main.cmb_ColorMode.item2"}, {});
    auto* settings = new QGridLayout(g);
    // Tight vertical spacing keeps each label close to the combo box below it.
    settings->setVerticalSpacing(1);
    settings->addWidget(lbl_Resolution, 0, 0);
    settings->addWidget(cmb_Resolution, 1, 0);
    settings->addWidget(lbl_ColorMode, 0, 1);
    settings->addWidget(cmb_ColorMode, 1, 1);
    // Only the colour mode column stretches; the resolution column keeps its natural width.
    settings->setColumnStretch(1, 1);

    // Destination folder and format.
    gb_FolderFormat = b.control<QGroupBox>(this, "gb_FolderFormat", {"main.gb_FolderFormat.caption"});
    g = gb_FolderFormat;
    edt_Folder = b.path(g, "edt_Folder", &C::folder, {});
    // A floor of 60 pixels keeps the path field visible beside the button when the column is
    // narrow.
    edt_Folder->setMinimumWidth(60);
    spd_SelectFolder = b.control<QToolButton>(g, "spd_SelectFolder", {});
    spd_SelectFolder->setText("...");
    // Unlike the fixed lists, its items depend on the current choices and the server's offers
    // through ChoiceRules::formats, with allFormats as the full set; the last argument pairs
    // shownFormat with chosenFormat for the bindings.
    cmb_Format = b.list(
        g, "cmb_Format", &C::format, [](const State& s) { return ChoiceRules::formats(s.choices, s.offers); },
        ChoiceRules::allFormats(), {}, nullptr,
        {[](const State& s) { return ChoiceRules::shownFormat(s.choices, s.offers); }, &ChoiceRules::chosenFormat});
    lbl_Compression = b.control<QLabel>(g, "lbl_Compression", {"main.lbl_Compression.caption"}, &U::qualityLabel);
    // The TIFF compressions depend only on the colour mode position, the same list showTiffList
    // fills.
    cmb_TIFF = b.list(
        g, "cmb_TIFF", &C::tiffCompression,
        [](const State& s) { return ChoiceRules::tiffCompressions(s.choices.colorMode); },
        ChoiceRules::allTiffCompressions(), {nullptr, "main.cmb_TIFF.hint"}, &U::tiff);
    edt_Compression = b.number(g, "edt_Compression", &C::jpegCompression, 0, 100, 5, 75, {}, &U::quality);
    edt_Compression->setFixedWidth(kNumberWidth);
    auto* folder = new QGridLayout(g);
    folder->addWidget(edt_Folder, 0, 0, 1, 2);
    folder->addWidget(spd_SelectFolder, 0, 2);
    folder->addWidget(cmb_Format, 1, 0, 1, 3);
    folder->addWidget(lbl_Compression, 2, 0);
    // AlignLeft keeps the fixed-width number at the left of its stretching column instead of
    // centred in it.
    folder->addWidget(edt_Compression, 2, 1, Qt::AlignLeft);
    folder->addWidget(cmb_TIFF, 3, 0, 1, 3);
    folder->setColumnStretch(1, 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // All three groups get the shared group margins; only the folder and format group gets stretch
    // 1, so it takes any spare height of the column.
    for (QGroupBox* group : {gb_AutoScan, gb_Settings, gb_FolderFormat}) {
        setGroupMargins(group->layout());
        column->addWidget(group, group == gb_FolderFormat ? 1 : 0);
    }
}

void SettingsPanel::selectFolder()
{
    QFileDialog dialog(window(), qtTrId("main.siBrowseForFolder.DialogCaption"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::LookIn, qtTrId("main.siBrowseForFolder.Title"));
    const QString current = edt_Folder->text();
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The dialog opens at the typed folder when it exists, otherwise at the desktop.
    dialog.setDirectory(!current.isEmpty() && QDir(current).exists() ? current : QDir::toNativeSeparators(desktop));
    // Cancelling, or accepting with nothing selected, leaves edt_Folder unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // A path reads from its start.
    edt_Folder->setText(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
    edt_Folder->setCursorPosition(0);
}

void SettingsPanel::showTiffList(int colorPosition)
{
    // Clearing drops the old choice; choosing the first item keeps a compression of another colour
    // mode from staying shown.
    cmb_TIFF->clear();
    cmb_TIFF->addItems(ChoiceRules::tiffCompressions(colorPosition));
    cmb_TIFF->setCurrentIndex(0);
}

void SettingsPanel::connectControls()
{
    // The check box runs its rule whenever its state changes; the lists run
    // theirs for the user's changes (the program calls them).
    connect(cb_UseTimer, &QCheckBox::toggled, this, &SettingsPanel::cb_UseTimerClick);
    connect(cmb_ColorMode, &QComboBox::activated, this, &SettingsPanel::cmb_ColorModeChange);
    connect(cmb_Format, &QComboBox::activated, this, &SettingsPanel::cmb_FormatChange);
    connect(spd_SelectFolder, &QToolButton::clicked, this, &SettingsPanel::spd_SelectFolderClick);
}

void SettingsPanel::cb_UseTimerClick()
{
    // The rule returns the choices unchanged, yet it still goes through the host's runRule, the
    // same path as the other handlers.
    host_->runRule([](ScanChoices c, const ServerOffers&) { return c; });
}

void SettingsPanel::cmb_ColorModeChange()
{
    // The rule gets the current ScanChoices and ServerOffers and returns the choices that follow
    // the new colour mode.
    host_->runRule(ChoiceRules::colorModeChanged);
}

void SettingsPanel::cmb_FormatChange()
{
    // Same pattern as the colour mode handler, with the rule for a new format.
    host_->runRule(ChoiceRules::formatChanged);
}

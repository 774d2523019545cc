/*
 * Builds the Preview group: a PreviewPane, four millimetre fields for the region, a note and two
 * buttons. A hand-written binding reads the fields into choices.region, storing a whole region as
 * the default one. Applying a state goes through showRegion, which fills the fields, the pane and
 * the note. Retranslating sets the suffixes, the placeholder and the note. Typing in a field,
 * drawing on the pane and Whole page each go through the host's runRule, so the region is changed
 * only by running a rule on the choices.
 */
#include "client/panels/PreviewPanel.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "client/panels/PreviewPane.h"

namespace {

constexpr double kLargestMillimetres = 1000;

}  // namespace

PreviewPanel::PreviewPanel(QWidget* parent) : ChoicePanel(parent)
{
    using U = ChoiceRules::Usable;
    setObjectName("PreviewPanel");
    ChoiceBindings& b = bindings_;
    gb_Preview = b.control<QGroupBox>(this, "gb_Preview", {"main.gb_Preview.caption"});
    QGroupBox* g = gb_Preview;
    pnl_Preview = named(new PreviewPane(g), "pnl_Preview");
    lbl_RegionLeft = b.control<QLabel>(g, "lbl_RegionLeft", {"main.lbl_RegionLeft.caption"}, &U::region);
    edt_RegionLeft = millimetres("edt_RegionLeft");
    lbl_RegionTop = b.control<QLabel>(g, "lbl_RegionTop", {"main.lbl_RegionTop.caption"}, &U::region);
    edt_RegionTop = millimetres("edt_RegionTop");
    lbl_RegionWidth = b.control<QLabel>(g, "lbl_RegionWidth", {"main.lbl_RegionWidth.caption"}, &U::region);
    edt_RegionWidth = millimetres("edt_RegionWidth");
    lbl_RegionHeight = b.control<QLabel>(g, "lbl_RegionHeight", {"main.lbl_RegionHeight.caption"}, &U::region);
    edt_RegionHeight = millimetres("edt_RegionHeight");
    lbl_RegionNote = named(new QLabel(g), "lbl_RegionNote");
    lbl_RegionNote->setWordWrap(true);
    btn_Preview = b.control<QPushButton>(g, "btn_Preview", {"main.btn_Preview.caption", "main.btn_Preview.hint"});
    btn_WholePage =
        b.control<QPushButton>(g, "btn_WholePage", {"main.btn_WholePage.caption", "main.btn_WholePage.hint"});
    // The region: the four fields, the rectangle on the preview and the note.
    b.add({[this](ScanChoices& c) {
               c.region = {edt_RegionLeft->value(), edt_RegionTop->value(), edt_RegionWidth->value(),
                           edt_RegionHeight->value()};
               // A region that counts as whole is stored as the default region, so the two forms
               // of the whole page read the same.
               if (c.region.isWhole()) c.region = {};
           },
           [this](const ChoiceBindings::State& s) { showRegion(s); },
           [this] {
               for (QDoubleSpinBox* box : {edt_RegionLeft, edt_RegionTop, edt_RegionWidth, edt_RegionHeight})
                   box->setSuffix(qtTrId("main.IDS_304"));
               pnl_Preview->setPlaceholder(qtTrId("main.IDS_303"));
               showNote();
           }});

    auto* preview = new QGridLayout(g);
    setGroupMargins(preview);
    preview->setVerticalSpacing(2);
    preview->addWidget(pnl_Preview, 0, 0, 1, 4);
    preview->addWidget(lbl_RegionLeft, 1, 0);
    preview->addWidget(edt_RegionLeft, 1, 1);
    preview->addWidget(lbl_RegionTop, 1, 2);
    preview->addWidget(edt_RegionTop, 1, 3);
    preview->addWidget(lbl_RegionWidth, 2, 0);
    preview->addWidget(edt_RegionWidth, 2, 1);
    preview->addWidget(lbl_RegionHeight, 2, 2);
    preview->addWidget(edt_RegionHeight, 2, 3);
    preview->addWidget(lbl_RegionNote, 3, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btn_Preview);
    buttons->addWidget(btn_WholePage);
    preview->addLayout(buttons, 4, 0, 1, 4);
    preview->setRowStretch(0, 1);
    preview->setColumnStretch(1, 1);
    preview->setColumnStretch(3, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(g);
}

QDoubleSpinBox* PreviewPanel::millimetres(const char* name)
{
    auto* box = named(new QDoubleSpinBox(gb_Preview), name);
    box->setDecimals(1);
    // Zero to 1000 mm with one decimal matches the tenths the pane rounds drawn regions to.
    box->setRange(0, kLargestMillimetres);
    box->setSingleStep(1);
    box->setAccelerated(true);
    return box;
}

void PreviewPanel::showRegion(const ChoiceBindings::State& s)
{
    const ScanRegion& r = s.choices.region;
    // Kept in a member so showNote can rebuild the note on a language change, when no state is
    // given.
    regions_ = s.usable.region;
    const std::pair<QDoubleSpinBox*, double> fields[] = {
        {edt_RegionLeft, r.left}, {edt_RegionTop, r.top}, {edt_RegionWidth, r.width}, {edt_RegionHeight, r.height}};
    for (const auto& [box, value] : fields) {
        // Equal values are skipped, so no valueChanged is emitted and edt_RegionChange does not
        // run for them.
        if (box->value() != value) box->setValue(value);
        box->setEnabled(regions_);
    }
    // Whole page is enabled only when there is a region to clear.
    btn_WholePage->setEnabled(regions_ && !r.isWhole());
    pnl_Preview->setRegion(r);
    pnl_Preview->setRegionEnabled(regions_);
    // The note tells whether the server scans regions, and follows regions_.
    showNote();
}

void PreviewPanel::showNote()
{
    lbl_RegionNote->setText(qtTrId(regions_ ? "main.IDS_302" : "main.IDS_301"));
}

void PreviewPanel::connectControls()
{
    connect(btn_WholePage, &QPushButton::clicked, this, &PreviewPanel::btn_WholePageClick);
    connect(pnl_Preview, &PreviewPane::regionDrawn, this, &PreviewPanel::pnl_PreviewRegionDrawn);
    // Each change of a field, whether typed or stepped, runs edt_RegionChange.
    for (QDoubleSpinBox* box : {edt_RegionLeft, edt_RegionTop, edt_RegionWidth, edt_RegionHeight})
        connect(box, &QDoubleSpinBox::valueChanged, this, &PreviewPanel::edt_RegionChange);
}

void PreviewPanel::btn_WholePageClick()
{
    // The default region stands for the whole page.
    host_->runRule([](ScanChoices c, const ServerOffers&) {
        c.region = {};
        return c;
    });
}

void PreviewPanel::pnl_PreviewRegionDrawn(const ScanRegion& region)
{
    host_->runRule([&region](ScanChoices c, const ServerOffers&) {
        c.region = region;
        return c;
    });
}

void PreviewPanel::edt_RegionChange()
{
    // The rule changes nothing itself; the new field value reaches the choices through the region
    // binding's read step, and applying the choices redraws the region on the pane.
    host_->runRule([](ScanChoices c, const ServerOffers&) { return c; });
}

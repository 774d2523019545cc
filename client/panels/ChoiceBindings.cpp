/*
 * Keeps the main window's controls and the scan choices in step through a list of rows, each a
 * trio of callbacks. The factory methods create a named control, and bind wraps its apply with the
 * rule flags and its retranslate with the caption and hint. read walks all rows to collect the
 * choices from the controls, apply stores a state and pushes it into every control, and
 * retranslate resets all texts. The helpers change a control only when its value differs, so no
 * needless signals fire and a cursor or an open list is left alone.
 */
#include "client/panels/ChoiceBindings.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

#include "client/panels/UpDownEdit.h"

namespace {

void setTexts(QWidget* control, ChoiceBindings::Texts texts)
{
    if (texts.caption) {
        // The group box test comes first; check boxes and radio buttons are caught as buttons, and
        // any other control gets only its hint.
        const QString caption = qtTrId(texts.caption);
        if (auto* group = qobject_cast<QGroupBox*>(control))
            group->setTitle(caption);
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->setText(caption);
        else if (auto* label = qobject_cast<QLabel*>(control))
            label->setText(caption);
    }
    if (texts.hint) control->setToolTip(qtTrId(texts.hint));
}

// The list's items, refilled only when they differ (an open list stays open).
void showList(QComboBox* box, const QStringList& items, int position)
{
    QStringList shown;
    // Compared as whole lists, so a change of any item or of the count refills the box.
    for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
    if (shown != items) {
        box->clear();
        box->addItems(items);
    }
    ChoiceBindings::select(box, position);
}

void setChecked(QAbstractButton* button, bool on)
{
    if (button->isChecked() != on) button->setChecked(on);
}

// A field's text, set only when it differs (its cursor stays).
template <class Field>
void showText(Field* field, const QString& text)
{
    if (field->text() != text) field->setText(text);
}

}  // namespace

// state_ starts with default choices and offers and the flags the rules give for empty input, so
// rows added before the first apply() are shown with those.
ChoiceBindings::ChoiceBindings() : state_{ScanChoices{}, ServerOffers{}, ChoiceRules::usable({}, {})} {}

void ChoiceBindings::add(Row row)
{
    if (row.apply) row.apply(state_);
    if (row.retranslate) row.retranslate();
    rows_.push_back(std::move(row));
}

void ChoiceBindings::bind(QWidget* control, Texts texts, Flag enabled, Flag shown,
                          std::function<void(ScanChoices&)> read, std::function<void(const State&)> apply,
                          std::function<void()> retranslate)
{
    add({std::move(read),
         [control, enabled, shown, apply = std::move(apply)](const State& s) {
             if (apply) apply(s);
             // The flag is a member pointer into the rules' Usable; a null one leaves enabled or
             // visible as Qt has it.
             if (enabled) control->setEnabled(s.usable.*enabled);
             if (shown) control->setVisible(s.usable.*shown);
         },
         [control, texts, retranslate = std::move(retranslate)] {
             setTexts(control, texts);
             if (retranslate) retranslate();
         }});
}

QCheckBox* ChoiceBindings::check(QWidget* parent, const char* name, bool ScanChoices::*field, Texts texts, Flag enabled,
                                 Flag shown)
{
    auto* box = named(new QCheckBox(parent), name);
    bind(
        box, texts, enabled, shown, [box, field](ScanChoices& c) { c.*field = box->isChecked(); },
        [box, field](const State& s) { setChecked(box, s.choices.*field); });
    return box;
}

QRadioButton* ChoiceBindings::radio(QWidget* parent, const char* name, bool ScanChoices::*field, bool when, Texts texts,
                                    Flag enabled)
{
    auto* button = named(new QRadioButton(parent), name);
    bind(
        button, texts, enabled, nullptr,
        [button, field, when](ScanChoices& c) {
            // Only the checked button writes; a pair with when true and when false thus sets the
            // field whichever is on.
            if (button->isChecked()) c.*field = when;
        },
        [button, field, when](const State& s) {
            // Never unchecks: Qt radio buttons in one parent are auto-exclusive, so checking the
            // matching one clears the other.
            if (s.choices.*field == when) setChecked(button, true);
        });
    return button;
}

UpDownEdit* ChoiceBindings::number(QWidget* parent, const char* name, QString ScanChoices::*field, int minimum,
                                   int maximum, int step, int position, Texts texts, Flag enabled)
{
    auto* edit = named(new UpDownEdit(minimum, maximum, step, position, parent), name);
    bind(
        edit, texts, enabled, nullptr, [edit, field](ScanChoices& c) { c.*field = edit->text(); },
        [edit, field](const State& s) { showText(edit, s.choices.*field); });
    return edit;
}

QLineEdit* ChoiceBindings::path(QWidget* parent, const char* name, QString ScanChoices::*field, Texts texts)
{
    auto* edit = named(new QLineEdit(parent), name);
    bind(
        edit, texts, nullptr, nullptr, [edit, field](ScanChoices& c) { c.*field = edit->text(); },
        [edit, field](const State& s) {
            if (edit->text() == s.choices.*field) return;
            edit->setText(s.choices.*field);
            // Moved to the start after setText, which leaves the cursor at the end.
            edit->setCursorPosition(0);
        });
    return edit;
}

QComboBox* ChoiceBindings::items(QWidget* parent, const char* name, int ScanChoices::*field,
                                 std::initializer_list<const char*> itemIds, Texts texts)
{
    auto* box = named(new QComboBox(parent), name);
    fitColumn(box);
    const std::vector<const char*> ids(itemIds);
    // Empty items as placeholders; their texts come from the retranslate callback, which add()
    // runs at once.
    for (std::size_t i = 0; i < ids.size(); ++i) box->addItem(QString());
    bind(
        box, texts, nullptr, nullptr, [box, field](ScanChoices& c) { c.*field = box->currentIndex(); },
        [box, field](const State& s) { select(box, s.choices.*field); },
        [box, ids] {
            QStringList shown;
            for (std::size_t i = 0; i < ids.size(); ++i) {
                box->setItemText(static_cast<int>(i), qtTrId(ids[i]));
                shown << box->itemText(static_cast<int>(i));
            }
            // The width is fitted to the translated texts, so it follows each language change.
            fitTexts(box, shown);
        });
    return box;
}

QComboBox* ChoiceBindings::list(QWidget* parent, const char* name, int ScanChoices::*field,
                                std::function<QStringList(const State&)> itemsFor, QStringList every, Texts texts,
                                Flag enabled, Positions positions)
{
    auto* box = named(new QComboBox(parent), name);
    fitColumn(box);
    // By default the field is the shown position, and the chosen position is the field.
    if (!positions.shown) positions.shown = [field](const State& s) { return s.choices.*field; };
    if (!positions.chosen) positions.chosen = [](int item, const QString&) { return item; };
    bind(
        box, texts, enabled, nullptr,
        [box, field, chosen = positions.chosen](ScanChoices& c) {
            c.*field = chosen(box->currentIndex(), box->currentText());
        },
        [box, itemsFor = std::move(itemsFor), shown = positions.shown](const State& s) {
            // The items are worked out again from each state, so the list follows the offers and
            // rules.
            showList(box, itemsFor(s), shown(s));
        },
        [box, every = std::move(every)] { fitTexts(box, every); });
    return box;
}

QComboBox* ChoiceBindings::editable(QWidget* parent, const char* name, QString ScanChoices::*field,
                                    QStringList itemTexts, Texts texts)
{
    auto* box = named(new QComboBox(parent), name);
    fitColumn(box);
    box->setEditable(true);
    // Typed text is not added as an item; it only reaches the field through read.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(itemTexts);
    bind(
        box, texts, nullptr, nullptr, [box, field](ScanChoices& c) { c.*field = box->currentText(); },
        [box, field](const State& s) {
            const QString& text = s.choices.*field;
            // An empty field selects an empty item if there is one and nothing otherwise; a text
            // not among the items is shown as typed.
            if (const int item = box->findText(text); item >= 0 || text.isEmpty())
                box->setCurrentIndex(item);
            else
                box->setEditText(text);
        },
        [box, itemTexts = std::move(itemTexts)] { fitTexts(box, itemTexts); });
    return box;
}

QComboBox* ChoiceBindings::position(QWidget* parent, const char* name, int ScanChoices::*field, Texts texts)
{
    auto* box = named(new QComboBox(parent), name);
    fitColumn(box);
    // An empty apply, so add() and apply() change neither the items nor the selection.
    bind(box, texts, nullptr, nullptr, [box, field](ScanChoices& c) { c.*field = box->currentIndex(); }, {});
    return box;
}

void ChoiceBindings::read(ScanChoices& choices) const
{
    // Rows run in the order they were added, so a later row writing the same field wins.
    for (const Row& row : rows_)
        if (row.read) row.read(choices);
}

void ChoiceBindings::apply(const State& state)
{
    // Stored first, so that rows added after this are applied with the same state.
    state_ = state;
    for (const Row& row : rows_)
        if (row.apply) row.apply(state_);
}

void ChoiceBindings::retranslate() const
{
    for (const Row& row : rows_)
        if (row.retranslate) row.retranslate();
}

void ChoiceBindings::select(QComboBox* box, int position)
{
    // Position 5 in a three-item list, or -1, leaves no item selected.
    box->setCurrentIndex(position >= 0 && position < box->count() ? position : -1);
}

void ChoiceBindings::fitColumn(QComboBox* box)
{
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Three characters is the least width the choice takes in its column.
    box->setMinimumContentsLength(3);
}

void ChoiceBindings::fitTexts(QComboBox* box, const QStringList& texts)
{
    int widest = 0;
    for (const QString& text : texts) widest = std::max(widest, box->fontMetrics().horizontalAdvance(text));
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    const QSize contents(widest, box->fontMetrics().height());
    // The style adds the frame and the arrow to the widest text, and an editable box may be sized
    // differently.
    box->setMinimumWidth(box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, box).width());
}

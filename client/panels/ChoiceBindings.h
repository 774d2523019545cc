#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include <QStringList>

#include "client/settings/ChoiceRules.h"
#include "client/settings/ScanChoices.h"
#include "client/settings/ServerOffers.h"
#include "client/window/Named.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QWidget;
class UpDownEdit;

// Binds each control of the main window to its part of the choices, once: one
// row makes the control under its name, reads its field from it, applies the
// field to it with the enabled and shown states the rules give it, and sets
// its texts by id again when the language changes. Controls that carry no
// choice (titles, labels, buttons) get a row for their texts and states.
// A row is applied (with what was applied last, the defaults at first) and
// translated as soon as it is added.
class ChoiceBindings {
public:
    // What the controls show: the choices, what the server offers and what
    // the rules let a user operate.
    struct State {
        ScanChoices choices;
        ServerOffers offers;
        ChoiceRules::Usable usable;
    };
    // The rule's flag that enables or shows a control; null for always.
    using Flag = bool ChoiceRules::Usable::*;
    // A control's texts by id: the caption (a group's title, a button's or a
    // label's text) and the hint; null leaves it alone.
    struct Texts {
        const char* caption = nullptr;
        const char* hint = nullptr;
    };
    // A binding of a kind of its own; any part may be empty.
    struct Row {
        std::function<void(ScanChoices&)> read;
        std::function<void(const State&)> apply;
        std::function<void()> retranslate;
    };

    ChoiceBindings();

    void add(Row row);

    // A control that carries texts only, and the state its flags give it.
    template <class Control>
    Control* control(QWidget* parent, const char* name, Texts texts, Flag enabled = nullptr)
    {
        auto* made = named(new Control(parent), name);
        bind(made, texts, enabled, nullptr, {}, {});
        return made;
    }

    QCheckBox* check(QWidget* parent, const char* name, bool ScanChoices::*field, Texts texts, Flag enabled = nullptr,
                     Flag shown = nullptr);
    // One of the buttons that choose a flag: checked when the field is `when`.
    QRadioButton* radio(QWidget* parent, const char* name, bool ScanChoices::*field, bool when, Texts texts,
                        Flag enabled = nullptr);
    // A number typed or stepped, kept as the text it is.
    UpDownEdit* number(QWidget* parent, const char* name, QString ScanChoices::*field, int minimum, int maximum,
                       int step, int position, Texts texts, Flag enabled = nullptr);
    // A path, shown from its start.
    QLineEdit* path(QWidget* parent, const char* name, QString ScanChoices::*field, Texts texts);
    // A choice among fixed items, each translated by id; the field is the
    // position.
    QComboBox* items(QWidget* parent, const char* name, int ScanChoices::*field,
                     std::initializer_list<const char*> itemIds, Texts texts);
    // Where a list's field and its items differ: the item a state shows, and
    // the field an item (position and text) stands for.
    struct Positions {
        std::function<int(const State&)> shown;
        std::function<int(int, const QString&)> chosen;
    };
    // A choice among the items the rules give for the state; the field is the
    // position, or what `positions` makes of it. It is wide enough for every
    // item in `every`.
    QComboBox* list(QWidget* parent, const char* name, int ScanChoices::*field,
                    std::function<QStringList(const State&)> itemsFor, QStringList every, Texts texts,
                    Flag enabled = nullptr, Positions positions = {});
    // An editable choice: its text is the field, typed or chosen.
    QComboBox* editable(QWidget* parent, const char* name, QString ScanChoices::*field, QStringList itemTexts,
                        Texts texts);
    // A choice the window fills and selects itself; the field is only read.
    QComboBox* position(QWidget* parent, const char* name, int ScanChoices::*field, Texts texts);

    void read(ScanChoices& choices) const;
    void apply(const State& state);
    void retranslate() const;

    // Selects a position; one outside the list leaves it without a selection.
    static void select(QComboBox* box, int position);
    // A choice that shrinks to its column and opens wide enough for its items.
    static void fitColumn(QComboBox* box);
    // Keeps a choice wide enough to show each of these texts whole.
    static void fitTexts(QComboBox* box, const QStringList& texts);

private:
    // The texts and flags of a control, with what its field needs.
    void bind(QWidget* control, Texts texts, Flag enabled, Flag shown, std::function<void(ScanChoices&)> read,
              std::function<void(const State&)> apply, std::function<void()> retranslate = {});

    std::vector<Row> rows_;
    State state_;
};

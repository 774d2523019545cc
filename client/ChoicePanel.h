#pragma once

#include <QWidget>

#include "client/ChoiceBindings.h"

class QGroupBox;
class QLayout;

// A part of the main window that owns one group of controls: it builds them
// through its bindings, reads and applies its part of the choices with them,
// and retranslates them when the language changes.
class ChoicePanel : public QWidget {
    Q_OBJECT

public:
    explicit ChoicePanel(QWidget* parent);

    void read(ScanChoices& choices) const { bindings_.read(choices); }
    void apply(const ChoiceBindings::State& state) { bindings_.apply(state); }
    ChoiceBindings& bindings() { return bindings_; }

protected:
    void changeEvent(QEvent* event) override;
    // A group with the window's margins, laid out in the panel's column.
    static void setGroupMargins(QLayout* layout);

    ChoiceBindings bindings_;
};

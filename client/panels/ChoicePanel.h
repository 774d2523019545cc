#pragma once

#include <QWidget>

#include "client/panels/ChoiceBindings.h"
#include "client/panels/PanelHost.h"

class QGroupBox;
class QLayout;

// A part of the main window that owns one group of controls: it builds them
// through its bindings, reads and applies its part of the choices with them,
// and retranslates them when the language changes. Its handlers reach the
// rest of the window through the PanelHost it is attached to.
class ChoicePanel : public QWidget {
    Q_OBJECT

public:
    explicit ChoicePanel(QWidget* parent);

    void read(ScanChoices& choices) const { bindings_.read(choices); }
    void apply(const ChoiceBindings::State& state) { bindings_.apply(state); }
    ChoiceBindings& bindings() { return bindings_; }
    // Connects the panel's controls to its handlers, which from then on act
    // through the host.
    void attach(PanelHost& host);

protected:
    void changeEvent(QEvent* event) override;
    // A group with the window's margins, laid out in the panel's column.
    static void setGroupMargins(QLayout* layout);
    // The panel's own connections of its controls to its handlers.
    virtual void connectControls() {}

    PanelHost* host_ = nullptr;

    ChoiceBindings bindings_;
};

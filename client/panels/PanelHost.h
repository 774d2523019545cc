#pragma once

#include <functional>

#include <QString>

#include "client/settings/ScanChoices.h"
#include "client/settings/ServerOffers.h"

class ServerPanel;

// What a panel's handlers reach of the window that holds it: the choices as
// all the controls show them, the server's offers, the rules run on them, and
// the sessions the window runs.
class PanelHost {
public:
    // A change of the choices, given the server's offers.
    using Rule = std::function<ScanChoices(ScanChoices, const ServerOffers&)>;

    virtual ScanChoices readChoices() const = 0;
    virtual void applyChoices(const ScanChoices& choices) = 0;
    virtual const ServerOffers& serverOffers() const = 0;
    // The rule's result applied; nothing while a value is being applied.
    virtual void runRule(const Rule& rule) = 0;
    virtual void ShowStatus(const QString& text, bool error) = 0;
    virtual ServerPanel& servers() = 0;
    // Queues one scanner-list session; then runs on the window's thread after it.
    virtual void ConnectAndListScanners(std::function<void()> then) = 0;
    // Runs on the window's thread once the sessions queued now have ended.
    virtual void afterSessions(std::function<void()> then) = 0;

protected:
    ~PanelHost() = default;
};

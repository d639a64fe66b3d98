#pragma once
// The main window's actions that the controller carries out: which are
// enabled now (by the link, the control unit's mode and the save prompt) and
// running one by name. The block windows' read and write actions follow the
// block table's rules (TExchange::canWrite). Part of the exchange controller.
#include <QString>

class TExchange;

class TActions {
public:
    explicit TActions(TExchange& ex);

    bool ENABLED(const QString& actionName) const;
    // False for a name the controller does not run.
    bool EXECUTE(const QString& actionName);

private:
    TExchange& ex_;
};

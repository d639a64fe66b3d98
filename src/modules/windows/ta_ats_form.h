#pragma once
// The window of the telephone set and exchange interface "ТА/АТС": its
// faults, line states and six signal levels (scaled by its settings), its
// level scales, tone thresholds, signal delays and durations, the exchange
// side flags, and the test group. Not polled: its context is read on demand.
// The rules are in modules/ta_ats_block.h.
#include "modules/ta_ats_block.h"
#include "modules/windows/rack_form.h"

#include <array>
#include <vector>

class QLabel;
class QLineEdit;

class Tta_ats_form : public TRackForm {
    Q_OBJECT
public:
    explicit Tta_ats_form(TExchange& ex, QWidget* parent = nullptr);

    TPayload settingsPayload() const override;
    QString caption() const override;

protected:
    bool polled() const override { return false; }
    void showContext() override;
    void showParam() override;

private:
    TTaAtsParamState controls() const;
    TBlockActions blockActions() const;

    std::vector<TVrxLed*> alarmLamps_;
    std::vector<QCheckBox*> lines_;
    std::array<QLabel*, 6> lblLevel_{};
    std::array<QLineEdit*, N_TA_ATS_EDITS> edits_{};
    QCheckBox* chkAtcHere = nullptr;
    QCheckBox* chkAtcThere = nullptr;
    TTaAtsParamState shown_;
};

#pragma once
// The window of the digital command channel "ЦК SDH": the block's mode,
// port-state, fault, BER and command lamps with its counters; the settings
// of its two ports, the command speed and user data type, the signalling
// boxes, the network addresses and the three time-slot rows (the port-1 row
// planned from the lamp clicked, the speed and the user data type); the test
// group. Writes follow the control unit's supervisor mode. The rules are in
// modules/sdh_block.h.
#include "modules/sdh_block.h"
#include "modules/windows/rack_form.h"

#include <array>
#include <vector>

class QComboBox;
class QLabel;
class QSpinBox;

class Tsdh_form : public TRackForm {
    Q_OBJECT
public:
    explicit Tsdh_form(TExchange& ex, QWidget* parent = nullptr);

    TPayload settingsPayload() const override;
    QString caption() const override;
    // What the controls hold now (the time-slot rows as the lamps show them).
    TSdhParamState controls() const;
    // A click on lamp k of a time-slot row.
    void slotClicked(TSdhRowId row, int k);
    // "ВКЛ" / "ВЫКЛ" of a row.
    void rowAll(TSdhRowId row, bool on);
    const std::array<TClickLed*, 32>& slotLamps(TSdhRowId row) const { return slotLamps_[size_t(row)]; }

protected:
    void showContext() override;
    void showParam() override;

private:
    TBlockActions blockActions() const;
    void showRows();

    std::vector<TVrxLed*> modeLamps_, portLamps_, generalLamps_, frame1Lamps_, frame2Lamps_;
    std::array<TVrxLed*, 2> berLamps_{};
    std::array<std::array<TVrxLed*, 32>, 4> commandLamps_{};
    std::array<QLabel*, 2> lblErrSec_{}, lblCrc_{}, lblTimeReg_{};
    std::array<QGroupBox*, 2> gbRx_{};
    std::array<QComboBox*, 4> cbPortMode_{};
    std::array<QComboBox*, 2> cbMedium_{}, cbClock_{}, cbProtocol_{}, cbBer_{};
    QComboBox* cbSpeed = nullptr;
    QComboBox* cbUserType = nullptr;
    std::array<QCheckBox*, N_SDH_SIGNALS> chkSignal_{};
    std::array<QSpinBox*, 4> seAddress_{};
    std::array<QLabel*, 4> lblAddress_{};
    std::array<std::array<TClickLed*, 32>, 3> slotLamps_{};
    std::array<TSlotRow, 3> rows_{};
    TSdhParamState shown_;
};

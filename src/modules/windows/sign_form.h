#pragma once
// The window of the signalling block "СИГН": its faults and relay outputs,
// the repeated frames, the two relay holds, the permission relay's mode with
// the hold time of relay Р1 (shown only for the mode that uses it), and in
// test the latching relay buttons, each press sending the control register
// at once. It opens on the slot that carries the block. The rules are in
// modules/discrete_blocks.h.
#include "modules/discrete_blocks.h"
#include "modules/windows/rack_form.h"

#include <array>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Tsign_form : public TRackForm {
    Q_OBJECT
public:
    explicit Tsign_form(TExchange& ex, QWidget* parent = nullptr);

    TPayload settingsPayload() const override;
    QString caption() const override;
    uint8_t pressedRelays() const;

protected:
    void showContext() override;
    void showParam() override;

private:
    TSignParamState controls() const;
    TBlockActions blockActions() const;
    void sendRelays();
    void showHoldTime();

    std::vector<TVrxLed*> alarmLamps_;
    std::vector<QCheckBox*> outputs_;
    std::array<QPushButton*, 8> relays_{};
    QLineEdit* edNkadr = nullptr;
    QCheckBox* chkHoldCommand = nullptr;
    QCheckBox* chkHoldWarning = nullptr;
    QComboBox* cbRsac = nullptr;
    QLabel* lblHoldTime = nullptr;
    QLineEdit* edHoldTime = nullptr;
    TSignParamState shown_;
};

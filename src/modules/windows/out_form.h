#pragma once
// The windows of the relay output blocks: "ВЫХ" (eight relays, caption
// "ВЫХ" + slot number) and "ВЫХ16" (sixteen, "ВЫХ16_" + slot number). Each
// shows its block's faults, output lamps and registers, edits the relays'
// hold times, and in test presses its relays with latching buttons: every
// press or release sends the control register at once. The rules are in
// modules/discrete_blocks.h.
#include "modules/discrete_blocks.h"
#include "modules/windows/rack_form.h"

#include <array>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

class Tout_form : public TRackForm {
    Q_OBJECT
public:
    explicit Tout_form(TExchange& ex, QWidget* parent = nullptr);

    TPayload settingsPayload() const override;
    QString caption() const override;
    // The relay buttons "Реле ПА1"…"Реле ПА8" pressed (bit k = button k+1).
    uint8_t pressedRelays() const;

protected:
    void showContext() override;
    void showParam() override;
    QString readText() const override;

private:
    TOutParamState controls() const;
    TBlockActions blockActions() const;
    void sendRelays();

    std::vector<TVrxLed*> alarmLamps_, outputLamps_;
    std::array<std::vector<QCheckBox*>, 5> registers_;
    std::array<QPushButton*, 8> relays_{};
    QLineEdit* edTak = nullptr;
    QLineEdit* edNkadr = nullptr;
    std::array<QLineEdit*, 8> edTon{}, edTdel{};
    TOutParamState shown_;
};

class Tout16_form : public TRackForm {
    Q_OBJECT
public:
    explicit Tout16_form(TExchange& ex, QWidget* parent = nullptr);

    TPayload settingsPayload() const override;
    QString caption() const override;
    uint16_t pressedRelays() const;

protected:
    void showContext() override;
    void showParam() override;
    QString readText() const override;

private:
    TOut16ParamState controls() const;
    TBlockActions blockActions() const;
    void sendRelays();

    std::vector<TVrxLed*> alarmLamps_;
    std::array<TVrxLed*, 16> outputLamps_{};
    std::array<std::vector<QCheckBox*>, 10> registers_;
    std::array<QPushButton*, 16> relays_{};
    QPushButton* btnReset = nullptr;
    QComboBox* cbTestMode = nullptr;
    QLineEdit* edTak = nullptr;
    QLineEdit* edNkadr = nullptr;
    std::array<QLineEdit*, 16> edTon{};
    TOut16ParamState shown_;
};

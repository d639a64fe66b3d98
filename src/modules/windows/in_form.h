#pragma once
// The windows of the command input blocks: "ВХ" (eight inputs, caption
// "ВХ" + slot number) and "ВХ16" (sixteen, "ВХ16_" + slot number). Each
// shows its block's faults and registers, edits the inputs' switch-on and
// delay times, and sends the test group's control register while the block
// is in test. The rules are in modules/discrete_blocks.h.
#include "modules/discrete_blocks.h"
#include "modules/windows/rack_form.h"

#include <array>
#include <vector>

class QLineEdit;

class Tin_form : public TRackForm {
    Q_OBJECT
public:
    explicit Tin_form(TExchange& ex, QWidget* parent = nullptr);

    TPayload settingsPayload() const override;
    QString caption() const override;

protected:
    void showContext() override;
    void showParam() override;
    QString readText() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TInParamState controls() const;
    TBlockActions blockActions() const;

    std::vector<TVrxLed*> commandLamps_, faultLamps_, latchedLamps_;
    std::vector<QCheckBox*> inTest_, stateVh_;
    QLineEdit* edTak = nullptr;
    std::array<QLineEdit*, 8> edTon{}, edToff{};
    std::array<QLineEdit*, 4> edTdel{};
    TInParamState shown_;
};

class Tin16_form : public TRackForm {
    Q_OBJECT
public:
    explicit Tin16_form(TExchange& ex, QWidget* parent = nullptr);

    TPayload settingsPayload() const override;
    QString caption() const override;

protected:
    void showContext() override;
    void showParam() override;
    QString readText() const override;

private:
    TIn16ParamState controls() const;
    TBlockActions blockActions() const;

    std::vector<TVrxLed*> latchedLamps_;
    std::vector<QCheckBox*> inTestLow_, inTestHi_, stateLow_, stateHi_;
    QLineEdit* edTak = nullptr;
    std::array<QLineEdit*, 16> edOn{}, edOff{};
    TIn16ParamState shown_;
};

#pragma once
// The window of the modem block "ММО": its mode, state lamp and faults, the
// frequency plan, the protocols of its two channels and four gain
// coefficients. The tabs "Осциллограммы" and "Тест" belong to the
// developers: they show only in the extended-access mode and hold nothing.
// Not polled; no control register. The rules are in modules/mmo_block.h.
#include "modules/mmo_block.h"
#include "modules/windows/rack_form.h"

#include <array>
#include <vector>

class QComboBox;
class QLineEdit;
class QTabWidget;

class Tmmo_form : public TRackForm {
    Q_OBJECT
public:
    explicit Tmmo_form(TExchange& ex, QWidget* parent = nullptr);

    TPayload settingsPayload() const override;
    QString caption() const override;
    void opened() override;

protected:
    bool polled() const override { return false; }
    void showContext() override;
    void showParam() override;

private:
    TMmoParamState controls() const;
    void showDeveloperTabs();

    TVrxLed* stateLamp_ = nullptr;
    std::vector<TVrxLed*> alarmLamps_;
    QTabWidget* tabs_ = nullptr;
    QComboBox* cbPlan = nullptr;
    QComboBox* cbCh1 = nullptr;
    QComboBox* cbCh2 = nullptr;
    std::array<QLineEdit*, N_MMO_COEFS> edCoef_{};
    TMmoParamState shown_;
};

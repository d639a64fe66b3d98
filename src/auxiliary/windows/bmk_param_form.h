#pragma once
// The auxiliary module's settings window "ТЧ БМК": the five slot choices
// written to the module, the coefficient its settings block carries, and the
// derived section "Параметры секции БМК" — the module's variant, cipher and
// frequency plan — rebuilt from the stored blocks each time the settings are
// shown, and drawn as the plan the core lays out. The rules live in
// auxiliary/bmk_param.h.
#include "exchange/windows/block_form.h"
#include "model/codes.h"

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class TBmkPlanView;
struct TBmkDerived;
struct TBmkParamState;
struct TBmkPlan;

// Editor types are kept out of this header (its moc is compiled with every
// other window's, next to the archive's names).

class Tbmk_param_form : public TBlockForm {
    Q_OBJECT
public:
    explicit Tbmk_param_form(TExchange& ex, QWidget* parent = nullptr);
    ~Tbmk_param_form() override;

    // Reads the "ВЧ2" settings (only while a "ВЧ2" is fitted in slot 1), the
    // transmitter, the receiver and the module's settings, in that order.
    void opened() override;
    void showStored() override;
    void recordChanged(TBlockId block, int slot) override;

    void REFRESH_PARAM();
    // The slot choices shown now.
    TBmkParamState slotChoices() const;
    const TBmkDerived& derived() const;
    const TBmkPlan& plan() const;

    // Actions: "aRdParam", "aWrParam", "aVvod", "aVivod", "aCloseBmkParam".

private:
    void buildControls();
    void showSlots(const TBmkParamState& s);
    void showDerived();
    // A control of the derived section changed: the plan is laid out again.
    void derivedEdited();
    void amplifierTypeChosen(int item);
    void writeParam();
    void readParam();

    TDeviceImage& image_;
    struct TSection; // the derived section and its plan
    std::unique_ptr<TSection> section_;

    std::array<QComboBox*, N_SLOTS_BMK> cbSlot{};
    QLabel* lblKoef = nullptr;
    QComboBox *cbTypeBmk, *cbTypeSpecial, *cbPlanf, *cbNum, *cbDfprd, *cbTiplum, *cbDfprm, *cbDfguard;
    QLineEdit *edFprd, *edFprm;
    QCheckBox *chkInvPrd, *chkInvPrm, *chkSmesh;
    QGroupBox *gbPrd, *gbPrm;
    QLabel* lblDfguard = nullptr;
    QLabel* LShifr = nullptr;
    TBmkPlanView* planView = nullptr;
};

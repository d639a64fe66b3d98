#pragma once
// The voice-channel receiver's window "ТЧ ПРМ": delays, the coding variant
// with its description, the long-command check lists and frequency grids of
// commands 1…32 and (variant 6А) 33…64, the thresholds in dB and raw, and the
// receiver context "Коды принимаемых частот". Its rules are
// modules/tch_prm_editor.h: showing a block never loads a variant's plan,
// only the user's choice of a variant does; the 33…64 grid only shows. A
// stored variant the program does not know leaves every value read-only until
// the user picks one. A damaged plan file of the site, and a variant picked
// without a known plan, are told in panel 0.
#include "modules/tch_prm_editor.h"
#include "modules/windows/channel_controls.h"
#include "modules/windows/channel_form.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableWidget;

class Ttch_in_form : public TChannelForm {
public:
    explicit Ttch_in_form(TExchange& ex);

    QList<TBlockId> openReads() const override { return {TBlockId::ParamTchPrm}; }
    void showStored() override;
    void recordChanged(TBlockId block, int slot) override;

    // The stored block into the controls (no variant plan is loaded).
    void REFRESH_PARAM();
    // The receiver context into "Коды принимаемых частот".
    void REFRESH_CONTEXT_PRM();
    // The controls into a copy of the stored block; the image is not changed.
    TPackResult READ_PARAM(QByteArray& buf) const;
    TTchPrmState controls() const;

private:
    // The user picked a variant: its description and plan are shown.
    void cbTipKodComm_RxChange(int position);
    void showState(const TTchPrmState& s);
    // The second grid, the 33…64 check lists and "Пороги 2" as the variant has them.
    void SHOW_EXT_VIS();
    // A block that cannot be written (no variant selected) is only shown:
    // its edits read-only, its check lists and grid closed to the user.
    void setValuesEditable(bool editable);
    uint8_t buVersion() const;

    TTchPrmState shown_;
    QLineEdit* edDelayOnPa_ = nullptr;
    QLineEdit* edDelayPa_ = nullptr;
    QString planNotice_; // what panel 0 was last told of a variant's unknown plan
    QComboBox* cbTipKodComm_Rx = nullptr;
    QLabel* lblTipKodComm_ = nullptr;
    QGroupBox* gbCommands33_ = nullptr;
    TMaskChecks* paLong_ = nullptr;
    TMaskChecks* paLong64_ = nullptr;
    QTableWidget* sg_FreqPA_Rx = nullptr;
    QTableWidget* sg_FreqPA_Rx_dop = nullptr;
    QGroupBox* gbThresholds2_ = nullptr;
    std::array<QLineEdit*, N_TCH_PRM_DB> edDb_{};
    std::array<QLabel*, N_TCH_PRM_DB> lblDbRaw_{};
    std::array<QLineEdit*, N_TCH_PRM_RAW> edRaw_{};
    std::array<QLineEdit*, 9> edContext_{};
};

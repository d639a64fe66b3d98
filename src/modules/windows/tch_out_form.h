#pragma once
// The voice-channel transmitter's window "ТЧ ПРД": delays, the coding variant
// with its description, the long commands 1…32 and (variant 6А) 33…64, the
// levels and the guard frequency, and the frequency grid in hertz. Its rules
// are modules/tch_prd_editor.h. The block is written whole (148 bytes; the
// controller sends it page by page) and the image takes it when the terminal
// has confirmed the last page; until then it keeps the block last read. A
// stored variant the program does not know leaves every value read-only until
// the user picks one.
#include "modules/tch_prd_editor.h"
#include "modules/windows/channel_controls.h"
#include "modules/windows/channel_form.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableWidget;

class Ttch_out_form : public TChannelForm {
public:
    explicit Ttch_out_form(TExchange& ex);

    QList<TBlockId> openReads() const override { return {TBlockId::ParamTchPrd}; }
    void showStored() override { REFRESH_PARAM(); }
    void recordChanged(TBlockId block, int slot) override;

    void REFRESH_PARAM();
    // The controls into a copy of the stored block: its 148 bytes.
    TPackResult READ_PARAM(QByteArray& buf) const;
    TTchPrdState controls() const;

private:
    void cbTipKodComm_TxChange(int position);
    void showState(const TTchPrdState& s);
    // The 33…64 check lists as the variant has them.
    void SHOW_EXT_VIS();
    // A block that cannot be written (no variant selected) is only shown.
    void setValuesEditable(bool editable);

    TTchPrdState shown_;
    QLineEdit* edDelayPa_ = nullptr;
    QLineEdit* edDelayOffPa_ = nullptr;
    QLineEdit* edTLong_ = nullptr;
    QString planNotice_; // what panel 0 was last told of a variant's unknown plan
    QComboBox* cbTipKodComm_Tx = nullptr;
    QLabel* lblTipKodComm_ = nullptr;
    QLineEdit* edAmplKs_ = nullptr;
    QLineEdit* edAmplPa_ = nullptr;
    QLineEdit* edFreqCf_ = nullptr;
    TMaskChecks* paLong_ = nullptr;
    QGroupBox* gbCommands33_ = nullptr;
    TMaskChecks* paLong64_ = nullptr;
    QTableWidget* sg_FreqPA_Tx = nullptr;
};

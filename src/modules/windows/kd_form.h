#pragma once
// The communication service's window "Служба СВЯЗИ": data type, firmware
// version, AGC coefficient and the line masks of channels 1 and 2. Its rules
// are modules/kd_editor.h.
#include "modules/kd_editor.h"
#include "modules/windows/channel_controls.h"
#include "modules/windows/channel_form.h"

class QLineEdit;

class Tkd_form : public TChannelForm {
public:
    explicit Tkd_form(TExchange& ex);

    QList<TBlockId> openReads() const override { return {TBlockId::ParamKd}; }
    void showStored() override { REFRESH_PARAM(); }
    void recordChanged(TBlockId block, int slot) override;

    void REFRESH_PARAM();
    // The controls into a copy of the stored block; the image is not changed.
    TPackResult READ_PARAM(QByteArray& buf) const;
    TKdState controls() const;

private:
    TKdState shown_;
    QLineEdit* edTypeKd_ = nullptr;
    QLineEdit* edVerKd_ = nullptr;
    QLineEdit* edKoefAru_ = nullptr;
    std::array<TByteChecks*, N_KD_MASKS> masks_{};
};

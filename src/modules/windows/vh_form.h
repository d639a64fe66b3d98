#pragma once
// The input module transmitter's window "ВХ ПРД": the command duration, the
// switch-on delay of each command (edits "ПА01"…"ПА32") and the blocked
// commands. Its rules are modules/vh_editor.h.
#include "modules/vh_editor.h"
#include "modules/windows/channel_controls.h"
#include "modules/windows/channel_form.h"

class QLineEdit;

class Tvh_form : public TChannelForm {
public:
    explicit Tvh_form(TExchange& ex);

    QList<TBlockId> openReads() const override { return {TBlockId::ParamVh}; }
    void showStored() override { REFRESH_PARAM(); }
    void recordChanged(TBlockId block, int slot) override;

    void REFRESH_PARAM();
    // The controls into a copy of the stored block; the image is not changed.
    TPackResult READ_PARAM(QByteArray& buf) const;
    TVhState controls() const;

private:
    TVhState shown_;
    QLineEdit* edDelayPa_ = nullptr;
    std::array<QLineEdit*, SIZE_PA> edTzkPa_{};
    TMaskChecks* paBlock_ = nullptr;
};

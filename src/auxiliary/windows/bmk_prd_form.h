#pragma once
// The module's transmitter window "БМК ПРД": the carrier and the two
// sub-carriers, each channel's spectrum (direct or inverse) and a picture of
// channel 1's. Written only while the module is out of work. The rules live
// in auxiliary/bmk_prd_prm.h.
#include "exchange/windows/block_form.h"

#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class TBmkSpectrumView;
class TRadioGroup;
struct TBmkPrdState;

// Editor types are kept out of this header (its moc is compiled with every
// other window's, next to the archive's names).

class Tbmk_prd_form : public TBlockForm {
    Q_OBJECT
public:
    explicit Tbmk_prd_form(TExchange& ex, QWidget* parent = nullptr);
    ~Tbmk_prd_form() override;

    QList<TBlockId> openReads() const override;
    void showStored() override;
    void recordChanged(TBlockId block, int slot) override;

    void REFRESH_PARAM();
    TBmkPrdState stateShown() const;

    // Actions: "aRdParam", "aWrParam", "aVvod", "aVivod", "aCloseBmkPrd".

private:
    void channelChanged(int channel);
    void writeParam();

    TDeviceImage& image_;
    std::unique_ptr<TBmkPrdState> shown_; // the block as shown
    QLineEdit *edFprd, *edFp1, *edFp2;
    std::array<QCheckBox*, 2> chkInv{};
    std::array<TRadioGroup*, 2> rgSpectrum{};
    QLabel* lblBand = nullptr;
    TBmkSpectrumView* spectrum = nullptr;
};

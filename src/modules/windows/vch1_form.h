#pragma once
// The high-frequency transmitter window "ВЧ1": the block's state (mode,
// condition, EEPROM lamp, sixteen state bits, the oscillator and sampling
// frequencies it measures), its three frequency settings and its test
// register. The window owns the module slot it was opened on and writes only
// there while that slot still holds a "ВЧ1". The rules live in
// modules/vch_blocks.h.
#include "exchange/windows/block_form.h"

#include <array>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QGroupBox;
class TVrxLed;
struct TContext_vch1;
struct TVch1Settings;

// Editor types are kept out of this header (its moc is compiled with every
// other window's, next to the archive's names).

class Tvch1_form : public TBlockForm {
    Q_OBJECT
public:
    explicit Tvch1_form(TExchange& ex, QWidget* parent = nullptr);
    ~Tvch1_form() override;

    QList<TBlockId> openReads() const override;
    void showStored() override;
    void recordChanged(TBlockId block, int slot) override;

    void REFRESH_CONTEXT();
    void REFRESH_PARAM();
    // What the three frequency edits hold now.
    TVch1Settings settingsShown() const;

    // Actions: "aRdContext", "aRdParam", "aWrParam", "aWrControlReg", "aVvod",
    // "aVivod", "aCloseVch1".

private:
    void writeParam();
    void writeControlReg();
    const TContext_vch1& context() const;

    TDeviceImage& image_;
    std::unique_ptr<TVch1Settings> shown_; // the frequencies as shown
    QLabel *lblBlock, *lblSoftware, *lblMode, *lblCondition;
    TVrxLed* ledEeprom = nullptr;
    QListWidget* clState1 = nullptr;
    QListWidget* clState2 = nullptr;
    std::array<QLabel*, 6> lblValue{};
    std::array<QLineEdit*, 3> edFreq{};
    QGroupBox* gbTest = nullptr;
    QLineEdit* edTest = nullptr;
    QListWidget* clTest1 = nullptr;
    QListWidget* clTest2 = nullptr;
};

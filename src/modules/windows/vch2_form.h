#pragma once
// The high-frequency receiver window "ВЧ2": the block's state (mode,
// condition, HOST/DSP/EEPROM lamps, the quadrature receive level), its
// receive settings, and the calibration of its level meter, whose
// coefficient is kept in a file of its own. "ВЧ2" answers at a fixed station,
// the one of module slot 1: the window reads and writes it only while it is
// opened on slot 1 and that slot holds a "ВЧ2". The rules live in
// modules/vch_blocks.h.
#include "exchange/windows/block_form.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TVrxLed;
struct TContext_vch2;
struct TVch2Settings;

// Editor types are kept out of this header (its moc is compiled with every
// other window's, next to the archive's names).

class Tvch2_form : public TBlockForm {
    Q_OBJECT
public:
    // filesDir: the folder of the meter's coefficient file.
    Tvch2_form(TExchange& ex, const QString& filesDir, QWidget* parent = nullptr);
    ~Tvch2_form() override;

    QList<TBlockId> openReads() const override;
    void opened() override;
    void showStored() override;
    void recordChanged(TBlockId block, int slot) override;

    void REFRESH_CONTEXT();
    void REFRESH_PARAM();
    TVch2Settings settingsShown() const;
    // The slot the window shows holds a "ВЧ2" that answers (slot 1).
    bool blockFitted() const;
    double koefMv() const { return koefMv_; }

    // Actions: "aRdContext", "aRdParam", "aWrParam", "aCalibr", "aVvod",
    // "aVivod", "aCloseVch2".

private:
    void writeParam();
    void calibrate();
    const TContext_vch2& context() const;

    TDeviceImage& image_;
    QString koefFile_;
    double koefMv_ = 1.0;                  // KOEF_MV, mV per unit of U_PRM
    std::unique_ptr<TVch2Settings> shown_; // the settings as shown
    QLabel *lblBlock, *lblSoftware, *lblMode, *lblCondition, *lblUprm;
    TVrxLed *ledHost, *ledDsp, *ledEeprom;
    QLineEdit* edFprm = nullptr;
    QComboBox* cbMode = nullptr;
    QCheckBox* chkShift = nullptr;
    QCheckBox* chkInvert = nullptr;
    QComboBox* cbGainHf = nullptr;
    QComboBox* cbGainLf = nullptr;
    QLineEdit* edCalibr = nullptr;
    QPushButton* btnCalibr = nullptr;
};

#pragma once
// The module's receiver window "БМК ПРМ": the receive path mode, each
// channel's spectrum, the shifted band and the two gain steps; the alarm
// thresholds; the level meter of both receivers with their coefficients and
// calibration. A coefficient is written only after it has been read (its
// last four bytes go back as read) and only while the module's firmware
// version, which sets the coefficient's scale, is known from its context.
// The rules live in auxiliary/bmk_prd_prm.h.
#include "exchange/windows/block_form.h"
#include "model/records_bmk.h"

#include <array>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TBmkSpectrumView;
class TRadioGroup;
struct TBmkMeter;
struct TBmkPrmState;

// Editor types are kept out of this header (its moc is compiled with every
// other window's, next to the archive's names).

class Tbmk_prm_form : public TBlockForm {
    Q_OBJECT
public:
    explicit Tbmk_prm_form(TExchange& ex, QWidget* parent = nullptr);
    ~Tbmk_prm_form() override;

    // The settings, then the thresholds, both coefficients and the meter; the
    // module's context first while its firmware version is unknown.
    QList<TBlockId> openReads() const override;
    void showStored() override;
    void recordChanged(TBlockId block, int slot) override;
    // The meter is read at the pace of the status batch while shown.
    void queueOwnPolls() override;

    void REFRESH_PARAM();
    TBmkPrmState stateShown() const;
    const TBmkMeter& meter() const;
    // The module's firmware version; nothing until its context was read.
    std::optional<uint8_t> firmware() const;
    // The coefficient block of receiver 1 or 2 as last read.
    const std::optional<TCoefBmkPrm>& lastRead(int receiver) const { return lastRead_[size_t(receiver - 1)]; }

    // Actions: "aRdParam", "aWrParam", "aWrPorog", "aRdKoefPrm1", "aWrKoefPrm1",
    // "aWrKoefPrm2", "aRdIzm", "aVvod", "aVivod", "aCloseBmkPrm".

private:
    void readParam();
    void writeParam();
    void writePorog();
    void calibrate(int receiver);
    void channelChanged(int channel);
    void showReceiver(int receiver);
    void tell(const QString& text);

    TDeviceImage& image_;
    struct TShown; // the thresholds as shown and the meter
    std::unique_ptr<TShown> shown_;
    std::array<std::optional<TCoefBmkPrm>, 2> lastRead_{};

    std::array<QCheckBox*, 2> chkInv{};
    std::array<TRadioGroup*, 2> rgSpectrum{};
    TBmkSpectrumView* spectrum = nullptr;
    QCheckBox* chkShift = nullptr;
    QComboBox* cbMode = nullptr;
    TRadioGroup* rgPart = nullptr;
    QComboBox* cbGain1 = nullptr;
    QComboBox* cbGain2 = nullptr;
    QLineEdit* edPorog1 = nullptr;
    QLineEdit* edPorog2 = nullptr;
    std::array<QLabel*, 2> lblCoef{}, lblSensor{}, lblVoltage{};
    std::array<QLineEdit*, 2> edUlin{};
    std::array<QPushButton*, 2> btnCalibr{};
};

#pragma once
// The line amplifier window "УМ": the amplifier's measurements, its 24
// signalling lamps in the current or the latched view, its settings, and the
// sensor and line-filter coefficients with the line-filter calibration. The
// window owns the module slot it was opened on: it reads that slot's
// amplifier and writes only there, and only while the slot still holds an
// amplifier. The rules live in modules/um_block.h.
#include "exchange/windows/block_form.h"

#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TRadioGroup;
class TVrxLed;
struct TContext_um;
struct TUmSettings;
enum class TUmView;

// Editor types are kept out of this header (its moc is compiled with every
// other window's, next to the archive's names).

class Tum_form : public TBlockForm {
    Q_OBJECT
public:
    explicit Tum_form(TExchange& ex, QWidget* parent = nullptr);
    ~Tum_form() override;

    QList<TBlockId> openReads() const override;
    void showStored() override;
    void recordChanged(TBlockId block, int slot) override;

    // --- Operations named as the module calls them ---
    void REFRESH_CONTEXT();
    void REFRESH_PARAM();
    // The settings the radio groups show now.
    TUmSettings settings() const;
    TUmView view() const;
    // Panel 2 of the status bar (the module's confirmations of resets,
    // coefficients and calibration).
    QString statusText2() const;

    // Actions by name: "aRdContext", "aRdParam", "aWrParam", "aWrContext",
    // "aRdCoefUm", "aWrCoefUm", "aRdCoefLf", "aWrCoefLf", "aCalibrLf",
    // "aVvod", "aVivod", "aCloseUm".

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildControls();
    void buildActions();
    void viewChanged();
    void updateVisibility();
    void writeParam();
    void writeCoefs(bool lineFilter);
    void calibrate();
    void tell(const QString& text);
    const TContext_um& context() const;

    TDeviceImage& image_;
    struct TShown; // the coefficients as shown
    std::unique_ptr<TShown> shown_;
    bool lfRead_ = false;      // the line-filter coefficients were read: calibration is offered
    bool calibrating_ = false; // a calibration is on its way
    uint8_t fansOnValue_ = 1;

    QLabel* lblBlock = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblSoftware = nullptr;
    QLabel* lblMode = nullptr;
    TVrxLed* ledMode = nullptr;
    QLabel* status2_ = nullptr;

    // Measurements, in the order of TUmFields.
    QLineEdit *edU, *edI, *edP, *edR, *edF, *edFan1, *edFan2, *edT, *edUo;
    QLineEdit *edEpp, *edEpn, *edIpp, *edIpn, *edEpz, *edEnz, *edEp, *edIp;
    QLineEdit *edPpoPlus, *edPpoMinus, *edPo, *edPeo, *edKpd;
    QLineEdit *edUlin, *edIlin, *edRlf, *edPlin, *edRlin;
    std::array<QLabel*, 2> lblFan{};

    static constexpr size_t N_LAMPS = 24;
    std::array<TVrxLed*, N_LAMPS> led_{};
    std::array<QLabel*, N_LAMPS> ledCaption_{};
    QLabel* lblPower = nullptr;
    QLabel* lblUin = nullptr;
    QLabel* lblFault = nullptr;

    TRadioGroup* rgView = nullptr;
    QPushButton* btnReset = nullptr;
    TRadioGroup* rgPower = nullptr;
    TRadioGroup* rgVersion = nullptr;
    TRadioGroup* rgPosition = nullptr;
    TRadioGroup* rgLf = nullptr;
    TRadioGroup* rgPn = nullptr;
    TRadioGroup* rgTxOnly = nullptr;
    TRadioGroup* rgTerm = nullptr;
    QCheckBox* chkFans = nullptr;

    QWidget* gbCoef = nullptr;
    QLineEdit *edKu, *edKi, *edKuLf, *edKiLf;
    QWidget* gbCalibr = nullptr;
    QLineEdit* edUlf = nullptr;
    QPushButton* btnCalibr = nullptr;
};

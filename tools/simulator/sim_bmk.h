#pragma once
// The simulator's auxiliary command module: coherent contents of the module
// (station 3) and of the blocks in its five slots (station 16 + slot; "ВЧ2"
// only in slot 1, at its fixed station 17), built from the program's own
// records, and the few behaviours of those blocks the terminal model calls:
// an amplifier below software 2.0 answers a 45-byte context and a one-byte
// settings block, "wrContext_um" clears the latched status bits, and the
// line-filter calibration (function 148) changes the line-filter
// coefficients. The module's firmware version, the fitted and configured
// kinds and each block's software version are set in the state JSON ("bmk").
#include "model/codes.h"
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

struct TSimBmkConfig {
    uint8_t FIRMWARE = 22; // the module's VERSION × 10: 22 and later use the newer meter and coefficient layout
    std::array<uint8_t, N_SLOTS_BMK> FITTED{I_LUM, I_VCH2, I_VCH1, 0, 0};
    std::array<uint8_t, N_SLOTS_BMK> CONFIGURED{I_LUM, I_VCH2, I_VCH1, 0, 0};
    std::array<uint8_t, N_SLOTS_BMK> SOFTWARE{20, 15, 15, 15, 15}; // each block's software version × 10

    QJsonObject toJson() const;
    // Takes "firmware", "fitted", "configured" and "software" where present;
    // false, nothing changed, for a malformed value.
    bool fromJson(const QJsonObject& o, QString* error);
    friend bool operator==(const TSimBmkConfig&, const TSimBmkConfig&) = default;
};

// A settings block of a unit: its bytes and where its checksum word lies (−1: none).
struct TSimBmkBlock {
    uint8_t ID = 0;
    QByteArray DATA;
    int KS_AT = -1;
};
// What one unit holds.
struct TSimBmkUnit {
    uint8_t STATION = 0;
    uint8_t TIP = 0;
    std::vector<std::pair<uint16_t, QByteArray>> RAM; // host RAM contents by start address
    std::vector<TSimBmkBlock> EEPROM;
    std::map<uint8_t, QByteArray> COEF; // amplifier coefficients by read function
};

// The module: context (alarm and warning bits set), formulars (the fitted
// kinds), meter, low-frequency counters, settings (the configured kinds),
// transmitter, receiver, both receiver coefficients and the thresholds.
TSimBmkUnit SIM_BMK_MODULE(const TSimBmkConfig& c);
// The block fitted in slot 0…4; nothing for an empty slot, a kind the
// simulator does not model, or a "ВЧ2" outside slot 1.
std::optional<TSimBmkUnit> SIM_BMK_BLOCK(const TSimBmkConfig& c, int slot);

// Amplifier kinds (64 and 67…72).
bool SIM_IS_UM(uint8_t tip);
// The most bytes a block answers for a read of function `func` at `start`:
// an amplifier below software 2.0 answers 45 context bytes and one settings
// byte. Nothing: the count asked.
std::optional<int> SIM_BMK_ANSWER_LIMIT(uint8_t tip, const QByteArray& ram, uint8_t func, uint16_t start);
// "wrContext_um": the latched status bits become the current ones again.
void SIM_UM_RESET_LATCH(QByteArray& ram);
// "wrULf_um" with the line voltage (a single, volts): the line-filter voltage
// coefficient is scaled so the measured line voltage reads the one given, and
// the context's line voltage follows. False (nothing changed) for anything
// but a finite voltage above 0.
bool SIM_UM_CALIBRATE(QByteArray& ram, QByteArray& lfCoef, const QByteArray& data);

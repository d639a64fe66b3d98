#pragma once
// The voice-channel transmitter's editor ("ТЧ ПРД") without its widgets. The
// block is 148 bytes and goes to the terminal in pages; pack fills a whole
// record and block() gives its bytes, the paging is the exchange's.
//
// The grid shows frequencies in hertz (stored in tens of hertz), the levels
// in percent (32767 = 100 %): conversions of what the block holds, never a
// plan of the program's. Untouched cells and edits write back their stored
// raw values. A block whose stored variant no list item stands for is shown,
// not written.
#include "model/records_channel.h"
#include "modules/channel_convert.h"
#include "modules/channel_plans.h"
#include <QString>
#include <array>

inline const QString TCH_PRD_DELAY_PA = QStringLiteral("Длительность передачи, мс");
inline const QString TCH_PRD_DELAY_OFFPA = QStringLiteral("Пауза передачи команд");
inline const QString TCH_PRD_T_LONG = QStringLiteral("Длительность длительных команд, мс");
inline const QString TCH_PRD_AMPLKS = QStringLiteral("Уровень КЧ, %");
inline const QString TCH_PRD_AMPLPA = QStringLiteral("Уровень ПА, %");
inline const QString TCH_PRD_FREQCF = QStringLiteral("Частота КЧ, Гц");

struct TTchPrdState {
    TNumEdit delayPa;
    TNumEdit delayOffPa;
    TNumEdit tLong;
    int variant = -1;                      // combo position; -1: nothing selected
    QString description = NO_VARIANT_TEXT; // the label under the combo
    uint32_t paLong = 0;
    uint32_t paLong64 = 0;
    TNumEdit amplKs;
    TNumEdit amplPa;
    TNumEdit freqCf;
    std::array<std::array<TNumEdit, 2>, 32> grid{}; // "ч-та 1, Гц", "ч-та 2, Гц" of commands 1…32
    bool showCommands33to64 = false;                // check lists 33…64
    QString notice; // for panel 0 after the user's choice: no plan known for the variant
    friend bool operator==(const TTchPrdState&, const TTchPrdState&) = default;
};

class TTchPrdEditor {
public:
    using Record = TParamTchPrd;
    static inline const QString TITLE = QStringLiteral("УСТАВКИ МОДУЛЯ ТЧ ПРД");

    // REFRESH_PARAM; no variant plan is loaded.
    static TTchPrdState unpack(const TParamTchPrd& r);
    // cbTipKodComm_TxChange: the user picked the variant at `position`; its
    // description follows, and its plan when one is known; otherwise the grid
    // keeps its frequencies and `notice` says so. Masks and levels are kept.
    static void chooseVariant(TTchPrdState& s, int position, const TChannelPlans& plans = channelPlans());
    // Whether the block can be written: a variant is selected. Otherwise every
    // control only shows, and pack refuses.
    static bool planEditable(const TTchPrdState& s) { return s.variant >= 0; }
    // READ_PARAM: the controls into r, KS set. On a refusal r is unchanged;
    // with no variant selected the refusal names the variant.
    static TPackResult pack(const TTchPrdState& s, TParamTchPrd& r);
    // The 148 bytes to send, as the record holds them.
    static QByteArray block(const TParamTchPrd& r) { return recordBlock(r); }
    static TListRows listing(const TParamTchPrd& r);
};

#pragma once
// The input module transmitter's editor ("ВХ ПРД") without its widgets: the
// command duration (at least 10 ms: a shorter one is stored as 10), the
// switch-on delay of each command and the blocked commands. RESERV is kept.
#include "model/records_channel.h"
#include "modules/channel_convert.h"
#include <QString>
#include <array>

inline const QString VH_DELAY_PA = QStringLiteral("Длительность команды, мс (10-255)");
inline const QString VH_TZKPA = QStringLiteral("Задержка включения  команд на передачу, мс (0-255)");
inline constexpr int VH_DELAY_PA_MIN = 10;

struct TVhState {
    TNumEdit delayPa;
    std::array<TNumEdit, SIZE_PA> tzkPa{}; // edits "ПА01"…"ПА32"
    uint32_t blockMask = 0;                // blocked commands, bit 0 = command 1
    friend bool operator==(const TVhState&, const TVhState&) = default;
};

class TVhEditor {
public:
    using Record = TParamVh;
    static inline const QString TITLE = QStringLiteral("УСТАВКИ МОДУЛЯ ВХОДОВ");

    static TVhState unpack(const TParamVh& r);
    static TPackResult pack(const TVhState& s, TParamVh& r);
    static TListRows listing(const TParamVh& r);
};

#pragma once
// The optical channel's editors ("ОК ПРМ", "ОК ПРД") and the serial
// transmission page that the optical and the digital transmitter share,
// without their widgets; also the pieces the digital channel's editors
// (dk_editor.h) use the same way: command mask groups and the receiver's
// switch-on delay.
//
// The switch-on delay keeps its stated clamps: an empty edit stores 10, 0
// stores 1, anything above 10 stores 10; a delay left as shown is written
// back as it was read.
#include "model/combo.h"
#include "model/records_channel.h"
#include "modules/channel_convert.h"
#include <QString>
#include <array>

// The allowed and blocked commands of one TParam32, as its two check-list
// groups show them.
struct TMaskPair {
    uint32_t allow = 0; // "Разрешённые команды"
    uint32_t block = 0; // "Блокированные команды"
    friend bool operator==(const TMaskPair&, const TMaskPair&) = default;
};
inline TMaskPair maskPairOf(const TParam32& p)
{
    return {uint32_t(p.ALLOWPA), uint32_t(p.BLOCKPA)};
}
inline void setMaskPair(TParam32& p, const TMaskPair& m)
{
    p.ALLOWPA = int32_t(m.allow);
    p.BLOCKPA = int32_t(m.block);
}

inline const QString ALLOW_CAPTION = QStringLiteral("Разрешённые команды");
inline const QString BLOCK_CAPTION = QStringLiteral("Блокированные команды");

// A mask group of a window: its caption and its name in the listing.
struct TMaskGroupName {
    QString caption; // "Параметры ОК1 ПРМ"
    QString listing; // "Уставки прм ОК1"
};

// The listing rows of mask groups: a numbered row per group with the
// allowed and blocked commands under it.
void listMaskGroups(TListRows& rows, int& item, const TMaskGroupName* names, const TMaskPair* masks, size_t n);

// The receivers' switch-on delay "Время включения (1..10 мсек)".
inline const QString DELAY_ONPA_CAPTION = QStringLiteral("Время включения (1..10 мсек)");
inline const QString DELAY_ONPA_LISTING = QStringLiteral("Время включения (Твкл), мс");
// The delay to store: untouched → as read; empty → 10; 0 → 1; above 10 → 10.
// A negative number, a fraction or a non-number is refused.
TParsed parseSwitchOnDelay(const TNumEdit& e);

// --- "ОК ПРМ" ---

struct TOkPrmState {
    TNumEdit delayOnPa;
    std::array<TMaskPair, 2> groups{}; // OK_IN, OS_OUT
    friend bool operator==(const TOkPrmState&, const TOkPrmState&) = default;
};

class TOkPrmEditor {
public:
    using Record = TParamOKPrm;
    static inline const QString TITLE = QStringLiteral("УСТАВКИ МОДУЛЯ ОК ПРМ");
    static const std::array<TMaskGroupName, 2>& groups();

    static TOkPrmState unpack(const TParamOKPrm& r);
    static TPackResult pack(const TOkPrmState& s, TParamOKPrm& r);
    static TListRows listing(const TParamOKPrm& r);
};

// --- "ОК ПРД", page "Парал. передача" ---

struct TOkPrdState {
    std::array<TMaskPair, 2> groups{}; // OS_IN, OK_OUT
    friend bool operator==(const TOkPrdState&, const TOkPrdState&) = default;
};

class TOkPrdEditor {
public:
    using Record = TParamOKPrd;
    static inline const QString TITLE = QStringLiteral("УСТАВКИ МОДУЛЯ ОК ПРД");
    // The serial page's rows follow the parallel page's under the same title.
    static constexpr int SERIAL_FIRST_ITEM = 3;
    static const std::array<TMaskGroupName, 2>& groups();

    static TOkPrdState unpack(const TParamOKPrd& r);
    static TPackResult pack(const TOkPrdState& s, TParamOKPrd& r);
    static TListRows listing(const TParamOKPrd& r);
};

// --- Page "Послед, передача" of "ОК ПРД" and of the digital transmitter ---

inline const QString TIPPRD_CAPTION = QStringLiteral("Тип передачи команд");
inline const QString SER_DELAY_PA_CAPTION = QStringLiteral("Длительность команд, мс");
inline const QString SER_DELAYOFF_PA_CAPTION = QStringLiteral("Пауза между командпми, мс");
inline const QString SER_PA_LONG_CAPTION = QStringLiteral("Длительные команды");

struct TSerPrdState {
    TComboState tipPrd; // "Параллельный", "Последовательный" or "код N"
    TNumEdit delayPa;
    TNumEdit delayOffPa;
    uint32_t paLong = 0;
    friend bool operator==(const TSerPrdState&, const TSerPrdState&) = default;
};

class TSerPrdEditor {
public:
    using Record = TParamSerPrd;
    static const TComboDef& tipPrdDef();

    static TSerPrdState unpack(const TParamSerPrd& r);
    static TPackResult pack(const TSerPrdState& s, TParamSerPrd& r);
    // Rows numbered from firstItem (the parallel page's rows come first).
    static TListRows listing(const TParamSerPrd& r, int firstItem);
};

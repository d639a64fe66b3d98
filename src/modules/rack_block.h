#pragma once
// What the windows of the rack's interface blocks share: the state labels,
// numeric edits in the unit a window shows, fault lamps, the three-byte
// control register of the test group, which actions a block's mode enables,
// and the listing rows. Each block family builds its editor on these
// (discrete_blocks, sdh_block, ta_ats_block, mmo_block, boi_block).
#include "exchange/forms.h"
#include "model/entry.h"
#include "model/listing.h"
#include "model/records.h"
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

// The three data bytes of a control-register write (function 76). Built when
// the write is queued, never stored.
using TControlReg = std::array<uint8_t, 3>;

// Rows a block editor hands to the listing, in order.
void addListRow(TListRows& rows, const QString& punkt, const QString& name, const QString& value = {});

// --- State labels ---

// "Блок : ВЫХ"
QString blockLabel(uint8_t tip);
// "Версия ПО : 1.5" from the version byte (× 10).
QString versionLabel(uint8_t version);
// The version byte as "1.5".
QString versionNumber(uint8_t version);
// "Режим : ТЕСТ"; a code outside 0…4 shows "Режим : " with nothing after it.
QString modeLabel(uint8_t mode);
// "Состояние : РАБОТА". The discrete blocks of eight and the signalling
// block know five conditions, the sixteen-channel blocks three; another code
// shows nothing after the caption.
enum class TConditionSet { eight, sixteen };
QString conditionLabel(TConditionSet set, uint8_t condition);

// --- Numeric edits ---

// The raw value of a numeric edit: the stored one while its text is the one
// shown, so a lossy display never changes a value the user did not touch.
inline std::variant<int64_t, TRefusal> parseEdit(const TIntField& f, const TNumEdit& e)
{
    return parseEdited(f, e.shown, e.text);
}

// A field of `bytes` (1 or 2) entered in a unit: raw = value × scale, from 0
// to the field's largest value; the refusal states the range in the unit.
TIntField unitField(const QString& caption, double scale, int bytes, const QString& unit);
// A whole number of a one- or two-byte field.
TIntField countField(const QString& caption, int64_t lo, int64_t hi);

// --- Lamps ---

// A fault lamp: red while its bit is set, grey otherwise.
constexpr TLed_sost faultLamp(bool set)
{
    return set ? RED_LED : GRAY_LED;
}
// One fault lamp of a window: its caption and the bit of the fault word.
struct TLampDef {
    const char* caption;
    int bit;
};
// The fault lamps of `defs` for the word, in the order of `defs`.
std::vector<TLed_sost> faultLamps(uint32_t word, std::span<const TLampDef> defs);
// A command lamp that shows a live bit blue and a latched one red: blue while
// the live bit is set, red while only the latched bit is, grey otherwise.
constexpr TLed_sost liveLatchedLamp(uint32_t live, uint32_t latched, int bit)
{
    if ((live >> bit) & 1u)
        return BLUE_LED;
    return ((latched >> bit) & 1u) ? RED_LED : GRAY_LED;
}
// A register shown bit by bit in a check list of eight items.
std::array<bool, 8> bitsOf(uint8_t reg);

// --- Test group and control register ---

inline const QString TEST_NUMBER_CAPTION = QStringLiteral("Номер теста ");
// The test group of "ВХ", "ВХ16", "ЦК SDH" and "ТА/АТС": a test number and two
// check lists of eight items ("параметр1_1" … "параметр2_8").
struct TTestGroup {
    int number = 0;
    uint8_t list1 = 0; // bit k = item k+1 of the first list
    uint8_t list2 = 0;
    friend bool operator==(const TTestGroup&, const TTestGroup&) = default;
};
// A test number outside 0…255 is refused; the register is never wrapped.
std::variant<TControlReg, TRefusal> testRegister(const TTestGroup& g);
// Test number, one byte of bits, and 0 ("ВЫХ", "СИГН").
std::variant<TControlReg, TRefusal> relayTestRegister(int number, uint8_t buttons);

// --- Enabling ---

// The actions of a block window, given the link and the modes that rule them.
struct TBlockActions {
    bool rdContext = false;
    bool rdParam = false;
    bool wrParam = false;
    bool wrControlReg = false;
    bool testGroup = false; // the group "Тестовое задание"
    friend bool operator==(const TBlockActions&, const TBlockActions&) = default;
};
// "ВХ", "ВХ16", "ВЫХ", "ВЫХ16", "СИГН": write while the block is "ВЫВЕДЕН",
// test while it is "ТЕСТ".
TBlockActions discreteActions(bool linked, uint8_t blockMode);

// --- Settings blocks ---

// The bytes of a settings write: the record with its checksum word, which is
// also copied back into the record's KS.
template <class R>
QByteArray settingsBlock(R& p)
{
    QByteArray buf(qsizetype(R::SIZE), '\0');
    auto* b = reinterpret_cast<uint8_t*>(buf.data());
    p.store(b);
    p.KS = SET_KSUM(R::SIZE, b);
    return buf;
}

// Takes each field's parse result in turn; the first refusal stops packing.
#define RACK_TAKE(expr, out)                                                                                           \
    do {                                                                                                               \
        if (auto refusal_ = take((expr), (out)))                                                                       \
            return refusal_;                                                                                           \
    } while (0)

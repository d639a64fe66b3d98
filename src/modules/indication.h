#pragma once
// The indication panel without its widgets: the 36 lamp blocks of the
// command path (where each block's lamps lie in the 160-byte indication
// context, their captions, which blocks the configuration shows), the event
// lamps gathered from the journal, the two tone blocks and their texts, and
// where every block is drawn. The window paints what these functions return.
#include "model/records.h"
#include "model/records_channel.h"
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

class TEventStore;

inline constexpr int N_LAMP_BLOCKS = 36;
inline constexpr int N_BLOCK_LAMPS = 32;
inline constexpr size_t SIZE_INDIK = 160;
using TIndik = TContextIndik;
static_assert(TIndik::SIZE == SIZE_INDIK);

// Block captions, as the terminal's panel has always named them.
QString LAMP_BLOCK_CAPTION(int block);
inline const QString RX_TONE_CAPTION = QStringLiteral("-> вх. тональный код");
inline const QString TX_TONE_CAPTION = QStringLiteral("-> вых. тональная частота");
// Number of the block's first lamp: 33 for blocks 34 and 35, else 1.
int FIRST_LAMP_NUMBER(int block);

// Byte offset of a block's 4 lamp bytes in the indication context; −1 for a
// block outside 0…35.
int LAMP_OFFSET(int block);
// The block's lamps: bit i set = lamp i + 1 lit (byte k holds lamps
// 8k + 1 … 8k + 8, bit 0 first).
uint32_t LAMP_MASK(const TIndik& indik, int block);
std::array<uint32_t, N_LAMP_BLOCKS> LIT_LAMPS(const TIndik& indik);

// The indication context from an "rdIndik" answer of n bytes: a short answer
// fills the lamps it carries and turns the rest off; an answer longer than
// 160 bytes is not taken.
std::optional<TIndik> INDIK_FROM_ANSWER(const uint8_t* data, int n);

// Event lamps: the journal's commands-on words (entries 1…22) on their
// blocks: 1…9 on blocks 8…16, 11…18 on 26…33, 19 on 25, 21 on 34, 22 on 35.
// Entry 10 (the supervisor) is not shown.
std::array<uint32_t, N_LAMP_BLOCKS> EVENT_LAMPS(const std::array<uint32_t, 23>& vklkpa);
std::array<uint32_t, N_LAMP_BLOCKS> EVENT_LAMPS(const TEventStore& store);

// How one lamp is drawn: lit (blue lamp, black number), seen in the journal
// (red lamp, blue number) or off (off lamp, blue number).
enum class TLampLook { OFF, EVENT, LIT };
TLampLook LAMP_LOOK(uint32_t lit, uint32_t events, int lamp);

// --- Visibility ---

struct TIndikVisibility {
    std::array<bool, N_LAMP_BLOCKS> BLOCK{};
    bool RX_TONE = false;
    bool TX_TONE = false;
    friend bool operator==(const TIndikVisibility&, const TIndikVisibility&) = default;
};
// Before the first configuration read every block is shown.
TIndikVisibility ALL_VISIBLE();
// SETTIPVIS: from the configured slot kinds and channels and the control
// unit's firmware version (× 10). Blocks 34 and 35 stay hidden.
TIndikVisibility SETTIPVIS(const TParam& param, uint8_t firmware);

// --- Tone blocks ---

struct TToneLamp {
    bool LIT = false;
    QString TEXT;
    friend bool operator==(const TToneLamp&, const TToneLamp&) = default;
};
// REFRESH_CONTEXT_PRM: the receiver's four codes from its context. A lamp
// whose code is 0 is off and shows no text.
// REFRESH_CONTEXT_PRD: frequencies and amplitude from the transmitter's
// context; each text is always shown, the lamp lit when its value is not 0.
std::array<TToneLamp, 4> RX_TONE_LAMPS(const TContextPRM& contextPrm);
std::array<TToneLamp, 3> TX_TONE_LAMPS(const TContextPRD& contextPrd);

// --- Layout ---

inline constexpr int INDIK_BLOCK_W = 190;
inline constexpr int INDIK_BLOCK_H = 70;
inline constexpr int INDIK_LAMP_W = 10;
inline constexpr int INDIK_LAMP_H = 10;
inline constexpr int INDIK_WIDTH = 1010;
inline constexpr int INDIK_HEIGHT = 830;

// Where a block is drawn (W × H); an empty rectangle outside 0…35.
QRect LAMP_BLOCK_RECT(int block);
QRect RX_TONE_RECT();
QRect TX_TONE_RECT();
// The router's cross view.
QRect CROSS_RECT();
// Lamp i (0…31) of a block drawn at `block`.
QRect LAMP_RECT(const QRect& block, int lamp);

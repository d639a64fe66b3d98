/*
 * Turns the indication context, the journal's words, the configuration and the tone contexts into
 * what the panel paints. The block number 0…35 ties the parts together: it indexes the captions,
 * the visibility groups and the mask arrays, and it selects the byte offset and the rectangle, so
 * renumbering a block touches all of them. Lit masks run from INDIK_FROM_ANSWER through LIT_LAMPS,
 * event masks come from EVENT_LAMPS, and LAMP_LOOK merges the two for one lamp. No function keeps
 * state between calls.
 */
#include "modules/indication.h"
#include "events/event_store.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr const char* CAPTIONS[N_LAMP_BLOCKS] = {
    "-> вх. модуль ВХ",
    "-> вх. порт ЦС № 1 ПРМ",
    "-> вх. порт ЦС № 2 ПРМ",
    "-> вх. порт ЦС № 3 ПРМ",
    "-> вх. порт ЦС № 4 ПРМ",
    "-> вх. порт ЦК ПРМ",
    "-> вх. порт ОК1 ПРМ",
    "-> вх. порт ОК2 ПРМ",
    "вых. модуль ВХ ->",
    "вых. порт ЦС № 1 ПРМ ->",
    "вых. порт ЦС № 2 ПРМ ->",
    "вых. порт ЦС № 3 ПРМ ->",
    "вых. порт ЦС № 4 ПРМ ->",
    "вых. порт ЦК ПРМ ->",
    "вых. порт ОК1 ПРМ ->",
    "вых. порт ОК2 ПРМ ->",
    "вых. модуль ТЧ ПРМ ->",
    "-> вх. модуль ВЫХ",
    "-> вх. порт ЦС № 1 ПРД",
    "-> вх. порт ЦС № 2 ПРД",
    "-> вх. порт ЦС № 3 ПРД",
    "-> вх. порт ЦС № 4 ПРД",
    "-> вх. порт ЦК ПРД",
    "-> вх. порт ОК1 ПРД",
    "-> вх. порт ОК2 ПРД",
    "-> вх. модуль ТЧ ПРД",
    "вых. модуль ВЫХ",
    "вых. порт ЦС № 1 ПРД ->",
    "вых. порт ЦС № 2 ПРД ->",
    "вых. порт ЦС № 3 ПРД ->",
    "вых. порт ЦС № 4 ПРД ->",
    "вых. порт ЦК ПРД ->",
    "вых. порт ОК1 ПРД ->",
    "вых. порт ОК2 ПРД ->",
    "-> вх. модуль ТЧ ПРМ доп. 64 ПА",
    "-> вых. модуль ТЧ ПРД доп. 64 ПА",
};

bool validBlock(int block)
{
    return block >= 0 && block < N_LAMP_BLOCKS;
}

// The configuration's groups of blocks.
enum TGroup { G_IN, G_OUT, G_PORTS12, G_PORTS34, G_DIGITAL, G_OPTICAL, G_RX_TONE, G_TX_TONE, G_NEVER };

// Blocks of one group appear and vanish together: port 1 owns blocks 1, 9, 18 and 27, all
// G_PORTS12. G_NEVER must stay the last enumerator, because SETTIPVIS sizes its flag array by it.
constexpr TGroup GROUP[N_LAMP_BLOCKS] = {
    G_IN, G_PORTS12, G_PORTS12, G_PORTS34, G_PORTS34, G_DIGITAL, G_OPTICAL, G_OPTICAL,  // 0…7
    G_IN, G_PORTS12, G_PORTS12, G_PORTS34, G_PORTS34, G_DIGITAL, G_OPTICAL, G_OPTICAL,  // 8…15
    G_RX_TONE,                                                                          // 16
    G_OUT, G_PORTS12, G_PORTS12, G_PORTS34, G_PORTS34, G_DIGITAL, G_OPTICAL, G_OPTICAL, // 17…24
    G_TX_TONE,                                                                          // 25
    G_OUT, G_PORTS12, G_PORTS12, G_PORTS34, G_PORTS34, G_DIGITAL, G_OPTICAL, G_OPTICAL, // 26…33
    G_NEVER, G_NEVER,                                                                   // 34, 35
};

bool voiceChannel(uint8_t ch)
{
    return ch == CHANNEL_VCH || ch == CHANNEL_NCH;
}

// One voice channel among main, reserve and alarm is enough.
bool toneChannel(const TConfigChannel& c)
{
    return voiceChannel(c.CH_MAIN) || voiceChannel(c.CH_RESERV) || voiceChannel(c.CH_ALARM);
}

} // namespace

QString LAMP_BLOCK_CAPTION(int block)
{
    return validBlock(block) ? QString::fromUtf8(CAPTIONS[block]) : QString();
}

int FIRST_LAMP_NUMBER(int block)
{
    return block == 34 || block == 35 ? 33 : 1;
}

// The ranges are not contiguous: bytes 32…35, 140…147 and 156…159 belong to no block. Every offset
// is a multiple of 4, which LAMP_MASK needs to turn it into a word index.
int LAMP_OFFSET(int block)
{
    if (block >= 0 && block <= 7)
        return 4 * block;
    if (block >= 8 && block <= 16)
        return 36 + 4 * (block - 8);
    if (block >= 17 && block <= 25)
        return 72 + 4 * (block - 17);
    if (block >= 26 && block <= 33)
        return 108 + 4 * (block - 26);
    if (block == 34)
        return 148;
    if (block == 35)
        return 152;
    return -1;
}

uint32_t LAMP_MASK(const TIndik& indik, int block)
{
    const int at = LAMP_OFFSET(block);
    // Must precede the division: −1 / 4 is 0 in C++, so an unknown block would otherwise show the
    // lamps of block 0. A valid one, say block 17 at byte 72, reads WORDS[18].
    if (at < 0)
        return 0;
    return indik.WORDS[size_t(at / 4)];
}

std::array<uint32_t, N_LAMP_BLOCKS> LIT_LAMPS(const TIndik& indik)
{
    std::array<uint32_t, N_LAMP_BLOCKS> out{};
    for (int b = 0; b < N_LAMP_BLOCKS; ++b)
        out[size_t(b)] = LAMP_MASK(indik, b);
    return out;
}

std::optional<TIndik> INDIK_FROM_ANSWER(const uint8_t* data, int n)
{
    // A null pointer is accepted only with n = 0, which yields a context with all lamps off rather
    // than a refusal.
    if (n < 0 || size_t(n) > SIZE_INDIK || (n > 0 && !data))
        return std::nullopt;
    std::array<uint8_t, SIZE_INDIK> bytes{}; // zero: lamps the answer does not carry are off
    if (n > 0)
        std::memcpy(bytes.data(), data, size_t(n));
    TIndik r;
    r.load(bytes.data());
    return r;
}

std::array<uint32_t, N_LAMP_BLOCKS> EVENT_LAMPS(const std::array<uint32_t, 23>& v)
{
    std::array<uint32_t, N_LAMP_BLOCKS> out{};
    // Entry 1 goes to block 8 and entry 9 to block 16; in the next loop 11 goes to 26 and 18 to
    // 33. Entries 0, 10 and 20 are not copied, and blocks without an entry keep 0.
    for (int e = 1; e <= 9; ++e)
        out[size_t(8 + e - 1)] = v[size_t(e)];
    for (int e = 11; e <= 18; ++e)
        out[size_t(26 + e - 11)] = v[size_t(e)];
    out[25] = v[19];
    out[34] = v[21];
    out[35] = v[22];
    return out;
}

std::array<uint32_t, N_LAMP_BLOCKS> EVENT_LAMPS(const TEventStore& store)
{
    std::array<uint32_t, 23> v{};
    // Ties the literal 23 in the array types to the store's size; if the store grows, the build
    // stops here instead of dropping entries.
    static_assert(TEventStore::N_VKLKPA == 23);
    for (int i = 0; i < TEventStore::N_VKLKPA; ++i)
        v[size_t(i)] = store.VKLKPA(i);
    return EVENT_LAMPS(v);
}

TLampLook LAMP_LOOK(uint32_t lit, uint32_t events, int lamp)
{
    // Also guards the shift below, which is undefined for a negative count or one of 32 and more.
    if (lamp < 0 || lamp >= N_BLOCK_LAMPS)
        return TLampLook::OFF;
    const uint32_t bit = 1u << lamp;
    // Tested before the events, so a lamp that is both lit now and present in the journal is drawn
    // as lit.
    if (lit & bit)
        return TLampLook::LIT;
    if (events & bit)
        return TLampLook::EVENT;
    return TLampLook::OFF;
}

// --- Visibility ---

TIndikVisibility ALL_VISIBLE()
{
    // Unlike SETTIPVIS, this shows blocks 34 and 35 too.
    TIndikVisibility v;
    v.BLOCK.fill(true);
    v.RX_TONE = v.TX_TONE = true;
    return v;
}

// Works out one flag per group from the slots and channels, then gives each block the flag of its
// group.
TIndikVisibility SETTIPVIS(const TParam& p, uint8_t firmware)
{
    const TFormulars& f = p.SETFORMULAR;
    auto any = [&f](std::initializer_list<uint8_t> kinds) {
        return std::any_of(f.F.begin(), f.F.end(),
            [&kinds](const TFormular& s) { return std::find(kinds.begin(), kinds.end(), s.TIP) != kinds.end(); });
    };
    // One I_SDH slot is enough for the digital group, but the optical group needs two of them
    // unless an I_BOI is fitted.
    const int sdh = int(std::count_if(f.F.begin(), f.F.end(), [](const TFormular& s) { return s.TIP == I_SDH; }));
    // From firmware 36 an I_CS in any slot shows all four ports. Below that its place counts: with
    // firmware 35 and I_CS only in slot 3, ports 1 and 2 are shown while 3 and 4 stay hidden.
    const bool csAnyNew = firmware >= 36 && any({I_CS});
    std::array<bool, G_NEVER + 1> g{};
    g[G_IN] = any({I_VH, I_VH16});
    g[G_OUT] = any({I_VIH, I_VIH16});
    g[G_PORTS12] = f[2].TIP == I_CS || csAnyNew; // slot 3
    g[G_PORTS34] = f[3].TIP == I_CS || csAnyNew; // slot 4
    g[G_DIGITAL] = any({I_SDH, I_BR});
    g[G_OPTICAL] = any({I_BOI}) || sdh >= 2;
    g[G_RX_TONE] = any({I_NCH}) || toneChannel(p.PA_PRM);
    g[G_TX_TONE] = any({I_NCH}) || toneChannel(p.PA_PRD);
    g[G_NEVER] = false;
    TIndikVisibility v;
    for (int b = 0; b < N_LAMP_BLOCKS; ++b)
        v.BLOCK[size_t(b)] = g[GROUP[b]];
    v.RX_TONE = g[G_RX_TONE];
    v.TX_TONE = g[G_TX_TONE];
    return v;
}

// --- Tone blocks ---

std::array<TToneLamp, 4> RX_TONE_LAMPS(const TContextPRM& c)
{
    const uint8_t f1 = c.ACURFREQIN1, f2 = c.ACURFREQIN2, cf = c.ACURRCF, cf2 = c.ACURRCF2, rzf = c.ACURRRZF;
    std::array<TToneLamp, 4> out{};
    // A zero value leaves the entry at its default, so text already built for it is dropped,
    // including a part appended from rzf.
    auto set = [&out](int i, uint8_t value, QString text) {
        if (value != 0)
            out[size_t(i)] = {true, std::move(text)};
    };
    QString t0 = QStringLiteral("Код F1 = ") + QString::number(f1);
    // rzf packs two codes, the low four bits for the first lamp and the high four for the second:
    // 0x35 gives 5 and 3. The test rzf > 15 below means that the high half is not zero.
    if (rzf & 0x0F)
        t0 += QStringLiteral("   Код РЗ А = ") + QString::number(rzf & 0x0F);
    QString t1 = QStringLiteral("Код F2 = ") + QString::number(f2);
    if (rzf > 15)
        t1 += QStringLiteral("   Код РЗ Б = ") + QString::number(rzf >> 4);
    set(0, f1, t0);
    set(1, f2, t1);
    set(2, cf, QStringLiteral("Код КЧ1             = ") + QString::number(cf));
    set(3, cf2, QStringLiteral("Код КЧ2             = ") + QString::number(cf2));
    return out;
}

std::array<TToneLamp, 3> TX_TONE_LAMPS(const TContextPRD& c)
{
    const uint16_t f1 = c.FREQ1, f2 = c.FREQ2, a = c.AMPL;
    // 32767 counts as 100 %, so 16384 shows 50 %. Working in double lets lround round to nearest,
    // where integer division would cut off.
    const long percent = std::lround(double(a) * 100.0 / 32767.0);
    // Frequencies are held in steps of 10 Hz: a value of 45 reads 450.
    return {{
        {f1 != 0, QStringLiteral("Частота 1   = ") + QString::number(10 * int(f1)) + QStringLiteral(" Гц")},
        {f2 != 0, QStringLiteral("Частота 2   = ") + QString::number(10 * int(f2)) + QStringLiteral(" Гц")},
        {a != 0, QStringLiteral("Амплитуда = ") + QString::number(percent) + QStringLiteral(" %")},
    }};
}

// --- Layout ---

namespace {
constexpr int W = INDIK_BLOCK_W, H = INDIK_BLOCK_H, TOP = 10;
QRect at(int x, int index)
{
    return QRect(x, TOP + index * H, W, H);
}
} // namespace

// Four columns start at x = 6, 196, 579 and 769, with one row per block. Blocks 34 and 35 take row
// 9, below blocks 16 and 25, which end their columns at row 8.
QRect LAMP_BLOCK_RECT(int block)
{
    if (block >= 0 && block <= 7)
        return at(6, block);
    if (block >= 8 && block <= 16)
        return at(W + 6, block - 8);
    if (block == 34)
        return at(W + 6, 9);
    if (block >= 17 && block <= 25)
        return at(3 * W + 9, block - 17);
    if (block == 35)
        return at(3 * W + 9, 9);
    if (block >= 26 && block <= 33)
        return at(4 * W + 9, block - 26);
    return {};
}

// Row 8 is free in this column because blocks 0…7 fill rows 0…7; the transmit tone block uses the
// same gap under blocks 26…33.
QRect RX_TONE_RECT()
{
    return at(6, 8);
}

QRect TX_TONE_RECT()
{
    return at(4 * W + 9, 8);
}

// Fills the gap between the second and third columns, x = 387 to 577, and spans all ten rows with
// 3 pixels to spare above and below.
QRect CROSS_RECT()
{
    return QRect(2 * W + 7, 7, W, 10 * H + 6);
}

// Eight lamps to a row, 23 pixels apart across and 14 down, the first row starting 14 pixels below
// the block's top. Lamp 9 is column 1 of row 1, at x + 27, y + 28. An index out of range gets the
// nearest valid lamp's place.
QRect LAMP_RECT(const QRect& block, int lamp)
{
    const int i = std::clamp(lamp, 0, N_BLOCK_LAMPS - 1);
    return QRect(block.x() + 4 + (i % 8) * (2 * INDIK_LAMP_W + 3), block.y() + (i / 8 + 1) * (INDIK_LAMP_H + 4),
        INDIK_LAMP_W, INDIK_LAMP_H);
}

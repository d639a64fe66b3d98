#include "model/records_rack.h"

namespace {

template <size_t N>
void readBytes(TByteReader& r, std::array<uint8_t, N>& a)
{
    r.bytes(a.data(), N);
}
template <size_t N>
void writeBytes(TByteWriter& w, const std::array<uint8_t, N>& a)
{
    w.bytes(a.data(), N);
}

uint16_t le16(const uint8_t* b)
{
    return uint16_t(b[0] | b[1] << 8);
}
uint32_t le32(const uint8_t* b)
{
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
void putLe16(uint8_t* b, uint32_t v)
{
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
}
void putLe32(uint8_t* b, uint32_t v)
{
    putLe16(b, v);
    putLe16(b + 2, v >> 16);
}

} // namespace

void TBlockHeader::readHeader(TByteReader& r)
{
    TIP = r.u8();
    VERSION = r.u8();
    MODE = r.u8();
    CONDITION = r.u8();
    ALARM = r.u16();
    WARN = r.u16();
}

void TBlockHeader::writeHeader(TByteWriter& w) const
{
    w.u8(TIP);
    w.u8(VERSION);
    w.u8(MODE);
    w.u8(CONDITION);
    w.u16(ALARM);
    w.u16(WARN);
}

// --- ВХ ---

void TContext_in::read(TByteReader& r)
{
    readHeader(r);
    ALARM_VH = r.u8();
    STATE_VH = r.u8();
    OUT_PA = r.u8();
    IN_TEST = r.u8();
}

void TContext_in::write(TByteWriter& w) const
{
    writeHeader(w);
    w.u8(ALARM_VH);
    w.u8(STATE_VH);
    w.u8(OUT_PA);
    w.u8(IN_TEST);
}

void TParam_in::read(TByteReader& r)
{
    TAK = r.u16();
    readBytes(r, TON);
    readBytes(r, TOFF);
    readBytes(r, TDEL);
    readBytes(r, RESERV);
    KS = r.u16();
}

void TParam_in::write(TByteWriter& w) const
{
    w.u16(TAK);
    writeBytes(w, TON);
    writeBytes(w, TOFF);
    writeBytes(w, TDEL);
    writeBytes(w, RESERV);
    w.u16(KS);
}

// --- ВХ16 ---

void TContext_in16::read(TByteReader& r)
{
    readHeader(r);
    ALARM_VH_LOW = r.u8();
    STATE_VH_LOW = r.u8();
    OUT_PA_LOW = r.u8();
    IN_TEST_LOW = r.u8();
    ALARM_VH_HI = r.u8();
    STATE_VH_HI = r.u8();
    OUT_PA_HI = r.u8();
    IN_TEST_HI = r.u8();
    readBytes(r, RESERV);
}

void TContext_in16::write(TByteWriter& w) const
{
    writeHeader(w);
    w.u8(ALARM_VH_LOW);
    w.u8(STATE_VH_LOW);
    w.u8(OUT_PA_LOW);
    w.u8(IN_TEST_LOW);
    w.u8(ALARM_VH_HI);
    w.u8(STATE_VH_HI);
    w.u8(OUT_PA_HI);
    w.u8(IN_TEST_HI);
    writeBytes(w, RESERV);
}

void TParam_in16::read(TByteReader& r)
{
    TAK = r.u16();
    readBytes(r, TON_LOW);
    readBytes(r, TOFF_LOW);
    readBytes(r, TON_HI);
    readBytes(r, TOFF_HI);
    KS = r.u16();
}

void TParam_in16::write(TByteWriter& w) const
{
    w.u16(TAK);
    writeBytes(w, TON_LOW);
    writeBytes(w, TOFF_LOW);
    writeBytes(w, TON_HI);
    writeBytes(w, TOFF_HI);
    w.u16(KS);
}

// --- ВЫХ ---

void TContext_out::read(TByteReader& r)
{
    readHeader(r);
    ALARM_VIH = r.u8();
    STATE_VIH = r.u8();
    STATE_CVIH = r.u8();
    IN_PA = r.u8();
    IN_TEST = r.u8();
}

void TContext_out::write(TByteWriter& w) const
{
    writeHeader(w);
    w.u8(ALARM_VIH);
    w.u8(STATE_VIH);
    w.u8(STATE_CVIH);
    w.u8(IN_PA);
    w.u8(IN_TEST);
}

void TParam_out::read(TByteReader& r)
{
    TAK = r.u16();
    readBytes(r, TON);
    NKADR = r.u8();
    readBytes(r, TDEL);
    readBytes(r, RESERV);
    KS = r.u16();
}

void TParam_out::write(TByteWriter& w) const
{
    w.u16(TAK);
    writeBytes(w, TON);
    w.u8(NKADR);
    writeBytes(w, TDEL);
    writeBytes(w, RESERV);
    w.u16(KS);
}

// --- ВЫХ16 ---

void TContext_out16::read(TByteReader& r)
{
    readHeader(r);
    ALARM_VIH = r.u8();
    STATE_VIH = r.u8();
    STATE_CVIH = r.u8();
    IN_PA = r.u8();
    IN_TEST = r.u8();
    ALARM_VIH_HI = r.u8();
    STATE_VIH_HI = r.u8();
    STATE_CVIH_HI = r.u8();
    IN_PA_HI = r.u8();
    IN_TEST_HI = r.u8();
}

void TContext_out16::write(TByteWriter& w) const
{
    writeHeader(w);
    w.u8(ALARM_VIH);
    w.u8(STATE_VIH);
    w.u8(STATE_CVIH);
    w.u8(IN_PA);
    w.u8(IN_TEST);
    w.u8(ALARM_VIH_HI);
    w.u8(STATE_VIH_HI);
    w.u8(STATE_CVIH_HI);
    w.u8(IN_PA_HI);
    w.u8(IN_TEST_HI);
}

void TParam_out16::read(TByteReader& r)
{
    TAK = r.u16();
    readBytes(r, TON);
    NKADR = r.u8();
    readBytes(r, TDEL);
    readBytes(r, TON_HI);
    readBytes(r, RESERV);
    KS = r.u16();
}

void TParam_out16::write(TByteWriter& w) const
{
    w.u16(TAK);
    writeBytes(w, TON);
    w.u8(NKADR);
    writeBytes(w, TDEL);
    writeBytes(w, TON_HI);
    writeBytes(w, RESERV);
    w.u16(KS);
}

// --- СИГН ---

void TContext_sign::read(TByteReader& r)
{
    readHeader(r);
    STATE_VIH = r.u8();
}

void TContext_sign::write(TByteWriter& w) const
{
    writeHeader(w);
    w.u8(STATE_VIH);
}

void TParam_sign::read(TByteReader& r)
{
    NKADR = r.u8();
    UDERZRELE = r.u8();
    MODE_RSAC = r.u8();
    MAX_T_UDERZ_GUARD = r.u16();
    KS = r.u16();
}

void TParam_sign::write(TByteWriter& w) const
{
    w.u8(NKADR);
    w.u8(UDERZRELE);
    w.u8(MODE_RSAC);
    w.u16(MAX_T_UDERZ_GUARD);
    w.u16(KS);
}

// --- ЦК SDH ---

void TContext_sdh::read(TByteReader& r)
{
    TIP = r.u8();
    VERSION = r.u8();
    MODE = r.u8();
    COND = r.u8();
    ALARM = r.i32();
    WARN = r.i32();
    PA_PRM1 = r.u32();
    PA_PRM2 = r.u32();
    PA_PRD1 = r.u32();
    PA_PRD2 = r.u32();
    ES1 = r.i32();
    ES2 = r.i32();
    CRC1 = r.i32();
    CRC2 = r.i32();
    PA_PRM1_FIX = r.u32();
    PA_PRM2_FIX = r.u32();
    PA_PRD1_FIX = r.u32();
    PA_PRD2_FIX = r.u32();
    TIME_REG1 = r.u8();
    TIME_REG2 = r.u8();
    PRM1_ADR = r.u8();
    PRM2_ADR = r.u8();
}

void TContext_sdh::write(TByteWriter& w) const
{
    w.u8(TIP);
    w.u8(VERSION);
    w.u8(MODE);
    w.u8(COND);
    w.i32(ALARM);
    w.i32(WARN);
    w.u32(PA_PRM1);
    w.u32(PA_PRM2);
    w.u32(PA_PRD1);
    w.u32(PA_PRD2);
    w.i32(ES1);
    w.i32(ES2);
    w.i32(CRC1);
    w.i32(CRC2);
    w.u32(PA_PRM1_FIX);
    w.u32(PA_PRM2_FIX);
    w.u32(PA_PRD1_FIX);
    w.u32(PA_PRD2_FIX);
    w.u8(TIME_REG1);
    w.u8(TIME_REG2);
    w.u8(PRM1_ADR);
    w.u8(PRM2_ADR);
}

// Wire layout: 0 TIP, 1 VERSION, 2 MODE, 3 COND, 4…6 ALARM (24 bits), 7 WARN,
// 8/12/16/20 PA_PRM1/PA_PRM2/PA_PRD1/PA_PRD2, 24/26/28/30 ES1/ES2/CRC1/CRC2
// (16 bits), 32…47 the latched commands, 48/49 TIME_REG1/2, 50/51
// PRM1_ADR/PRM2_ADR, 52…63 unused.
TContext_sdh TContext_sdh::FROM_WIRE(const uint8_t* b)
{
    TContext_sdh c;
    c.TIP = b[0];
    c.VERSION = b[1];
    c.MODE = b[2];
    c.COND = b[3];
    c.ALARM = int32_t(uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16);
    c.WARN = b[7];
    c.PA_PRM1 = le32(b + 8);
    c.PA_PRM2 = le32(b + 12);
    c.PA_PRD1 = le32(b + 16);
    c.PA_PRD2 = le32(b + 20);
    c.ES1 = le16(b + 24);
    c.ES2 = le16(b + 26);
    c.CRC1 = le16(b + 28);
    c.CRC2 = le16(b + 30);
    c.PA_PRM1_FIX = le32(b + 32);
    c.PA_PRM2_FIX = le32(b + 36);
    c.PA_PRD1_FIX = le32(b + 40);
    c.PA_PRD2_FIX = le32(b + 44);
    c.TIME_REG1 = b[48];
    c.TIME_REG2 = b[49];
    c.PRM1_ADR = b[50];
    c.PRM2_ADR = b[51];
    return c;
}

void TContext_sdh::TO_WIRE(uint8_t* b) const
{
    for (size_t i = 0; i < WIRE_SIZE; ++i)
        b[i] = 0;
    b[0] = TIP;
    b[1] = VERSION;
    b[2] = MODE;
    b[3] = COND;
    b[4] = uint8_t(ALARM);
    b[5] = uint8_t(ALARM >> 8);
    b[6] = uint8_t(ALARM >> 16);
    b[7] = uint8_t(WARN);
    putLe32(b + 8, PA_PRM1);
    putLe32(b + 12, PA_PRM2);
    putLe32(b + 16, PA_PRD1);
    putLe32(b + 20, PA_PRD2);
    putLe16(b + 24, uint32_t(ES1));
    putLe16(b + 26, uint32_t(ES2));
    putLe16(b + 28, uint32_t(CRC1));
    putLe16(b + 30, uint32_t(CRC2));
    putLe32(b + 32, PA_PRM1_FIX);
    putLe32(b + 36, PA_PRM2_FIX);
    putLe32(b + 40, PA_PRD1_FIX);
    putLe32(b + 44, PA_PRD2_FIX);
    b[48] = TIME_REG1;
    b[49] = TIME_REG2;
    b[50] = PRM1_ADR;
    b[51] = PRM2_ADR;
}

bool TContext_sdh::loadWire(const uint8_t* wire, size_t n)
{
    if (!rackAnswerAccepted<TContext_sdh>(n))
        return false;
    *this = FROM_WIRE(wire);
    return true;
}

void TParam_sdh::read(TByteReader& r)
{
    MODE = r.u8();
    INTER_FACE = r.u8();
    TS1 = r.u32();
    TS2 = r.u32();
    BER = r.u8();
    RTS = r.u32();
    NETA_PRD1 = r.u8();
    SPEED_PARZ = r.u8();
    TIP_USER = r.u8();
    MSK_ALARM = r.u8();
    NETA_PRM1 = r.u8();
    NETA_PRD2 = r.u8();
    NETA_PRM2 = r.u8();
    KS = r.u16();
}

void TParam_sdh::write(TByteWriter& w) const
{
    w.u8(MODE);
    w.u8(INTER_FACE);
    w.u32(TS1);
    w.u32(TS2);
    w.u8(BER);
    w.u32(RTS);
    w.u8(NETA_PRD1);
    w.u8(SPEED_PARZ);
    w.u8(TIP_USER);
    w.u8(MSK_ALARM);
    w.u8(NETA_PRM1);
    w.u8(NETA_PRD2);
    w.u8(NETA_PRM2);
    w.u16(KS);
}

// --- ТА/АТС ---

void TContext_ta_ats::read(TByteReader& r)
{
    readHeader(r);
    STATE_VIH = r.u8();
    FROM_BU_1CH = r.u8();
    FROM_BU_2CH = r.u8();
    TO_BU_1CH = r.u8();
    TO_BU_2CH = r.u8();
    CONTROL_1CH = r.u8();
    CONTROL_2CH = r.u8();
}

void TContext_ta_ats::write(TByteWriter& w) const
{
    writeHeader(w);
    w.u8(STATE_VIH);
    w.u8(FROM_BU_1CH);
    w.u8(FROM_BU_2CH);
    w.u8(TO_BU_1CH);
    w.u8(TO_BU_2CH);
    w.u8(CONTROL_1CH);
    w.u8(CONTROL_2CH);
}

namespace {
// TParam_ta_ats's 24 one-byte fields in their order.
constexpr uint8_t TParam_ta_ats::*TA_ATS_FIELDS[] = {&TParam_ta_ats::FROM_BU_1CH, &TParam_ta_ats::FROM_BU_2CH,
    &TParam_ta_ats::TO_BU_1CH, &TParam_ta_ats::TO_BU_2CH, &TParam_ta_ats::CONTROL_1CH, &TParam_ta_ats::CONTROL_2CH,
    &TParam_ta_ats::HI_POROG_400, &TParam_ta_ats::LO_POROG_400, &TParam_ta_ats::HI_POROG_1209,
    &TParam_ta_ats::LO_POROG_1209, &TParam_ta_ats::HI_POROG_1336, &TParam_ta_ats::LO_POROG_1336,
    &TParam_ta_ats::HI_POROG_697, &TParam_ta_ats::LO_POROG_697, &TParam_ta_ats::HI_LIMIT_BUSY,
    &TParam_ta_ats::LO_LIMIT_BUSY, &TParam_ta_ats::HI_LIMIT_CONFIRM, &TParam_ta_ats::LO_LIMIT_CONFIRM,
    &TParam_ta_ats::HI_LIMIT_CALL, &TParam_ta_ats::LO_LIMIT_CALL, &TParam_ta_ats::TIME_UNDO,
    &TParam_ta_ats::TIME_CONFIRM, &TParam_ta_ats::TIME_CALL, &TParam_ta_ats::ATC_NEAR_FAR};
static_assert(std::size(TA_ATS_FIELDS) == TParam_ta_ats::KS_AT);

// TParam_mmo's 11 one-byte fields in their order.
constexpr uint8_t TParam_mmo::*MMO_FIELDS[] = {&TParam_mmo::TIP_PLAN, &TParam_mmo::TIP_CH1, &TParam_mmo::TIP_CH2,
    &TParam_mmo::HI_KOEF_PRM, &TParam_mmo::LOW_KOEF_PRM, &TParam_mmo::HI_KOEF_PRD, &TParam_mmo::LOW_KOEF_PRD,
    &TParam_mmo::HI_KOEF_PRD_DATA_1, &TParam_mmo::LOW_KOEF_PRD_DATA_1, &TParam_mmo::HI_KOEF_PRD_DATA_2,
    &TParam_mmo::LOW_KOEF_PRD_DATA_2};
static_assert(std::size(MMO_FIELDS) == TParam_mmo::KS_AT);
} // namespace

void TParam_ta_ats::read(TByteReader& r)
{
    for (auto f : TA_ATS_FIELDS)
        this->*f = r.u8();
    KS = r.u16();
}

void TParam_ta_ats::write(TByteWriter& w) const
{
    for (auto f : TA_ATS_FIELDS)
        w.u8(this->*f);
    w.u16(KS);
}

// --- ММО ---

void TParam_mmo::read(TByteReader& r)
{
    for (auto f : MMO_FIELDS)
        this->*f = r.u8();
    KS = r.u16();
}

void TParam_mmo::write(TByteWriter& w) const
{
    for (auto f : MMO_FIELDS)
        w.u8(this->*f);
    w.u16(KS);
}

// --- БОИ ---

void TContext_boi::read(TByteReader& r)
{
    TIP = r.u8();
    VERSION = r.u8();
    MODE_PRM = r.u8();
    MODE_PRD = r.u8();
    CONDITION_PRM = r.u8();
    CONDITION_PRD = r.u8();
    ALARM = r.u16();
    WARN = r.u16();
    PA1_PRM = r.u32();
    PA1_PRD = r.u32();
    PA2_PRM = r.u32();
    PA2_PRD = r.u32();
    BER1 = r.u16();
    BER2 = r.u16();
    KADR1 = r.u8();
    KADR2 = r.u8();
    PA1_PRM_FIX = r.u32();
    PA1_PRD_FIX = r.u32();
    PA2_PRM_FIX = r.u32();
    PA2_PRD_FIX = r.u32();
}

void TContext_boi::write(TByteWriter& w) const
{
    w.u8(TIP);
    w.u8(VERSION);
    w.u8(MODE_PRM);
    w.u8(MODE_PRD);
    w.u8(CONDITION_PRM);
    w.u8(CONDITION_PRD);
    w.u16(ALARM);
    w.u16(WARN);
    w.u32(PA1_PRM);
    w.u32(PA1_PRD);
    w.u32(PA2_PRM);
    w.u32(PA2_PRD);
    w.u16(BER1);
    w.u16(BER2);
    w.u8(KADR1);
    w.u8(KADR2);
    w.u32(PA1_PRM_FIX);
    w.u32(PA1_PRD_FIX);
    w.u32(PA2_PRM_FIX);
    w.u32(PA2_PRD_FIX);
}

void TParam_boi::read(TByteReader& r)
{
    N_OK = r.u8();
    LENGTH_PA = r.u8();
    MODE = r.u8();
    readBytes(r, RESERV);
    for (uint32_t& m : MASK_FILTER)
        m = r.u32();
    KS = r.u16();
}

void TParam_boi::write(TByteWriter& w) const
{
    w.u8(N_OK);
    w.u8(LENGTH_PA);
    w.u8(MODE);
    writeBytes(w, RESERV);
    for (uint32_t m : MASK_FILTER)
        w.u32(m);
    w.u16(KS);
}

void TParam_boi::loadPage(const uint8_t* page)
{
    std::array<uint8_t, SIZE> all{};
    store(all.data());
    for (size_t i = 0; i < PAGE_SIZE; ++i)
        all[i] = page[i];
    load(all.data());
}

void TParam_boi::storePage(uint8_t* page) const
{
    std::array<uint8_t, SIZE> all{};
    store(all.data());
    for (size_t i = 0; i < PAGE_SIZE; ++i)
        page[i] = all[i];
}

void TAdditionalParam_boi::read(TByteReader& r)
{
    MODE = r.u8();
    readBytes(r, RESERV);
    KS = r.u16();
}

void TAdditionalParam_boi::write(TByteWriter& w) const
{
    w.u8(MODE);
    writeBytes(w, RESERV);
    w.u16(KS);
}

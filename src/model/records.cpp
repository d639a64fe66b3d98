/*
 * Moves the packed records to and from their byte images and computes the checksum word of the
 * parameter blocks. Each read takes the fields in the order its write puts them, so the order of
 * the calls is the layout, and a change in one must be repeated in the other. KS travels as an
 * ordinary field: read does not compare it with the data and write does not compute it, so the sum
 * has to be set separately with SET_KSUM.
 */
#include "model/records.h"

QString MODE_NAME(uint8_t mode)
{
    // The bound keeps unknown codes from indexing past the table: 1 gives "ВВЕДЁН", 7 gives "7".
    return mode < ARRMODE.size() ? QString::fromUtf8(ARRMODE[mode]) : QString::number(mode);
}

void TConfigChannel::read(TByteReader& r)
{
    CH_MAIN = r.u8();
    CH_RESERV = r.u8();
    CH_ALARM = r.u8();
    CH_TRANS = r.u8();
    CH_ADD = r.u8();
}

void TConfigChannel::write(TByteWriter& w) const
{
    w.u8(CH_MAIN);
    w.u8(CH_RESERV);
    w.u8(CH_ALARM);
    w.u8(CH_TRANS);
    w.u8(CH_ADD);
}

void TCondition::read(TByteReader& r)
{
    PA_PRD = r.u8();
    PA_PRM = r.u8();
    RZ = r.u8();
    KD = r.u8();
    SUPER = r.u8();
}

void TCondition::write(TByteWriter& w) const
{
    w.u8(PA_PRD);
    w.u8(PA_PRM);
    w.u8(RZ);
    w.u8(KD);
    w.u8(SUPER);
}

void TWarning::read(TByteReader& r)
{
    PA_PRD = r.u16();
    PA_PRM = r.u16();
    RZ = r.u16();
    KD = r.u16();
    SUPER = r.u16();
}

void TWarning::write(TByteWriter& w) const
{
    w.u16(PA_PRD);
    w.u16(PA_PRM);
    w.u16(RZ);
    w.u16(KD);
    w.u16(SUPER);
}

void TContext::read(TByteReader& r)
{
    TIP = r.u8();
    VERSION = r.u8();
    // Nested records advance the same reader, so each starts where the last one ended: CLOCK at
    // byte 2, MODE at 10, CONDITION at 15, ALARM at 20 and WARNING at 30.
    CLOCK.read(r);
    MODE.read(r);
    CONDITION.read(r);
    ALARM.read(r);
    WARNING.read(r);
}

void TContext::write(TByteWriter& w) const
{
    w.u8(TIP);
    w.u8(VERSION);
    CLOCK.write(w);
    MODE.write(w);
    CONDITION.write(w);
    ALARM.write(w);
    WARNING.write(w);
}

void TRevPui::read(TByteReader& r)
{
    VER = r.u8();
    r.bytes(NARAB.data(), NARAB.size());
    r.bytes(REV.data(), REV.size());
    r.bytes(REV_BU.data(), REV_BU.size());
}

void TRevPui::write(TByteWriter& w) const
{
    w.u8(VER);
    w.bytes(NARAB.data(), NARAB.size());
    w.bytes(REV.data(), REV.size());
    w.bytes(REV_BU.data(), REV_BU.size());
}

void TParam::read(TByteReader& r)
{
    TRESTART = r.u8();
    PORT_EX = r.u8();
    // PA_PRM comes before PA_PRD here, the reverse of TCondition and TWarning. Both have the same
    // size, so the size assertions would not notice a swap.
    PA_PRM.read(r);
    PA_PRD.read(r);
    RZ.read(r);
    KD.read(r);
    SETFORMULAR.read(r);
    SYNHROTIMECFG = r.u8();
    KS = r.u16();
}

void TParam::write(TByteWriter& w) const
{
    w.u8(TRESTART);
    w.u8(PORT_EX);
    PA_PRM.write(w);
    PA_PRD.write(w);
    RZ.write(w);
    KD.write(w);
    SETFORMULAR.write(w);
    w.u8(SYNHROTIMECFG);
    w.u16(KS);
}

void TParamPui::read(TByteReader& r)
{
    NUM_FOR_LN = r.u8();
    PROFSINHRLN = r.u8();
    CNTADRASDU = r.u8();
    PROFLN_TDK1 = r.u8();
    PROFLN_TDK2 = r.u8();
    CNTCAUSE = r.u8();
    CNTADDROBJ = r.u8();
    LN_CHET = r.u8();
    ENABLE_GPS = r.u8();
    KMD_OVER32 = r.u8();
    KORR1STRPA = r.u8();
    KORR2STRPA = r.u8();
    KORR3STRPA = r.u8();
    KORR4STRPA = r.u8();
    TIPTIMETDK1 = r.u8();
    KS = r.u16();
}

void TParamPui::write(TByteWriter& w) const
{
    w.u8(NUM_FOR_LN);
    w.u8(PROFSINHRLN);
    w.u8(CNTADRASDU);
    w.u8(PROFLN_TDK1);
    w.u8(PROFLN_TDK2);
    w.u8(CNTCAUSE);
    w.u8(CNTADDROBJ);
    w.u8(LN_CHET);
    w.u8(ENABLE_GPS);
    w.u8(KMD_OVER32);
    w.u8(KORR1STRPA);
    w.u8(KORR2STRPA);
    w.u8(KORR3STRPA);
    w.u8(KORR4STRPA);
    w.u8(TIPTIMETDK1);
    w.u16(KS);
}

void TParam_bmk::read(TByteReader& r)
{
    TRESTART = r.u8();
    r.bytes(PUSTO.data(), PUSTO.size());
    SETFORMULAR.read(r);
    KS = r.u16();
}

void TParam_bmk::write(TByteWriter& w) const
{
    w.u8(TRESTART);
    w.bytes(PUSTO.data(), PUSTO.size());
    SETFORMULAR.write(w);
    w.u16(KS);
}

uint16_t KSUM(size_t count, const uint8_t* buf)
{
    uint16_t sum = 0;
    // Written as i + 2 < count because count is unsigned and count - 2 would wrap for 0 or 1. For
    // a 41-byte block the sum covers bytes 0…38.
    for (size_t i = 0; i + 2 < count; ++i)
        sum = uint16_t(sum + buf[i]);
    return sum;
}

uint16_t SET_KSUM(size_t count, uint8_t* buf)
{
    if (count < 2)
        return 0;
    const uint16_t sum = KSUM(count, buf);
    // Low byte first, as the KS field is read: a sum of 0x1234 is stored as 34 12.
    buf[count - 2] = uint8_t(sum);
    buf[count - 1] = uint8_t(sum >> 8);
    return sum;
}

bool NOTEMPTYFORMULARS(const TFormulars& f)
{
    const uint8_t t1 = f[0].TIP, t2 = f[1].TIP, t3 = f[2].TIP, t4 = f[3].TIP;
    // Without ID_CFS_NEW in slot 3, the first two clauses demand ID_TCH_ in slot 1 and ID_TKRZ_ in
    // slot 2, while slot 0 is free. With it, those clauses pass and the last one rejects any of
    // the three older modules in its slot.
    return (t2 == ID_TCH_ || t4 == ID_CFS_NEW) && (t3 == ID_TKRZ_ || t4 == ID_CFS_NEW) &&
        (t1 != ID_CFS_ || t2 == ID_TCH_) && (t2 != ID_TCH_ || t3 == ID_TKRZ_) &&
        (t4 != ID_CFS_NEW || (t1 != ID_CFS_ && t2 != ID_TCH_ && t3 != ID_TKRZ_));
}

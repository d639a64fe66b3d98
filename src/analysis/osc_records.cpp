/*
 * Moves beams, recorder orders and doubles between memory and their packed byte form. Each read
 * takes fields in the same order as its matching write puts them, so a change to one side has to
 * be made on the other. Reading stores whatever the bytes hold, and the valid() methods judge the
 * result afterwards as a separate step.
 */
#include "analysis/osc_records.h"

#include "model/codepage.h"

#include <algorithm>
#include <cstring>

void TRegistrator_luch::read(TByteReader& r)
{
    ADDR_LUTCH = r.u16();
    NUM_GRAPH = r.i32();
    NUM_LUCH = r.i32();
    r.bytes(NAME_LUCH.data(), NAME_LUCH.size());
    COL = r.u32();
}

void TRegistrator_luch::write(TByteWriter& w) const
{
    w.u16(ADDR_LUTCH);
    w.i32(NUM_GRAPH);
    w.i32(NUM_LUCH);
    w.bytes(NAME_LUCH.data(), NAME_LUCH.size());
    w.u32(COL);
}

QString TRegistrator_luch::name() const
{
    // The length byte comes from stored data and can be up to 255, while 40 characters follow it:
    // a stored 200 reads as 40.
    const size_t n = std::min<size_t>(NAME_LUCH[0], OSC_NAME_MAX);
    const QByteArray b(reinterpret_cast<const char*>(NAME_LUCH.data() + 1), qsizetype(n));
    return IS_VALID_UTF8(b) ? QString::fromUtf8(b) : CP1251_TO_UTF8(b);
}

void TRegistrator_luch::setName(const QString& name)
{
    QByteArray b = name.toUtf8();
    if (b.size() > OSC_NAME_MAX) {
        // b[n] is the first byte dropped. One Latin and twenty Cyrillic letters take 41 bytes;
        // b[40] is then the second byte of the last letter, so n falls to 39 and the whole letter
        // goes.
        qsizetype n = OSC_NAME_MAX;
        // Never cut inside a character: back off continuation bytes.
        while (n > 0 && (uint8_t(b[n]) & 0xC0) == 0x80)
            --n;
        b.truncate(n);
    }
    // Clears the old tail, which would otherwise be written out and make equal names compare
    // unequal.
    NAME_LUCH.fill(0);
    NAME_LUCH[0] = uint8_t(b.size());
    std::memcpy(NAME_LUCH.data() + 1, b.constData(), size_t(b.size()));
}

bool TRegistrator_luch::valid() const
{
    return NUM_GRAPH >= 0 && NUM_GRAPH < OSC_VIEWS && NUM_LUCH >= 0 && NUM_LUCH < OSC_CURVES &&
        NAME_LUCH[0] <= OSC_NAME_MAX;
}

void TBlank_osc::read(TByteReader& r)
{
    for (uint16_t& a : ADDR_LUTCH)
        a = r.u16();
    ADDR_SYNC = r.u16();
    MODE_SYNC = r.u16();
    POROG_PUSK = r.u16();
    DIV_FD = r.u16();
    NUM_CH = r.u16();
    for (int32_t& i : ARR_IND)
        i = r.i32();
}

void TBlank_osc::write(TByteWriter& w) const
{
    for (uint16_t a : ADDR_LUTCH)
        w.u16(a);
    w.u16(ADDR_SYNC);
    w.u16(MODE_SYNC);
    w.u16(POROG_PUSK);
    w.u16(DIV_FD);
    w.u16(NUM_CH);
    for (int32_t i : ARR_IND)
        w.i32(i);
}

QByteArray TBlank_osc::payload() const
{
    // ARR_IND stays out of the payload: 8 + 5 words and the closing zero make 28 bytes.
    QByteArray b(OSC_ORDER_PAYLOAD, '\0');
    TByteWriter w(reinterpret_cast<uint8_t*>(b.data()), size_t(b.size()));
    for (uint16_t a : ADDR_LUTCH)
        w.u16(a);
    w.u16(ADDR_SYNC);
    w.u16(MODE_SYNC);
    w.u16(POROG_PUSK);
    w.u16(DIV_FD);
    w.u16(NUM_CH);
    w.u16(0);
    return b;
}

bool TBlank_osc::valid() const
{
    // Bounding NUM_CH first keeps the loop below inside ARR_IND. Entries past NUM_CH are not
    // checked, and two channels may name the same slot.
    if (NUM_CH > OSC_CHANNELS || MODE_SYNC > SYNC_FALL)
        return false;
    for (int k = 0; k < NUM_CH; ++k)
        if (ARR_IND[size_t(k)] < 0 || ARR_IND[size_t(k)] >= OSC_CHANNELS)
            return false;
    return true;
}

TBlank_osc clearedOrder(uint16_t addrSync, uint16_t divFd)
{
    TBlank_osc o;
    o.ADDR_SYNC = addrSync;
    o.MODE_SYNC = SYNC_AUTO;
    o.POROG_PUSK = 1500;
    o.DIV_FD = divFd;
    o.NUM_CH = 0;
    return o;
}

void readBeams(TByteReader& r, TOscBeams& b)
{
    for (TRegistrator_luch& l : b)
        l.read(r);
}

void writeBeams(TByteWriter& w, const TOscBeams& b)
{
    for (const TRegistrator_luch& l : b)
        l.write(w);
}

double readDouble(TByteReader& r)
{
    // The low word is read in a statement of its own, which fixes the order of the two reads.
    const uint64_t lo = r.u32();
    const uint64_t bits = lo | uint64_t(r.u32()) << 32;
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void writeDouble(TByteWriter& w, double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    w.u32(uint32_t(bits));
    w.u32(uint32_t(bits >> 32));
}

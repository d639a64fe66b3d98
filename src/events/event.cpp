/*
 * Converts journal records to and from bytes: TEvent as a fixed 37-byte record, TEvent_native
 * either as a 26-byte packed image or as its variable-length wire form. Each load and store pair
 * handles the fields in the same order, so that order is the format and both must change together.
 * SET_KS and WIRE share wireBody, so the sum covers exactly the bytes sent ahead of it. SET_KS has
 * to run after the last field change and before WIRE, which sends KS as it stands.
 */
#include "events/event.h"

static_assert(TClock::SIZE + 7 * 4 + 1 == TEvent::SIZE);
static_assert(2 + TClock::SIZE + 5 + TEvent_native::MAX_BUF + 1 == TEvent_native::SIZE);

void TEvent::load(const uint8_t* b)
{
    CLOCK.load(b);
    TByteReader r(b + TClock::SIZE, SIZE - TClock::SIZE);
    SOURCE = r.i32();
    TIP = r.i32();
    CODE = r.i32();
    DATA = r.i32();
    COUNT = r.i32();
    BITMASK = r.u32();
    NUMBER = r.i32();
    KS_VALID = r.u8() != 0;
}

void TEvent::store(uint8_t* b) const
{
    CLOCK.store(b);
    TByteWriter w(b + TClock::SIZE, SIZE - TClock::SIZE);
    w.i32(SOURCE);
    w.i32(TIP);
    w.i32(CODE);
    w.i32(DATA);
    w.i32(COUNT);
    w.u32(BITMASK);
    w.i32(NUMBER);
    w.u8(KS_VALID ? 1 : 0);
}

namespace {

// Every wire byte of the entry except its check byte.
QByteArray wireBody(const TEvent_native& e)
{
    QByteArray out;
    out.reserve(2 + TClock::SIZE + 5 + e.COUNT + 1);
    out.append(char(e.OFFSET & 0xFF));
    out.append(char(e.OFFSET >> 8));
    if (e.HAS_CLOCK()) {
        uint8_t clk[TClock::SIZE];
        e.CLOCK.store(clk);
        out.append(reinterpret_cast<const char*>(clk), TClock::SIZE);
    }
    for (uint8_t v : {e.SOURCE, e.TIP, e.CODE, e.DATA, e.COUNT})
        out.append(char(v));
    // COUNT bytes go out even past the end of BUF, because the decoder consumes as many as COUNT
    // announces. With COUNT 12 the ten bytes of BUF are followed by two zeros, and the check byte
    // stays in its place.
    for (size_t i = 0; i < e.COUNT; ++i)
        out.append(char(i < TEvent_native::MAX_BUF ? e.BUF[i] : 0));
    return out;
}

} // namespace

void TEvent_native::SET_KS()
{
    uint8_t sum = 0;
    for (char c : wireBody(*this))
        sum = uint8_t(sum + uint8_t(c));
    KS = sum;
}

QByteArray TEvent_native::WIRE() const
{
    QByteArray out = wireBody(*this);
    out.append(char(KS));
    return out;
}

void TEvent_native::load(const uint8_t* b)
{
    TByteReader r(b, SIZE);
    OFFSET = r.u16();
    uint8_t clk[TClock::SIZE];
    r.bytes(clk, TClock::SIZE);
    CLOCK.load(clk);
    SOURCE = r.u8();
    TIP = r.u8();
    CODE = r.u8();
    DATA = r.u8();
    COUNT = r.u8();
    r.bytes(BUF.data(), MAX_BUF);
    KS = r.u8();
}

void TEvent_native::store(uint8_t* b) const
{
    TByteWriter w(b, SIZE);
    w.u16(OFFSET);
    uint8_t clk[TClock::SIZE];
    CLOCK.store(clk);
    w.bytes(clk, TClock::SIZE);
    for (uint8_t v : {SOURCE, TIP, CODE, DATA, COUNT})
        w.u8(v);
    w.bytes(BUF.data(), MAX_BUF);
    w.u8(KS);
}

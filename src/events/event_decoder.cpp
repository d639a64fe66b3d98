/*
 * Turns the journal's byte stream into TEvent records with a state machine. UNPACK_VECT_EVENT
 * reads each byte according to phase_, moving from the offset word through an optional clock, the
 * single-byte fields and the additional data to the check byte, where an accepted entry goes to
 * the store. Entry times are relative: offsets add up in timeTotal_, and ADVANCE_CLOCK applies the
 * total to the last absolute clock. Bytes must therefore arrive in journal order.
 */
#include "events/event_decoder.h"

namespace {

uint64_t monthLength(uint64_t month, uint64_t year)
{
    static constexpr uint8_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Keeps the table index in range; month 0 can get here because takeClockByte checks only the
    // upper bound.
    if (month < 1 || month > 12)
        return 31;
    if (month == 2 && year % 4 == 0)
        return 29;
    return days[month - 1];
}

uint16_t word(const uint8_t* b)
{
    return uint16_t(b[0] | (b[1] << 8));
}
uint32_t dword(const uint8_t* b)
{
    return uint32_t(word(b)) | (uint32_t(word(b + 2)) << 16);
}

} // namespace

// Each unit keeps its remainder and passes the quotient up. From 31.12.99 23:59:59.900, adding 200
// ms gives 1100: MSEC 100 and a carry that runs through to day 32, which the loop below turns into
// 1 January of year 0.
TClock ADVANCE_CLOCK(const TClock& base, uint64_t msec)
{
    TClock c = base;
    uint64_t v = base.MSEC + msec;
    c.MSEC = uint16_t(v % 1000);
    v = base.SEC + v / 1000;
    c.SEC = uint8_t(v % 60);
    v = base.MIN + v / 60;
    c.MIN = uint8_t(v % 60);
    v = base.HOUR + v / 60;
    c.HOUR = uint8_t(v % 24);
    uint64_t day = base.DAY + v / 24;
    uint64_t month = base.MONTH;
    uint64_t year = base.YEAR;
    // The length is looked up again after each month. 31 January plus 30 days is day 61; less 31
    // it is day 30 of February, and less 28 in a common year it is 2 March.
    for (uint64_t len = monthLength(month, year); day > len; len = monthLength(month, year)) {
        day -= len;
        if (++month > 12) {
            month = 1;
            year = (year + 1) % 100;
        }
    }
    c.DAY = uint8_t(day);
    c.MONTH = uint8_t(month);
    c.YEAR = uint8_t(year);
    return c;
}

void TEventDecoder::reset()
{
    phase_ = UNPHTIME_LO;
    ks_ = 0;
    untime_ = 0;
    timeTotal_ = 0;
    clock_ = TClock{};
    pendingClock_ = TClock{};
    unindex_ = 0;
    event_ = TEvent{};
}

// Takes clock byte UNINDEXEV; false when the value is out of range.
bool TEventDecoder::takeClockByte(uint8_t byte)
{
    TClock& c = pendingClock_;
    switch (unindex_) {
    case 0:
        c.MSEC = byte;
        return true;
    case 1:
        // The low byte comes first, so the range can be checked only here: 231 and then 3 give 231
        // + 768 = 999, the largest value accepted.
        c.MSEC = uint16_t(c.MSEC + byte * 256);
        return c.MSEC < 1000;
    case 2:
        c.SEC = byte;
        return byte <= 59;
    case 3:
        c.MIN = byte;
        return byte <= 59;
    case 4:
        c.HOUR = byte;
        return byte <= 23;
    case 5:
        c.DAY = byte;
        return byte <= 31;
    case 6:
        c.MONTH = byte;
        return byte <= 12;
    default:
        c.YEAR = byte;
        return byte <= 99;
    }
}

// Additional data by its length; other lengths carry nothing the record keeps.
void TEventDecoder::finishBuffer()
{
    const uint8_t* b = arrbuf_.data();
    switch (event_.COUNT) {
    case 2:
        event_.NUMBER = word(b);
        break;
    case 4:
        event_.BITMASK = word(b);
        event_.NUMBER = word(b + 2);
        break;
    // In the 5 and 7 byte forms a byte between mask and number replaces the DATA taken earlier in
    // UNPHDATA.
    case 5:
        event_.BITMASK = word(b);
        event_.DATA = b[2];
        event_.NUMBER = word(b + 3);
        break;
    case 6:
        event_.BITMASK = dword(b);
        event_.NUMBER = word(b + 4);
        break;
    case 7:
        event_.BITMASK = dword(b);
        event_.DATA = b[4];
        event_.NUMBER = word(b + 5);
        break;
    default:
        break;
    }
}

TEvInData TEventDecoder::UNPACK_VECT_EVENT(uint8_t byte)
{
    TEvInData result = phase_ == UNPHTIME_LO ? INNOEVENT : INEVENT;
    switch (phase_) {
    case UNPHTIME_LO:
        ks_ = 0;
        event_ = TEvent{};
        untime_ = byte;
        phase_ = UNPHTIME_HI;
        break;
    case UNPHTIME_HI:
        // Bits 12-13 of the word are ignored and bits 14-15 only choose the branch. Bytes 0x34 and
        // 0x41 give 52 + 256 = 308 ms with no clock following.
        untime_ = uint16_t(untime_ + (byte & 0x0F) * 256);
        if ((byte & 0xC0) == 0) {
            // An absolute clock follows. The base clock and the running offset
            // change only once it has been read whole and found valid.
            unindex_ = 0;
            phase_ = UNPHCLOCK;
        } else {
            // The base clock stays put and only the total grows: after a clock of 10:00:00.000,
            // offsets 600 and 700 give 10:00:00.600 and 10:00:01.300.
            timeTotal_ += untime_;
            event_.CLOCK = ADVANCE_CLOCK(clock_, timeTotal_);
            phase_ = UNPHSOURCE;
        }
        break;
    case UNPHCLOCK:
        if (!takeClockByte(byte)) {
            phase_ = UNPHTIME_LO; // abandon the entry; the next byte starts a new one
            break;
        }
        if (++unindex_ == int(TClock::SIZE)) {
            clock_ = pendingClock_;
            timeTotal_ = 0;
            event_.CLOCK = clock_;
            phase_ = UNPHSOURCE;
        }
        break;
    case UNPHSOURCE:
        event_.SOURCE = byte;
        phase_ = UNPHTIP;
        break;
    case UNPHTIP:
        event_.TIP = byte;
        phase_ = UNPHCODE;
        break;
    case UNPHCODE:
        event_.CODE = byte;
        phase_ = UNPHDATA;
        break;
    case UNPHDATA:
        event_.DATA = byte;
        phase_ = UNPHCOUNT;
        break;
    case UNPHCOUNT:
        event_.COUNT = byte;
        event_.BITMASK = 0;
        event_.NUMBER = 0;
        unindex_ = 0;
        phase_ = byte != 0 ? UNPHBUF : UNPHKS;
        break;
    case UNPHBUF:
        // COUNT is at most 255, so the index stays inside the 256-byte buffer.
        arrbuf_[size_t(unindex_)] = byte;
        if (++unindex_ >= event_.COUNT) {
            finishBuffer();
            phase_ = UNPHKS;
        }
        break;
    case UNPHKS: {
        const bool tipValid = event_.TIP == EV_ALARM || event_.TIP == EV_WARNING || event_.TIP == EV_COM_PA ||
            event_.TIP == EV_BLK_PA || event_.TIP == EV_STATE || event_.TIP == EV_SYS;
        const bool sourceValid = event_.SOURCE >= 16 && event_.SOURCE <= 31;
        // A wrong sum alone does not lose the entry: it is stored with KS_VALID false. A wrong
        // type or source drops it, yet its offset stays in timeTotal_, since the next entry counts
        // from it.
        if (tipValid && sourceValid) {
            event_.KS_VALID = ks_ == byte;
            if (!event_.KS_VALID)
                result = INERRORKS;
            store_.ADD_EVENT(event_);
        } else {
            result = INERRORKS;
        }
        phase_ = UNPHTIME_LO;
        break;
    }
    }
    // Added after the switch, so the check byte is compared with the sum of the bytes before it,
    // and an entry's first byte is counted after ks_ was cleared.
    ks_ = uint8_t(ks_ + byte);
    return result;
}

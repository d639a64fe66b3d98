/*
 * Builds the memory images of the simulated interface blocks and changes them as requests arrive.
 * A new block starts as typed records filled with sample values, which are then serialised to
 * bytes. Later calls work on the caller's byte array, either by loading a record from its start,
 * changing fields and storing it back, or by patching bytes at known offsets. The functions keep
 * no state of their own: RAM, the count of served bytes and the faults all belong to the caller.
 * The mode kept in RAM decides whether a control write has any effect, so the mode change has to
 * come first.
 */
#include "sim_rack.h"
#include "model/codes.h"
#include "model/records_rack.h"
#include "modules/sdh_block.h"

namespace {

template <class R>
QByteArray bytesOf(const R& r)
{
    // The buffer starts zeroed, so a byte that store() leaves alone comes out as 0 and the image
    // is the same on every run.
    QByteArray b(int(R::SIZE), 0);
    r.store(reinterpret_cast<uint8_t*>(b.data()));
    return b;
}

// Loads a record from the start of RAM. Longer RAM is cut and shorter RAM is padded with zeros, so
// load() is given exactly R::SIZE bytes whatever the caller holds.
template <class R>
R recordOf(const QByteArray& ram)
{
    R r;
    const QByteArray b = ram.left(int(R::SIZE)).leftJustified(int(R::SIZE), 0, true);
    r.load(reinterpret_cast<const uint8_t*>(b.constData()));
    return r;
}

// Writes the record back over the first bytes of RAM; whatever lies behind the record stays as it
// was. RAM shorter than the record would grow to hold it.
template <class R>
void putRecord(QByteArray& ram, const R& r)
{
    const QByteArray b = bytesOf(r);
    ram.replace(0, b.size(), b);
}

// A settings record with its checksum word.
template <class R>
TSimRackSettings settingsOf(R r)
{
    // The record is serialised twice: the checksum is computed over the first image, and the
    // second one carries it in KS. Since r is a copy, the caller's record is not changed.
    QByteArray b = bytesOf(r);
    r.KS = SET_KSUM(R::SIZE, reinterpret_cast<uint8_t*>(b.data()));
    return {0, bytesOf(r), int(R::KS_AT)};
}

// Fills the four fields that many contexts share. CONDITION is cleared here, so a block that
// starts with another value must set it after this call. The contexts of I_SDH and I_BOI have
// other fields and are filled by hand.
template <class C>
void header(C& c, uint8_t tip, uint8_t version, uint8_t mode)
{
    c.TIP = tip;
    c.VERSION = version;
    c.MODE = mode;
    c.CONDITION = 0;
}

// "ЦК SDH": the mode byte's lamps and the port states follow the block's mode.
uint8_t sdhModeBits(uint8_t mode)
{
    // 0x8C sets bits 7, 3 and 2. Test keeps bit 7 alone, and any mode other than these two clears
    // the whole byte.
    switch (mode) {
    case MODE_VVEDEN:
        return 0x8C; // supervisor, receiver and transmitter services in work
    case MODE_TEST:
        return 0x80;
    default:
        return 0x00;
    }
}
uint8_t sdhCond(uint8_t mode)
{
    // The byte repeats one two-bit code four times: 00 in service, 10 in test (0xAA), 01 out of
    // service (0x55).
    switch (mode) {
    case MODE_VVEDEN:
        return 0x00; // every port in service
    case MODE_TEST:
        return 0xAA; // every port in test
    default:
        return 0x55; // out of service
    }
}

// "БОИ": every transmitter row retransmits the same commands, four words a
// row (the high byte of each word is one byte of the row's mask).
constexpr uint32_t BOI_RETR_MASK = 0x0000010F; // commands 1…4 and 9
// 64 rows of four words make 256 words, which take 512 bytes in DSP_RETR.
constexpr int BOI_RETR_WORDS = 4 * 64;

TParam_boi boiPort(int port)
{
    TParam_boi p;
    p.N_OK = uint8_t(2 + port); // subscriber addresses 3 and 4
    p.LENGTH_PA = 8;            // two retransmitted slots
    p.MODE = 1;
    // The first eight rows get four neighbouring bits that move up by four with each row and start
    // again at row 4, plus one high bit that tells the ports apart. Row 5 is 0x000100F0 for port 0
    // and 0x800000F0 for port 1. The remaining rows are 0.
    for (size_t r = 0; r < TParam_boi::ROWS; ++r)
        p.MASK_FILTER[r] = r < 8 ? (0x0000000Fu << (4 * (r % 4))) | (port ? 0x80000000u : 0x00010000u) : 0;
    return p;
}

// Makes the context and settings of one kind of block. Fields that are not assigned keep the
// defaults of their record. The slot only varies the inputs of I_VH, and the version, apart from
// being stored, only matters for the delays of I_VIH. A kind without a case gives nullopt, which
// the caller must expect.
std::optional<TSimRackContents> build(uint8_t tip, int slot, uint8_t version, uint8_t mode)
{
    TSimRackContents out;
    switch (tip) {
    case I_VH: {
        TContext_in c;
        header(c, tip, version, mode);
        // The pattern moves with the slot so that neighbouring blocks look different: slots 0 to 3
        // give 0x05, 0x0A, 0x14 and 0x28, and slot 4 is back at 0x05.
        c.STATE_VH = uint8_t(0x05 << (slot % 4));
        out.CONTEXT = bytesOf(c);
        TParam_in p;
        p.TAK = 500; // 100 ms
        p.TON.fill(25);
        p.TOFF.fill(10);
        for (size_t i = 0; i < 4; ++i)
            p.TDEL[i] = 20; // 10 ms
        out.SETTINGS.push_back(settingsOf(p));
        return out;
    }
    case I_VH16: {
        TContext_in16 c;
        header(c, tip, version, mode);
        c.STATE_VH_LOW = 0x03;
        c.STATE_VH_HI = 0x80;
        out.CONTEXT = bytesOf(c);
        TParam_in16 p;
        p.TAK = 500;
        p.TON_LOW.fill(25);
        p.TON_HI.fill(30);
        p.TOFF_LOW.fill(10);
        p.TOFF_HI.fill(15);
        out.SETTINGS.push_back(settingsOf(p));
        return out;
    }
    case I_VIH: {
        TContext_out c;
        header(c, tip, version, mode);
        c.IN_PA = 0x03; // command 1 drives its relay, command 2 arrives at a held relay
        c.STATE_CVIH = 0x01;
        c.STATE_VIH = 0x01;
        out.CONTEXT = bytesOf(c);
        TParam_out p;
        // The step of TAK is not the same for every kind: 200 is 100 ms here, while the input
        // blocks use 500 for the same time. Values cannot be copied from one kind to another.
        p.TAK = 200;    // 100 ms
        p.TON.fill(50); // 0.5 s
        p.NKADR = 3;
        // From version 14 on the delays are 5, 10, 15 and 20. Below it TDEL keeps the record's
        // default. This has to happen before settingsOf(), or the checksum would not cover the
        // values.
        if (version >= 14)
            for (size_t i = 0; i < 4; ++i)
                p.TDEL[i] = uint8_t(5 * (i + 1));
        out.SETTINGS.push_back(settingsOf(p));
        return out;
    }
    case I_VIH16: {
        TContext_out16 c;
        header(c, tip, version, mode);
        c.IN_PA = 0x01;
        c.STATE_CVIH = 0x01;
        c.IN_PA_HI = 0x80;
        out.CONTEXT = bytesOf(c);
        TParam_out16 p;
        p.TAK = 200;
        p.TON.fill(50);
        p.TON_HI.fill(100);
        p.NKADR = 3;
        out.SETTINGS.push_back(settingsOf(p));
        return out;
    }
    case I_SIGN: {
        TContext_sign c;
        header(c, tip, version, mode);
        c.STATE_VIH = 0x08; // GUARD
        out.CONTEXT = bytesOf(c);
        TParam_sign p;
        p.NKADR = 3;
        p.UDERZRELE = 1;
        p.MODE_RSAC = 3;
        p.MAX_T_UDERZ_GUARD = 500;
        out.SETTINGS.push_back(settingsOf(p));
        return out;
    }
    case I_SDH: {
        TContext_sdh c;
        // MODE holds lamp bits here and not the mode number, so header() does not fit. Code that
        // needs the block's mode cannot compare this byte with MODE_TEST.
        c.TIP = tip;
        c.VERSION = version;
        c.MODE = sdhModeBits(mode);
        c.COND = sdhCond(mode);
        c.PA_PRM1 = 0x00000005;
        c.PA_PRD1 = 0x00000003;
        c.PA_PRM1_FIX = 0x00000007;
        c.TIME_REG1 = 12;
        c.TIME_REG2 = 14;
        c.PRM1_ADR = 2;
        c.PRM2_ADR = 4;
        // This context has a wire form of its own, written by TO_WIRE instead of bytesOf(). Later
        // mode changes and ticks patch that form by byte offset.
        out.CONTEXT = QByteArray(int(TContext_sdh::WIRE_SIZE), 0);
        c.TO_WIRE(reinterpret_cast<uint8_t*>(out.CONTEXT.data()));
        TParam_sdh p;
        p.MODE = 0;                              // every port in service
        p.INTER_FACE = 0x04;                     // port 1 MASTER, port 2 SLAVE, twisted pair, E1
        p.TS1 = slotMask(planPort1Row(1, 2, 1)); // commands in slots 1 and 2, user data in 3
        p.TS2 = 0x00000006;
        p.BER = 0x11;
        p.NETA_PRD1 = 1;
        p.SPEED_PARZ = 2;
        p.TIP_USER = 1;
        p.MSK_ALARM = 0;
        p.NETA_PRM1 = 2;
        p.NETA_PRD2 = 3;
        p.NETA_PRM2 = 4;
        out.SETTINGS.push_back(settingsOf(p));
        return out;
    }
    case I_AUTS: {
        TContext_ta_ats c;
        header(c, tip, version, mode);
        c.STATE_VIH = 0x01;
        c.FROM_BU_1CH = 120;
        c.FROM_BU_2CH = 118;
        c.TO_BU_1CH = 100;
        c.TO_BU_2CH = 98;
        c.CONTROL_1CH = 80;
        c.CONTROL_2CH = 79;
        out.CONTEXT = bytesOf(c);
        TParam_ta_ats p;
        p.FROM_BU_1CH = p.FROM_BU_2CH = p.TO_BU_1CH = p.TO_BU_2CH = p.CONTROL_1CH = p.CONTROL_2CH = 40;
        p.HI_POROG_400 = p.HI_POROG_1209 = p.HI_POROG_1336 = p.HI_POROG_697 = 60;
        p.LO_POROG_400 = p.LO_POROG_1209 = p.LO_POROG_1336 = p.LO_POROG_697 = 20;
        p.HI_LIMIT_BUSY = p.HI_LIMIT_CONFIRM = p.HI_LIMIT_CALL = 25; // 500 ms
        p.LO_LIMIT_BUSY = p.LO_LIMIT_CONFIRM = p.LO_LIMIT_CALL = 10; // 200 ms
        p.TIME_UNDO = p.TIME_CONFIRM = p.TIME_CALL = 15;             // 300 ms
        p.ATC_NEAR_FAR = 0x10;
        out.SETTINGS.push_back(settingsOf(p));
        return out;
    }
    case I_MMO: {
        TContext_mmo c;
        header(c, tip, version, mode);
        // Must follow header(), which sets CONDITION to 0.
        c.CONDITION = 1;
        out.CONTEXT = bytesOf(c);
        TParam_mmo p;
        p.TIP_PLAN = 3;
        p.TIP_CH1 = 4;
        p.TIP_CH2 = 0;
        // Each coefficient is a 16-bit unsigned number split into a high and a low byte, with
        // 0x7FFF standing for 1.0. So 0xFFFE, twice as much, is 2.0, and 0x4000 is 0.5 to within
        // one step.
        p.HI_KOEF_PRM = 0x7F; // 1.0
        p.LOW_KOEF_PRM = 0xFF;
        p.HI_KOEF_PRD = 0x40; // 0.5
        p.LOW_KOEF_PRD = 0x00;
        p.HI_KOEF_PRD_DATA_1 = 0x7F;
        p.LOW_KOEF_PRD_DATA_1 = 0xFF;
        p.HI_KOEF_PRD_DATA_2 = 0xFF; // 2.0
        p.LOW_KOEF_PRD_DATA_2 = 0xFE;
        out.SETTINGS.push_back(settingsOf(p));
        return out;
    }
    case I_BOI: {
        TContext_boi c;
        c.TIP = tip;
        c.VERSION = version;
        // The receiver and the transmitter have separate mode and condition bytes; both start in
        // the same mode, and SIM_RACK_SET_MODE keeps them equal.
        c.MODE_PRM = c.MODE_PRD = mode;
        c.CONDITION_PRM = c.CONDITION_PRD = 0x90; // overall ready, both ports "ГОТОВ"
        c.PA1_PRM = 0x00000003;
        c.PA1_PRM_FIX = 0x0000000F;
        c.PA1_PRD = 0x00000001;
        c.PA2_PRM = 0x00000100;
        c.KADR1 = 8;
        c.KADR2 = 8;
        out.CONTEXT = bytesOf(c);
        for (int port = 0; port < 2; ++port) {
            // Each port's settings are a full page laid out by storePage(), not a record passed
            // through settingsOf(). The checksum word takes the last two bytes of the page, hence
            // KS_AT of PAGE_SIZE - 2.
            QByteArray page(int(TParam_boi::PAGE_SIZE), 0);
            auto* b = reinterpret_cast<uint8_t*>(page.data());
            boiPort(port).storePage(b);
            SET_KSUM(TParam_boi::PAGE_SIZE, b);
            out.SETTINGS.push_back({uint8_t(port), page, int(TParam_boi::PAGE_SIZE) - 2});
        }
        // The third part is a single byte without a checksum word, so KS_AT is -1.
        out.SETTINGS.push_back({2, QByteArray(1, char(1)), -1}); // retransmission of ОК1 over ОК2
        out.DSP_RETR = QByteArray(2 * BOI_RETR_WORDS, 0);
        // The mask goes out lowest byte first, one byte per word, at the odd offset that is the
        // word's high byte; the even bytes stay 0. A row therefore reads 00 0F 00 01 00 00 00 00,
        // and all 64 rows are alike.
        for (int w = 0; w < BOI_RETR_WORDS; ++w)
            out.DSP_RETR[2 * w + 1] = char(uint8_t(BOI_RETR_MASK >> (8 * (w % 4))));
        return out;
    }
    default:
        return std::nullopt;
    }
}

// Reads a word stored low byte first: 34 12 gives 0x1234. The casts to uint8_t keep a byte of 0x80
// or more from being sign-extended into the upper half. The caller must have checked that at + 1
// lies inside the RAM.
uint16_t ramWord(const QByteArray& ram, int at)
{
    return uint16_t(uint8_t(ram[at]) | uint8_t(ram[at + 1]) << 8);
}
void putRamWord(QByteArray& ram, int at, uint16_t v)
{
    ram[at] = char(v & 0xFF);
    ram[at + 1] = char(v >> 8);
}

} // namespace

std::optional<TSimRackContents> SIM_RACK_BLOCK(uint8_t tip, int slot, uint8_t version, uint8_t mode)
{
    return build(tip, slot, version, mode);
}

void SIM_RACK_SET_MODE(uint8_t tip, QByteArray& ram, uint8_t mode)
{
    // RAM this short is left untouched. The cases below index bytes 2 and 3 directly, and storing
    // a record could otherwise change the array's size.
    if (ram.size() < 64)
        return;
    const bool leavesTest = mode != MODE_TEST;
    switch (tip) {
    case I_VH: {
        auto c = recordOf<TContext_in>(ram);
        c.MODE = mode;
        // An input block's test register is cleared on any mode but test, whatever the mode was
        // before; its real inputs are kept.
        if (leavesTest)
            c.IN_TEST = 0;
        putRecord(ram, c);
        break;
    }
    case I_VH16: {
        auto c = recordOf<TContext_in16>(ram);
        c.MODE = mode;
        if (leavesTest)
            c.IN_TEST_LOW = c.IN_TEST_HI = 0;
        putRecord(ram, c);
        break;
    }
    case I_VIH: {
        auto c = recordOf<TContext_out>(ram);
        // The old mode has to be read before it is overwritten. The relay states are cleared only
        // when the block really leaves test: in a change from work to idle they come from received
        // commands, not from the test register, and must survive.
        if (c.MODE == MODE_TEST && leavesTest)
            c.STATE_VIH = c.STATE_CVIH = c.IN_TEST = 0;
        c.MODE = mode;
        putRecord(ram, c);
        break;
    }
    case I_VIH16: {
        auto c = recordOf<TContext_out16>(ram);
        if (c.MODE == MODE_TEST && leavesTest)
            c.STATE_VIH = c.STATE_CVIH = c.IN_TEST = c.STATE_VIH_HI = c.STATE_CVIH_HI = c.IN_TEST_HI = 0;
        c.MODE = mode;
        putRecord(ram, c);
        break;
    }
    case I_SIGN: {
        auto c = recordOf<TContext_sign>(ram);
        c.MODE = mode;
        putRecord(ram, c);
        break;
    }
    // Only one byte changes, so it is patched in place without loading the record.
    case I_AUTS:
    case I_MMO:
        ram[2] = char(mode); // MODE of the common header
        break;
    case I_SDH:
        ram[2] = char(sdhModeBits(mode));
        ram[3] = char(sdhCond(mode));
        break;
    case I_BOI:
        ram[2] = ram[3] = char(mode); // MODE_PRM, MODE_PRD
        break;
    default:
        break;
    }
}

void SIM_RACK_TICK(uint8_t tip, QByteArray& ram)
{
    if (tip != I_SDH || ram.size() < int(TContext_sdh::WIRE_SIZE))
        return;
    // CRC errors of port 1 grow on every read, an errored second every fourth;
    // port 2 a quarter as fast.
    const uint16_t crc1 = uint16_t(ramWord(ram, 28) + 1);
    putRamWord(ram, 28, crc1);
    // The words at 28 and 24 are port 1's CRC errors and errored seconds, those at 30 and 26 port
    // 2's. Starting from zero, 16 reads leave 16 and 4 for port 1 and 4 and 1 for port 2. The
    // counters wrap from 65535 to 0, and since 65536 divides by 16 the rhythm goes on unbroken.
    if (crc1 % 4 == 0) {
        putRamWord(ram, 24, uint16_t(ramWord(ram, 24) + 1));
        putRamWord(ram, 30, uint16_t(ramWord(ram, 30) + 1));
    }
    if (crc1 % 16 == 0)
        putRamWord(ram, 26, uint16_t(ramWord(ram, 26) + 1));
}

bool SIM_RACK_CONTROL(uint8_t tip, QByteArray& ram, const QByteArray& reg)
{
    // Only the length is refused. A write to a block that is not in test mode, or to a kind
    // without a case below, changes nothing and still returns true. The first byte of the register
    // is not looked at.
    if (reg.size() != 3)
        return false;
    const uint8_t lo = uint8_t(reg[1]);
    const uint8_t hi = uint8_t(reg[2]);
    switch (tip) {
    case I_VH: {
        auto c = recordOf<TContext_in>(ram);
        if (c.MODE == MODE_TEST) {
            c.IN_TEST = lo;
            putRecord(ram, c);
        }
        break;
    }
    case I_VH16: {
        auto c = recordOf<TContext_in16>(ram);
        if (c.MODE == MODE_TEST) {
            c.IN_TEST_LOW = lo;
            c.IN_TEST_HI = hi;
            putRecord(ram, c);
        }
        break;
    }
    case I_VIH: {
        auto c = recordOf<TContext_out>(ram);
        if (c.MODE == MODE_TEST) {
            c.IN_TEST = lo;
            // In test the relay and its control state both follow the register at once, so a
            // context read shows them in agreement.
            c.STATE_VIH = c.STATE_CVIH = lo;
            putRecord(ram, c);
        }
        break;
    }
    case I_VIH16: {
        auto c = recordOf<TContext_out16>(ram);
        if (c.MODE == MODE_TEST) {
            c.IN_TEST = c.STATE_VIH = c.STATE_CVIH = lo;
            c.IN_TEST_HI = c.STATE_VIH_HI = c.STATE_CVIH_HI = hi;
            putRecord(ram, c);
        }
        break;
    }
    case I_SIGN: {
        auto c = recordOf<TContext_sign>(ram);
        if (c.MODE == MODE_TEST) {
            c.STATE_VIH = lo;
            putRecord(ram, c);
        }
        break;
    }
    default:
        break;
    }
    return true;
}

QByteArray SIM_BOI_PART_ANSWER(
    const QByteArray& part, int page, int count, TSimRackLive& live, const TSimRackFaults& faults)
{
    // Page 0 starts a new read and resets the count; later pages continue from that count, not
    // from page times count. With a part of 256 bytes, 128 asked and BOI_SHORT_PART at 100, page 0
    // brings bytes 0 to 99, page 1 bytes 100 to 227 and page 2 the last 28.
    if (page == 0) {
        live.BOI_SERVED = 0;
        int n = std::min<int>(count, int(part.size()));
        if (faults.BOI_SHORT_PART > 0 && faults.BOI_SHORT_PART < n)
            n = faults.BOI_SHORT_PART;
        live.BOI_SERVED = n;
        return part.left(n);
    }
    // A continuation: the bytes after those answered, unless the fault
    // leaves it empty.
    if (faults.BOI_SHORT_THEN_EMPTY || live.BOI_SERVED <= 0)
        return {};
    // Past the end of the part mid() gives nothing, so the count stops growing and further pages
    // are empty.
    const QByteArray more = part.mid(live.BOI_SERVED, count);
    live.BOI_SERVED += int(more.size());
    return more;
}

QByteArray SIM_RACK_SETTINGS_ANSWER(const QByteArray& block, int start, int count, const TSimRackFaults& faults)
{
    // The clamp matters when the fault takes away more than was asked: 10 bytes with a delta of
    // -20 give 0, whereas mid() takes a negative length as "all the rest".
    const int n = std::max(0, count + faults.SETTINGS_LENGTH_DELTA);
    // Zeros are added only for a positive delta: 64 asked at the start of a 64-byte block with a
    // delta of 3 gives the block and three zeros. Otherwise the width is 0 and a read past the end
    // stays short.
    return block.mid(start, n).leftJustified(faults.SETTINGS_LENGTH_DELTA > 0 ? n : 0, 0);
}

QJsonObject SIM_RACK_FAULTS_JSON(const TSimRackFaults& f)
{
    // Only faults that are switched on are written, so a rack without faults gives an empty
    // object.
    QJsonObject o;
    if (f.BOI_SHORT_PART)
        o["boi_short_part"] = f.BOI_SHORT_PART;
    if (f.BOI_SHORT_THEN_EMPTY)
        o["boi_short_then_empty"] = true;
    if (f.SETTINGS_LENGTH_DELTA)
        o["settings_length_delta"] = f.SETTINGS_LENGTH_DELTA;
    return o;
}

bool SIM_RACK_FAULTS_FROM_JSON(const QJsonObject& o, TSimRackFaults* f)
{
    // Parsing starts from the defaults, so a key that is absent switches its fault off. An unknown
    // key, a wrong type or a value out of range fails the whole object, and *f is then left as it
    // was.
    TSimRackFaults r;
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (it.key() == QLatin1String("boi_short_part") && it.value().isDouble())
            r.BOI_SHORT_PART = it.value().toInt();
        else if (it.key() == QLatin1String("boi_short_then_empty") && it.value().isBool())
            r.BOI_SHORT_THEN_EMPTY = it.value().toBool();
        else if (it.key() == QLatin1String("settings_length_delta") && it.value().isDouble())
            r.SETTINGS_LENGTH_DELTA = it.value().toInt();
        else
            return false;
    }
    if (r.BOI_SHORT_PART < 0 || r.BOI_SHORT_PART > 128 || r.SETTINGS_LENGTH_DELTA < -128 ||
        r.SETTINGS_LENGTH_DELTA > 128)
        return false;
    *f = r;
    return true;
}

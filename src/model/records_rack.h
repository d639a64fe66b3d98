#pragma once
// Records of the interface blocks in the rack slots: the discrete input and
// output blocks ("ВХ", "ВХ16", "ВЫХ", "ВЫХ16"), the signalling block
// ("СИГН"), the digital channel ("ЦК SDH"), the telephone interface
// ("ТА/АТС"), the modem ("ММО") and the optical interface ("БОИ").
//
// Every record is read and written field by field, little-endian unless a
// field says otherwise, and keeps every byte it does not interpret (reserves)
// so that an archive written from it is byte-identical to the one it was
// loaded from. ACCEPTED_SIZES lists the answer sizes a record is filled from:
// a context read asks for the whole record, a settings read leaves out the
// checksum word; any other size is not taken (see loadRackAnswer).
#include "model/bytes.h"
#include "model/records.h"
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// load/store of a record through its own read/write.
template <class R>
struct TRecordIo {
    void load(const uint8_t* b)
    {
        TByteReader r(b, R::SIZE);
        static_cast<R*>(this)->read(r);
    }
    void store(uint8_t* b) const
    {
        TByteWriter w(b, R::SIZE);
        static_cast<const R*>(this)->write(w);
    }
    friend bool operator==(const TRecordIo&, const TRecordIo&) = default;
};

// The first eight bytes of the context of a discrete block, "ТА/АТС" and
// "ММО": kind, firmware version × 10, mode (MODE_* codes), condition, fault
// and warning bits.
struct TBlockHeader {
    static constexpr size_t HEADER_SIZE = 8;
    uint8_t TIP = 0;
    uint8_t VERSION = 0;
    uint8_t MODE = 0;
    uint8_t CONDITION = 0;
    uint16_t ALARM = 0;
    uint16_t WARN = 0;

    void readHeader(TByteReader& r);
    void writeHeader(TByteWriter& w) const;
    friend bool operator==(const TBlockHeader&, const TBlockHeader&) = default;
};

// ---------------------------------------------------------------------------
// "ВХ": eight command inputs

struct TContext_in : TBlockHeader, TRecordIo<TContext_in> {
    static constexpr size_t SIZE = 12;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {SIZE};
    uint8_t ALARM_VH = 0; // latched faults
    uint8_t STATE_VH = 0; // input k+1 active in bit k
    uint8_t OUT_PA = 0;
    uint8_t IN_TEST = 0; // test register of the inputs

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TContext_in&, const TContext_in&) = default;
};
static_assert(TContext_in::SIZE == TBlockHeader::HEADER_SIZE + 4);

struct TParam_in : TRecordIo<TParam_in> {
    static constexpr size_t SIZE = 32;
    static constexpr size_t KS_AT = 30;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {KS_AT};
    uint16_t TAK = 0;                // auto-check period, 0.2 ms
    std::array<uint8_t, 8> TON{};    // switch-on time of inputs 1…8, 0.2 ms
    std::array<uint8_t, 8> TOFF{};   // delay of inputs 1…8, 0.2 ms
    std::array<uint8_t, 8> TDEL{};   // start-delay duration, 0.5 ms (0…3 edited)
    std::array<uint8_t, 4> RESERV{}; // kept as read
    uint16_t KS = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TParam_in&, const TParam_in&) = default;
};
static_assert(TParam_in::SIZE == 2 + 8 + 8 + 8 + 4 + 2);

// ---------------------------------------------------------------------------
// "ВХ16": sixteen command inputs

struct TContext_in16 : TBlockHeader, TRecordIo<TContext_in16> {
    static constexpr size_t SIZE = 32;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {SIZE};
    uint8_t ALARM_VH_LOW = 0; // bits 0…5 as ALARM_VH of "ВХ"
    uint8_t STATE_VH_LOW = 0; // inputs 1…8
    uint8_t OUT_PA_LOW = 0;
    uint8_t IN_TEST_LOW = 0;
    uint8_t ALARM_VH_HI = 0; // bit 3: slot number error
    uint8_t STATE_VH_HI = 0; // inputs 9…16
    uint8_t OUT_PA_HI = 0;
    uint8_t IN_TEST_HI = 0;
    std::array<uint8_t, 16> RESERV{};

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TContext_in16&, const TContext_in16&) = default;
};
static_assert(TContext_in16::SIZE == TBlockHeader::HEADER_SIZE + 8 + 16);

struct TParam_in16 : TRecordIo<TParam_in16> {
    static constexpr size_t SIZE = 36;
    static constexpr size_t KS_AT = 34;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {KS_AT};
    uint16_t TAK = 0; // 0.2 ms
    std::array<uint8_t, 8> TON_LOW{};
    std::array<uint8_t, 8> TOFF_LOW{};
    std::array<uint8_t, 8> TON_HI{};
    std::array<uint8_t, 8> TOFF_HI{};
    uint16_t KS = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TParam_in16&, const TParam_in16&) = default;
};
static_assert(TParam_in16::SIZE == 2 + 4 * 8 + 2);

// ---------------------------------------------------------------------------
// "ВЫХ": eight relay outputs

struct TContext_out : TBlockHeader, TRecordIo<TContext_out> {
    static constexpr size_t SIZE = 13;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {SIZE};
    uint8_t ALARM_VIH = 0;  // output alarm register
    uint8_t STATE_VIH = 0;  // output state register
    uint8_t STATE_CVIH = 0; // output control register
    uint8_t IN_PA = 0;      // commands arriving at outputs 1…8
    uint8_t IN_TEST = 0;    // test register

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TContext_out&, const TContext_out&) = default;
};
static_assert(TContext_out::SIZE == TBlockHeader::HEADER_SIZE + 5);

struct TParam_out : TRecordIo<TParam_out> {
    static constexpr size_t SIZE = 32;
    static constexpr size_t KS_AT = 30;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {KS_AT};
    uint16_t TAK = 0;                 // auto-check period, 0.5 ms
    std::array<uint8_t, 8> TON{};     // hold time of relays 1…8, 10 ms
    uint8_t NKADR = 0;                // repeated frames
    std::array<uint8_t, 8> TDEL{};    // delay of relays 1…4 in ms; 4…7 always 0
    std::array<uint8_t, 11> RESERV{}; // kept as read
    uint16_t KS = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TParam_out&, const TParam_out&) = default;
};
static_assert(TParam_out::SIZE == 2 + 8 + 1 + 8 + 11 + 2);

// ---------------------------------------------------------------------------
// "ВЫХ16": sixteen relay outputs

struct TContext_out16 : TBlockHeader, TRecordIo<TContext_out16> {
    static constexpr size_t SIZE = 18;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {SIZE};
    uint8_t ALARM_VIH = 0; // outputs 1…8
    uint8_t STATE_VIH = 0;
    uint8_t STATE_CVIH = 0;
    uint8_t IN_PA = 0;
    uint8_t IN_TEST = 0;
    uint8_t ALARM_VIH_HI = 0; // outputs 9…16
    uint8_t STATE_VIH_HI = 0;
    uint8_t STATE_CVIH_HI = 0;
    uint8_t IN_PA_HI = 0;
    uint8_t IN_TEST_HI = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TContext_out16&, const TContext_out16&) = default;
};
static_assert(TContext_out16::SIZE == TBlockHeader::HEADER_SIZE + 10);

struct TParam_out16 : TRecordIo<TParam_out16> {
    static constexpr size_t SIZE = 37;
    static constexpr size_t KS_AT = 35;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {KS_AT};
    uint16_t TAK = 0;                // 0.5 ms
    std::array<uint8_t, 8> TON{};    // hold time of relays 1…8, 10 ms
    uint8_t NKADR = 0;               // repeated frames
    std::array<uint8_t, 8> TDEL{};   // not edited; kept as read
    std::array<uint8_t, 8> TON_HI{}; // hold time of relays 9…16, 10 ms
    std::array<uint8_t, 8> RESERV{};
    uint16_t KS = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TParam_out16&, const TParam_out16&) = default;
};
static_assert(TParam_out16::SIZE == 2 + 8 + 1 + 8 + 8 + 8 + 2);

// ---------------------------------------------------------------------------
// "СИГН": signalling relays

struct TContext_sign : TBlockHeader, TRecordIo<TContext_sign> {
    static constexpr size_t SIZE = 9;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {SIZE};
    uint8_t STATE_VIH = 0; // the relay outputs

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TContext_sign&, const TContext_sign&) = default;
};
static_assert(TContext_sign::SIZE == TBlockHeader::HEADER_SIZE + 1);

// Packed: the 16-bit hold time sits at an odd offset.
struct TParam_sign : TRecordIo<TParam_sign> {
    static constexpr size_t SIZE = 7;
    static constexpr size_t KS_AT = 5;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {KS_AT};
    uint8_t NKADR = 0;              // repeated frames
    uint8_t UDERZRELE = 0;          // bit 0 hold the command relay, bit 1 the warning relay
    uint8_t MODE_RSAC = 0;          // mode of the command-execution permission relay
    uint16_t MAX_T_UDERZ_GUARD = 0; // hold time of relay Р1, ms
    uint16_t KS = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TParam_sign&, const TParam_sign&) = default;
};
static_assert(TParam_sign::SIZE == 3 + 2 + 2);

// ---------------------------------------------------------------------------
// "ЦК SDH": the digital command channel over two E1/C37.94 ports

// The context as the program keeps it (and the archive stores it): the
// block's 64-byte answer (WIRE_SIZE) with its narrow fields widened.
struct TContext_sdh : TRecordIo<TContext_sdh> {
    static constexpr size_t SIZE = 64;
    static constexpr size_t WIRE_SIZE = 64;
    // The answer is the wire layout, unpacked by FROM_WIRE.
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {WIRE_SIZE};
    uint8_t TIP = 0;
    uint8_t VERSION = 0;
    uint8_t MODE = 0;  // bit 7 supervisor, bit 2 receiver service, bit 3 transmitter service
    uint8_t COND = 0;  // four 2-bit port states: TX1, TX2, RX1, RX2 from bit 0
    int32_t ALARM = 0; // bits 0…7 frame faults of port 1, 8…15 of port 2, 16…23 general
    int32_t WARN = 0;  // bits 0–1 BER warning of port 1, bits 4–5 of port 2
    uint32_t PA_PRM1 = 0;
    uint32_t PA_PRM2 = 0;
    uint32_t PA_PRD1 = 0;
    uint32_t PA_PRD2 = 0;
    int32_t ES1 = 0; // errored seconds
    int32_t ES2 = 0;
    int32_t CRC1 = 0; // CRC errors
    int32_t CRC2 = 0;
    uint32_t PA_PRM1_FIX = 0;
    uint32_t PA_PRM2_FIX = 0;
    uint32_t PA_PRD1_FIX = 0;
    uint32_t PA_PRD2_FIX = 0;
    uint8_t TIME_REG1 = 0;
    uint8_t TIME_REG2 = 0;
    uint8_t PRM1_ADR = 0; // network address received, 0 = none
    uint8_t PRM2_ADR = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    // The block's answer → the record. Bytes 52…63 of the answer are unused.
    static TContext_sdh FROM_WIRE(const uint8_t* wire);
    // The record → the block's layout (the simulator's side). Fields wider
    // than their wire bytes are cut to them.
    void TO_WIRE(uint8_t* wire) const;
    // Fills the record from an answer of n bytes; false (record unchanged)
    // for a size other than WIRE_SIZE.
    bool loadWire(const uint8_t* wire, size_t n);
    friend bool operator==(const TContext_sdh&, const TContext_sdh&) = default;
};
static_assert(TContext_sdh::SIZE == 4 + 4 + 4 + 4 * 4 + 4 * 4 + 4 * 4 + 4);

struct TParam_sdh : TRecordIo<TParam_sdh> {
    static constexpr size_t SIZE = 24;
    static constexpr size_t KS_AT = 22;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {KS_AT};
    uint8_t MODE = 0;       // port modes, 2 bits each: TX1, TX2, RX1, RX2 from bit 0
    uint8_t INTER_FACE = 0; // bits 0/1 medium, 2/3 clock role, 4/5 protocol of ports 1/2
    uint32_t TS1 = 0;       // time slots of port 1, bit k = time slot k
    uint32_t TS2 = 0;       // of port 2
    uint8_t BER = 0;        // BER threshold: bits 0–1 port 1, bits 4–5 port 2
    uint32_t RTS = 0;       // retransmitted time slots
    uint8_t NETA_PRD1 = 0;  // network address of transmitter 1
    uint8_t SPEED_PARZ = 0; // command speed in E0 channels (1, 2, 4, 8, 16)
    uint8_t TIP_USER = 0;   // user data type
    uint8_t MSK_ALARM = 0;  // a set bit suppresses the signal
    uint8_t NETA_PRM1 = 0;
    uint8_t NETA_PRD2 = 0;
    uint8_t NETA_PRM2 = 0;
    uint16_t KS = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TParam_sdh&, const TParam_sdh&) = default;
};
static_assert(TParam_sdh::SIZE == 2 + 4 + 4 + 1 + 4 + 1 + 1 + 1 + 1 + 3 + 2);

// ---------------------------------------------------------------------------
// "ТА/АТС": telephone set and exchange interface

struct TContext_ta_ats : TBlockHeader, TRecordIo<TContext_ta_ats> {
    static constexpr size_t SIZE = 15;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {SIZE};
    uint8_t STATE_VIH = 0;   // line states
    uint8_t FROM_BU_1CH = 0; // raw level readings
    uint8_t FROM_BU_2CH = 0;
    uint8_t TO_BU_1CH = 0;
    uint8_t TO_BU_2CH = 0;
    uint8_t CONTROL_1CH = 0;
    uint8_t CONTROL_2CH = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TContext_ta_ats&, const TContext_ta_ats&) = default;
};
static_assert(TContext_ta_ats::SIZE == TBlockHeader::HEADER_SIZE + 7);

struct TParam_ta_ats : TRecordIo<TParam_ta_ats> {
    static constexpr size_t SIZE = 26;
    static constexpr size_t KS_AT = 24;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {KS_AT};
    // Level scales, 1/10000 each.
    uint8_t FROM_BU_1CH = 0;
    uint8_t FROM_BU_2CH = 0;
    uint8_t TO_BU_1CH = 0;
    uint8_t TO_BU_2CH = 0;
    uint8_t CONTROL_1CH = 0;
    uint8_t CONTROL_2CH = 0;
    // Tone thresholds, 10 relative units each.
    uint8_t HI_POROG_400 = 0;
    uint8_t LO_POROG_400 = 0;
    uint8_t HI_POROG_1209 = 0;
    uint8_t LO_POROG_1209 = 0;
    uint8_t HI_POROG_1336 = 0;
    uint8_t LO_POROG_1336 = 0;
    uint8_t HI_POROG_697 = 0;
    uint8_t LO_POROG_697 = 0;
    // Signal delay bounds and durations, 20 ms each.
    uint8_t HI_LIMIT_BUSY = 0;
    uint8_t LO_LIMIT_BUSY = 0;
    uint8_t HI_LIMIT_CONFIRM = 0;
    uint8_t LO_LIMIT_CONFIRM = 0;
    uint8_t HI_LIMIT_CALL = 0;
    uint8_t LO_LIMIT_CALL = 0;
    uint8_t TIME_UNDO = 0;
    uint8_t TIME_CONFIRM = 0;
    uint8_t TIME_CALL = 0;
    uint8_t ATC_NEAR_FAR = 0; // 0x10 exchange on this side, 0x01 on the far side
    uint16_t KS = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TParam_ta_ats&, const TParam_ta_ats&) = default;
};
static_assert(TParam_ta_ats::SIZE == 24 + 2);

// ---------------------------------------------------------------------------
// "ММО": modem block

struct TContext_mmo : TBlockHeader, TRecordIo<TContext_mmo> {
    static constexpr size_t SIZE = 8;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {SIZE};

    void read(TByteReader& r) { readHeader(r); }
    void write(TByteWriter& w) const { writeHeader(w); }
    friend bool operator==(const TContext_mmo&, const TContext_mmo&) = default;
};
static_assert(TContext_mmo::SIZE == TBlockHeader::HEADER_SIZE);

// The four gain coefficients are 16-bit values stored high byte first.
struct TParam_mmo : TRecordIo<TParam_mmo> {
    static constexpr size_t SIZE = 13;
    static constexpr size_t KS_AT = 11;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {KS_AT};
    uint8_t TIP_PLAN = 0; // frequency plan
    uint8_t TIP_CH1 = 0;  // protocol of channel 1
    uint8_t TIP_CH2 = 0;
    uint8_t HI_KOEF_PRM = 0;
    uint8_t LOW_KOEF_PRM = 0;
    uint8_t HI_KOEF_PRD = 0;
    uint8_t LOW_KOEF_PRD = 0;
    uint8_t HI_KOEF_PRD_DATA_1 = 0;
    uint8_t LOW_KOEF_PRD_DATA_1 = 0;
    uint8_t HI_KOEF_PRD_DATA_2 = 0;
    uint8_t LOW_KOEF_PRD_DATA_2 = 0;
    uint16_t KS = 0; // low byte first, as everywhere

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TParam_mmo&, const TParam_mmo&) = default;
};
static_assert(TParam_mmo::SIZE == 11 + 2);

// ---------------------------------------------------------------------------
// "БОИ": optical interface block

struct TContext_boi : TRecordIo<TContext_boi> {
    static constexpr size_t SIZE = 48;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {SIZE};
    uint8_t TIP = 0;
    uint8_t VERSION = 0;
    uint8_t MODE_PRM = 0;      // receiver mode lamp
    uint8_t MODE_PRD = 0;      // transmitter mode lamp
    uint8_t CONDITION_PRM = 0; // bits 0–1 overall, 2–4 port 1, 5–7 port 2
    uint8_t CONDITION_PRD = 0;
    uint16_t ALARM = 0;
    uint16_t WARN = 0;
    uint32_t PA1_PRM = 0; // commands received on port 1, bit k = command k+1
    uint32_t PA1_PRD = 0; // sent on port 1
    uint32_t PA2_PRM = 0;
    uint32_t PA2_PRD = 0;
    uint16_t BER1 = 0; // error counts
    uint16_t BER2 = 0;
    uint8_t KADR1 = 0; // frames per millisecond
    uint8_t KADR2 = 0;
    uint32_t PA1_PRM_FIX = 0; // latched commands
    uint32_t PA1_PRD_FIX = 0;
    uint32_t PA2_PRM_FIX = 0;
    uint32_t PA2_PRD_FIX = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TContext_boi&, const TContext_boi&) = default;
};
static_assert(TContext_boi::SIZE == 6 + 4 + 16 + 4 + 2 + 16);

// One port's settings. Only the first PAGE_SIZE bytes are exchanged with the
// block; their last two bytes (offsets 126 and 127, the high half of filter
// row 28) carry the page's checksum. Rows 29…63 live only in the program.
struct TParam_boi : TRecordIo<TParam_boi> {
    static constexpr size_t SIZE = 270;
    static constexpr size_t PAGE_SIZE = 128;
    static constexpr size_t ROWS = 64;
    static constexpr size_t PAGE_ROWS = 29; // rows 0…28 lie (partly) in the page
    // A part is gathered from its answers until it holds a whole page.
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {PAGE_SIZE};
    uint8_t N_OK = 0;      // subscriber address of this port's transmitter − 1
    uint8_t LENGTH_PA = 0; // retransmitted slots × 4
    uint8_t MODE = 0;      // protocol on the dedicated optical line
    std::array<uint8_t, 9> RESERV{};
    std::array<uint32_t, ROWS> MASK_FILTER{}; // row r = transmitter r+1, bit k = command k+1
    uint16_t KS = 0;                          // checksum of the exchanged page

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    // The exchanged page: bytes 0…127 as they are, the rest of the record kept.
    void loadPage(const uint8_t* page);
    void storePage(uint8_t* page) const;
    friend bool operator==(const TParam_boi&, const TParam_boi&) = default;
};
static_assert(TParam_boi::SIZE == 3 + 9 + 64 * 4 + 2);
static_assert(12 + TParam_boi::PAGE_ROWS * 4 == TParam_boi::PAGE_SIZE);

// Additional settings: only MODE is exchanged (one byte, no checksum).
struct TAdditionalParam_boi : TRecordIo<TAdditionalParam_boi> {
    static constexpr size_t SIZE = 12;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {1};
    uint8_t MODE = 0; // bit k = item k of the check list
    std::array<uint8_t, 9> RESERV{};
    uint16_t KS = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TAdditionalParam_boi&, const TAdditionalParam_boi&) = default;
};
static_assert(TAdditionalParam_boi::SIZE == 1 + 9 + 2);

// ---------------------------------------------------------------------------
// Answers

// Whether an answer of n bytes fills the record.
template <class R>
constexpr bool rackAnswerAccepted(size_t n)
{
    for (size_t s : R::ACCEPTED_SIZES)
        if (s == n)
            return true;
    return false;
}

// Fills a context or settings record from an answer of n bytes. False, and
// the record unchanged, for a size the record does not accept. A settings
// answer (checksum word left out) gets the checksum word of the bytes it
// brought, the word the block itself holds. Not for the "ЦК SDH" context
// (TContext_sdh::loadWire) nor the "БОИ" parts (gathered page by page).
template <class R>
bool loadRackAnswer(R& rec, const uint8_t* b, size_t n)
{
    static_assert(
        !std::is_same_v<R, TContext_sdh> && !std::is_same_v<R, TParam_boi> && !std::is_same_v<R, TAdditionalParam_boi>,
        "the SDH context is unpacked from its wire layout, the БОИ parts are gathered");
    if (!rackAnswerAccepted<R>(n) || n > R::SIZE)
        return false;
    std::array<uint8_t, R::SIZE> buf{};
    for (size_t i = 0; i < n; ++i)
        buf[i] = b[i];
    if constexpr (requires { R::KS_AT; }) {
        if (n == R::KS_AT)
            SET_KSUM(R::SIZE, buf.data());
    }
    rec.load(buf.data());
    return true;
}

#pragma once
// The terminal's packed records shared by the exchange, the archive and the
// windows. Each record is a plain struct read and written field by field in
// little-endian order (model/bytes.h); SIZE is its exact size on the wire and
// in files. Parameter blocks end with KS, the 16-bit sum of the bytes before it.
#include "model/bytes.h"
#include "model/clock.h"
#include "model/codes.h"
#include "model/info.h"
#include <QObject>
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <array>

static_assert(TClock::SIZE == SIZE_CLOCK);

// Contents of one slot: the kind of block fitted (0 = empty) and its firmware.
struct TFormular {
    static constexpr size_t SIZE = 2;
    uint8_t TIP = 0;
    uint8_t VERSION = 0;

    void read(TByteReader& r)
    {
        TIP = r.u8();
        VERSION = r.u8();
    }
    void write(TByteWriter& w) const
    {
        w.u8(TIP);
        w.u8(VERSION);
    }
    void load(const uint8_t* b)
    {
        TByteReader r(b, SIZE);
        read(r);
    }
    void store(uint8_t* b) const
    {
        TByteWriter w(b, SIZE);
        write(w);
    }
    friend bool operator==(const TFormular&, const TFormular&) = default;
};

// One formular per slot 0…7.
struct TFormulars {
    static constexpr size_t SIZE = N_SLOTS * TFormular::SIZE; // 16
    std::array<TFormular, N_SLOTS> F{};

    TFormular& operator[](size_t i) { return F[i]; }
    const TFormular& operator[](size_t i) const { return F[i]; }
    void read(TByteReader& r)
    {
        for (auto& f : F)
            f.read(r);
    }
    void write(TByteWriter& w) const
    {
        for (const auto& f : F)
            f.write(w);
    }
    void load(const uint8_t* b)
    {
        TByteReader r(b, SIZE);
        read(r);
    }
    void store(uint8_t* b) const
    {
        TByteWriter w(b, SIZE);
        write(w);
    }
    friend bool operator==(const TFormulars&, const TFormulars&) = default;
};
static_assert(TFormulars::SIZE == 16);

// Channel assignment of one service (CHANNEL_* codes; CH_TRANS is a
// retransmission code).
struct TConfigChannel {
    static constexpr size_t SIZE = 5;
    uint8_t CH_MAIN = 0;
    uint8_t CH_RESERV = 0;
    uint8_t CH_ALARM = 0;
    uint8_t CH_TRANS = 0;
    uint8_t CH_ADD = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    void load(const uint8_t* b)
    {
        TByteReader r(b, SIZE);
        read(r);
    }
    void store(uint8_t* b) const
    {
        TByteWriter w(b, SIZE);
        write(w);
    }
    friend bool operator==(const TConfigChannel&, const TConfigChannel&) = default;
};
static_assert(TConfigChannel::SIZE == 5 * 1);

// Allowed and blocked commands: bit 0 is command 1, bit 31 command 32.
struct TParam32 {
    static constexpr size_t SIZE = 8;
    int32_t ALLOWPA = 0;
    int32_t BLOCKPA = 0;

    void read(TByteReader& r)
    {
        ALLOWPA = r.i32();
        BLOCKPA = r.i32();
    }
    void write(TByteWriter& w) const
    {
        w.i32(ALLOWPA);
        w.i32(BLOCKPA);
    }
    void load(const uint8_t* b)
    {
        TByteReader r(b, SIZE);
        read(r);
    }
    void store(uint8_t* b) const
    {
        TByteWriter w(b, SIZE);
        write(w);
    }
    friend bool operator==(const TParam32&, const TParam32&) = default;
};
static_assert(TParam32::SIZE == 2 * 4);

// Modes of a service (TCondition in TContext.MODE).
enum : uint8_t { MODE_STOP = 0, MODE_VVEDEN = 1, MODE_VIVEDEN = 2, MODE_GOTOV = 3, MODE_TEST = 4 };
// Conditions of a service (TCondition in TContext.CONDITION).
enum : uint8_t {
    CONDITION_IDLE = 0,
    CONDITION_PA = 1,
    CONDITION_KS = 2,
    CONDITION_INIT = 3,
    CONDITION_GOTOV = 4,
};
// Mode names indexed by the mode code.
inline constexpr std::array<const char*, 5> ARRMODE = {"СТОП", "ВВЕДЁН", "ВЫВЕДЕН", "ГОТОВ", "ТЕСТ"};
// The mode's name; an unknown code is shown as its number.
QString MODE_NAME(uint8_t mode);

// One byte per service.
struct TCondition {
    static constexpr size_t SIZE = 5;
    uint8_t PA_PRD = 0;
    uint8_t PA_PRM = 0;
    uint8_t RZ = 0;
    uint8_t KD = 0;
    uint8_t SUPER = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    void load(const uint8_t* b)
    {
        TByteReader r(b, SIZE);
        read(r);
    }
    void store(uint8_t* b) const
    {
        TByteWriter w(b, SIZE);
        write(w);
    }
    friend bool operator==(const TCondition&, const TCondition&) = default;
};
static_assert(TCondition::SIZE == 5 * 1);

// One bit mask per service, in the order of TCondition.
struct TWarning {
    static constexpr size_t SIZE = 10;
    uint16_t PA_PRD = 0;
    uint16_t PA_PRM = 0;
    uint16_t RZ = 0;
    uint16_t KD = 0;
    uint16_t SUPER = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    void load(const uint8_t* b)
    {
        TByteReader r(b, SIZE);
        read(r);
    }
    void store(uint8_t* b) const
    {
        TByteWriter w(b, SIZE);
        write(w);
    }
    friend bool operator==(const TWarning&, const TWarning&) = default;
};
static_assert(TWarning::SIZE == 5 * 2);

// The control unit's live state.
struct TContext {
    static constexpr size_t SIZE = 40;
    uint8_t TIP = 0;
    uint8_t VERSION = 0; // firmware version × 10
    TClock CLOCK;
    TCondition MODE;
    TCondition CONDITION;
    TWarning ALARM;
    TWarning WARNING;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    void load(const uint8_t* b)
    {
        TByteReader r(b, SIZE);
        read(r);
    }
    void store(uint8_t* b) const
    {
        TByteWriter w(b, SIZE);
        write(w);
    }
    friend bool operator==(const TContext&, const TContext&) = default;
};
static_assert(TContext::SIZE == 2 + TClock::SIZE + 2 * TCondition::SIZE + 2 * TWarning::SIZE);

// Front-panel unit identification: software version × 10, operating hours
// (32-bit, low byte first), and the revisions of the front panel and control
// unit firmware (revision × 10, day, month, year of the century).
struct TRevPui {
    static constexpr size_t SIZE = 13;
    uint8_t VER = 0;
    std::array<uint8_t, 4> NARAB{};
    std::array<uint8_t, 4> REV{};
    std::array<uint8_t, 4> REV_BU{};

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    void load(const uint8_t* b)
    {
        TByteReader r(b, SIZE);
        read(r);
    }
    void store(uint8_t* b) const
    {
        TByteWriter w(b, SIZE);
        write(w);
    }
    friend bool operator==(const TRevPui&, const TRevPui&) = default;
};
static_assert(TRevPui::SIZE == 1 + 3 * 4);

// Control-unit configuration block ("rdParam"/"wrParam").
struct TParam {
    static constexpr size_t SIZE = 41;
    uint8_t TRESTART = 0; // restart time, seconds
    uint8_t PORT_EX = 0;  // 1: auxiliary module control switched off
    TConfigChannel PA_PRM;
    TConfigChannel PA_PRD;
    TConfigChannel RZ;
    TConfigChannel KD;
    TFormulars SETFORMULAR;    // what the configuration says is fitted
    uint8_t SYNHROTIMECFG = 0; // bit 7 master; bits 0…6: ≥ 64 off, else command v + 1
    uint16_t KS = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    void load(const uint8_t* b)
    {
        TByteReader r(b, SIZE);
        read(r);
    }
    void store(uint8_t* b) const
    {
        TByteWriter w(b, SIZE);
        write(w);
    }
    friend bool operator==(const TParam&, const TParam&) = default;
};
static_assert(TParam::SIZE == 2 + 4 * TConfigChannel::SIZE + TFormulars::SIZE + 1 + 2);
static_assert(TParam::SIZE == MAX_PARAM_SUPER2);

// Front panel settings block ("rdParamPui"/"wrParamPui").
struct TParamPui {
    static constexpr size_t SIZE = 17;
    uint8_t NUM_FOR_LN = 0;
    uint8_t PROFSINHRLN = 0;
    uint8_t CNTADRASDU = 0;
    uint8_t PROFLN_TDK1 = 0;
    uint8_t PROFLN_TDK2 = 0;
    uint8_t CNTCAUSE = 0;
    uint8_t CNTADDROBJ = 0;
    uint8_t LN_CHET = 0;
    uint8_t ENABLE_GPS = 0;
    uint8_t KMD_OVER32 = 0;
    uint8_t KORR1STRPA = 0;
    uint8_t KORR2STRPA = 0;
    uint8_t KORR3STRPA = 0;
    uint8_t KORR4STRPA = 0;
    uint8_t TIPTIMETDK1 = 0;
    uint16_t KS = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    void load(const uint8_t* b)
    {
        TByteReader r(b, SIZE);
        read(r);
    }
    void store(uint8_t* b) const
    {
        TByteWriter w(b, SIZE);
        write(w);
    }
    friend bool operator==(const TParamPui&, const TParamPui&) = default;
};
static_assert(TParamPui::SIZE == 15 + 2);

// Settings block of the auxiliary module ("rdParam_bmk"/"wrParam_bmk").
struct TParam_bmk {
    static constexpr size_t SIZE = 22;
    uint8_t TRESTART = 0;
    std::array<uint8_t, 3> PUSTO{}; // receiver meter coefficient × 10000, 24-bit
    TFormulars SETFORMULAR;         // slots 0…4 in use
    uint16_t KS = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    void load(const uint8_t* b)
    {
        TByteReader r(b, SIZE);
        read(r);
    }
    void store(uint8_t* b) const
    {
        TByteWriter w(b, SIZE);
        write(w);
    }
    friend bool operator==(const TParam_bmk&, const TParam_bmk&) = default;
};
static_assert(TParam_bmk::SIZE == 1 + 3 + TFormulars::SIZE + 2);
static_assert(TParam_bmk::SIZE == MAX_PARAM_BMK);

// Any record as the bytes it stores (its file and wire image).
template <class R>
QByteArray storedBytes(const R& r)
{
    QByteArray b(qsizetype(R::SIZE), '\0');
    r.store(reinterpret_cast<uint8_t*>(b.data()));
    return b;
}

// One entry of the device tree's service list. Not a wire record: it joins a
// block code to its caption and the editor window that shows it.
struct TSerParam {
    int32_t ID = 0; // module or interface code
    QString CAPTION;
    bool ENABLED = false;
    QPointer<QObject> HANDLE; // the editor window, when one exists
};

// Checksum word: sums bytes 0 … count−3 of buf (wrapping at 16 bits) and
// stores the sum at buf[count−2] (low) and buf[count−1] (high). Returns the
// sum so the caller can copy it into the record's KS field. A count below 2
// leaves the buffer untouched and returns 0.
uint16_t SET_KSUM(size_t count, uint8_t* buf);
// The sum SET_KSUM would store, without writing it.
uint16_t KSUM(size_t count, const uint8_t* buf);
inline uint16_t ARRTOWORD(const uint8_t* buf)
{
    return uint16_t(buf[0] | (buf[1] << 8));
}
inline float ARRTOSINGLE(const uint8_t* buf)
{
    TByteReader r(buf, 4);
    return r.f32();
}
inline void SINGLETOARR(float u, uint8_t* buf)
{
    TByteWriter w(buf, 4);
    w.f32(u);
}

// Whether the service modules of slots 0…3 form a valid set: either the older
// set (51 in slot 1 and 52 in slot 2, optionally 50 in slot 0) or the newer
// service module 53 in slot 3 with none of the older ones.
bool NOTEMPTYFORMULARS(const TFormulars& f);

#pragma once
// The "БОИ" editor without its widgets: the optical interface block with two
// ports. Its settings come in three parts (port 1, port 2, the additional
// byte), each read into a buffer of its own and taken only when whole
// (TBoiPartRead); its retransmission state is read from the block's signal
// processor and routed by the request that was served (TBoiDspRead). The
// lamp panels (TPa_Ind, TBOI_Indik) are kept here as their rules: which
// colour a lamp shows and what a click does.
#include "exchange/catalogue.h"
#include "model/combo.h"
#include "model/records_rack.h"
#include "modules/rack_block.h"
#include <QByteArray>
#include <array>
#include <optional>
#include <vector>

inline const QString BOI_CAPTION = QStringLiteral("БОИ");

// --- Context ---

// Fault lamps of ALARM.
enum : int {
    ERR_BU = 1,
    NET_OK2 = 2,
    NET_OK1 = 3,
    ERR_OK2 = 4, // drives no lamp
    ERR_OK1 = 5, // drives no lamp
    ALARM_OK2 = 6,
    ALARM_OK1 = 7,
    ERR_HOST = 8,
    ERR_DSP = 9,
    ALARM_NUM_SLOT = 10,
    ERR_EEPROM = 11,
};
inline constexpr TLampDef BOI_ALARM_LAMPS[] = {{"цсЦК", ERR_BU}, {"Сеть ОК2", NET_OK2}, {"Сеть ОК1", NET_OK1},
    {"ОК2", ALARM_OK2}, {"ОК1", ALARM_OK1}, {"ХОСТ-контр.", ERR_HOST}, {"ЦПОС", ERR_DSP},
    {"Ошибка номера слота", ALARM_NUM_SLOT}, {"Таблица EEPROM", ERR_EEPROM}};
inline constexpr int N_BOI_ALARM_LAMPS = int(std::size(BOI_ALARM_LAMPS));

inline constexpr uint8_t MASK_ALL_COND = 3;
inline constexpr uint8_t MASK_OK1_COND = 28;
inline constexpr uint8_t MASK_OK2_COND = 224;

// A mode lamp: 0 grey, 1 green, 2 red, 3 blue, 4 yellow; other codes grey.
TLed_sost boiModeLamp(uint8_t mode);
// The state label of the receiver (prd = false) or transmitter: "OK: …  \  OС: …"
// while the overall state is "ГОТОВ", the overall text otherwise.
QString boiStateText(uint8_t condition, bool prd);

// TPa_Ind: lamp k blue while bit k of PA is set, red while only PA_FIX's is.
constexpr TLed_sost paLamp(uint32_t pa, uint32_t paFix, int k)
{
    return liveLatchedLamp(pa, paFix, k);
}

struct TBoiContextView {
    QString block, version; // "Блок ВЫХ", "Версия 1.5"
    TLed_sost modePrm = GRAY_LED, modePrd = GRAY_LED;
    QString statePrm, statePrd;
    QString kadr1, kadr2, ber1, ber2; // "Кадр/мс = 8", "BER = 0"
    std::array<TLed_sost, N_BOI_ALARM_LAMPS> alarms{};
    // The four command panels: received and sent on port 1, received and sent on port 2.
    std::array<std::array<TLed_sost, 32>, 4> commands{};
};
TBoiContextView contextView(const TContext_boi& c);
// Status panel 0 after a context or settings answer: "Прочитаны данные <id> блока БОИ".
// Inline: the exchange controller's library, below this one, says it too.
inline QString boiReadText(const QString& id)
{
    return QStringLiteral("Прочитаны данные ") + id + QStringLiteral(" блока БОИ");
}

// --- Tabs, actions and reads ---

enum TBoiTab : int { TAB_STATE_OK1, TAB_STATE_OK2, TAB_PARAM_OK1, TAB_PARAM_OK2, TAB_PARAM_DOP };
// What a tab reads when it is shown: the signal processor for the state
// tabs, its own settings part (0, 1, 2) for the others.
struct TBoiTabRead {
    bool dsp = false;
    int part = -1;
    friend bool operator==(const TBoiTabRead&, const TBoiTabRead&) = default;
};
// Nothing while a read-all runs: its stages read the parts themselves.
std::optional<TBoiTabRead> boiTabRead(int tab, bool readAllRunning);

struct TBoiActions {
    bool rdContext = false, rdDsp = false, wrContext = false;
    std::array<bool, 3> rdPart{}; // while its tab is shown
    std::array<bool, 3> wrPart{}; // while its tab is shown and the supervisor mode is "ВЫВЕДЕН"
    friend bool operator==(const TBoiActions&, const TBoiActions&) = default;
};
TBoiActions boiActions(bool linked, int tab, uint8_t unitSuper);

// --- Settings parts ---

// One settings part being read. The first request asks the part's start and
// length; a short answer is continued at the served start + 128 for the
// bytes still missing; the part is taken only when all its bytes have come.
// Answers for another slot, another identifier or another start than the
// one asked are not this read's and change nothing. An empty answer or one
// longer than asked ends the read: the record keeps what it held and the
// window says so.
//
// Defined here in full: the exchange controller gathers the parts of its
// read-all with it, and its library lies below this one.
class TBoiPartRead {
public:
    struct TStep {
        enum TKind { ignored, next, complete, failed } kind = ignored;
        TPage page{};     // next: the read to queue under the same identifier
        QByteArray bytes; // complete: the part's page (128 bytes, or 1)
        QString text;     // failed: what status panel 0 says
    };

    // Starts reading part 0…2 of the block in `slot`; the first request.
    // Any read in progress is dropped.
    TPage start(int slot, int part)
    {
        cancel();
        if (part < 0 || part > 2)
            return {};
        slot_ = slot;
        part_ = part;
        asked_ = TPage{BOI_PARTS[part].RD_START, BOI_PARTS[part].LENGTH};
        return asked_;
    }
    bool active() const { return part_ >= 0; }
    int slot() const { return slot_; }
    int part() const { return part_; }
    TStep answer(int slot, const QString& id, uint16_t servedStart, const uint8_t* data, int n)
    {
        if (!active() || slot != slot_ || id != QLatin1String(BOI_PARTS[part_].RD_ID) || servedStart != asked_.START)
            return {};
        if (n <= 0 || n > asked_.COUNT || !data)
            return fail(id);
        buf_.append(reinterpret_cast<const char*>(data), n);
        const int length = BOI_PARTS[part_].LENGTH;
        if (buf_.size() < length) {
            const std::optional<TPage> more = BOI_CONTINUATION(part_, servedStart, int(buf_.size()));
            if (!more)
                return fail(id);
            asked_ = *more;
            TStep s;
            s.kind = TStep::next;
            s.page = *more;
            return s;
        }
        TStep s;
        s.kind = TStep::complete;
        s.bytes = buf_;
        cancel();
        return s;
    }
    void cancel()
    {
        slot_ = -1;
        part_ = -1;
        asked_ = {};
        buf_.clear();
    }

private:
    TStep fail(const QString& id)
    {
        TStep s;
        s.kind = TStep::failed;
        s.text = QStringLiteral("Неполный ответ ") + id +
            QStringLiteral(" блока БОИ: прочитано %1 из %2 байт, параметры не изменены")
                .arg(buf_.size())
                .arg(BOI_PARTS[part_].LENGTH);
        cancel();
        return s;
    }

    int slot_ = -1;
    int part_ = -1;
    TPage asked_{};
    QByteArray buf_;
};

// Takes a whole part into the records: a port's page over its record (the
// rest of the record kept), the additional byte into MODE.
inline void applyBoiPart(
    int part, const QByteArray& bytes, TParam_boi& port1, TParam_boi& port2, TAdditionalParam_boi& dop)
{
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.constData());
    if ((part == 0 || part == 1) && size_t(bytes.size()) == TParam_boi::PAGE_SIZE)
        (part == 0 ? port1 : port2).loadPage(b);
    else if (part == 2 && bytes.size() == 1)
        dop.MODE = b[0];
}

// The write image of a port part: the record's first 128 bytes with the
// page checksum — the sum of bytes 0…125 — at 126 and 127 (low byte first),
// also copied into the record's KS.
QByteArray boiPortPage(TParam_boi& p);
// The write image of the additional part: MODE alone.
QByteArray boiAdditionalByte(const TAdditionalParam_boi& p);

// Filter row 28's bits 16…31 lie under the page checksum: they cannot be
// set and are not listed.
constexpr bool boiMaskBitUsable(int row, int bit)
{
    return row >= 0 && row < int(TParam_boi::ROWS) && bit >= 0 && bit < 32 &&
        !(row == int(TParam_boi::PAGE_ROWS) - 1 && bit >= 16);
}
// The usable bits of a filter row.
uint32_t boiUsableMask(int row, uint32_t mask);
// The listing's text of a filter row: " [ 1...4, 6 ]" (runs of three or
// more as first...last).
QString boiMaskText(uint32_t mask);

inline const QString BOI_ADDRESS_CAPTION =
    QStringLiteral("Абонентский адрес ПРД в оптической сети               (1..29) :");
inline const QString BOI_COUNT_CAPTION = QStringLiteral("Кол-во ретранслируемых слотов в оптической сети (1..7) :");
inline constexpr int BOI_ADDRESS_MAX = 29;
// LENGTH_PA holds the count × 4 in one byte.
inline constexpr int BOI_COUNT_MAX = 63;
const TComboDef& boiProtocolDef(); // "Порт выключен", АК "ЛарГон", АКА "Ивол"

struct TBoiPortState {
    TNumEdit address; // N_OK + 1
    TNumEdit count;   // LENGTH_PA / 4; its shown raw value is LENGTH_PA itself
    TComboState protocol;
    std::array<uint32_t, TParam_boi::ROWS> mask{}; // the filter-mask panel's array
    friend bool operator==(const TBoiPortState&, const TBoiPortState&) = default;
};
TBoiPortState unpack(const TParam_boi& p);
// Address 1…29 and count 1…63 or refused; RESERV written as 0.
TPackResult pack(const TBoiPortState& s, TParam_boi& p);
// port 0 or 1.
TListRows listing(const TParam_boi& p, int port);

struct TBoiAdditionalState {
    bool retranslate = false; // item 0 "Ретрансляция данных ОК1 по каналу ОК2"
    friend bool operator==(const TBoiAdditionalState&, const TBoiAdditionalState&) = default;
};
TBoiAdditionalState unpack(const TAdditionalParam_boi& p);
// Bits 1…7 of MODE keep what was read.
TPackResult pack(const TBoiAdditionalState& s, TAdditionalParam_boi& p);
TListRows listing(const TAdditionalParam_boi& p);

// --- Lamp panels ---

// TBOI_Indik: four visible rows of 32 lamps over the 64 mask rows, a
// retransmission display (type 0, red lamps, no clicks) or a filter-mask
// editor (type 1, green lamps, a click toggles the bit).
struct TBoiIndik {
    static constexpr int VISIBLE_ROWS = 4;
    static constexpr int MAX_VIEW_START = 25; // 29 rows less the 4 shown
    int type = 0;
    int viewStart = 0;
    std::array<uint32_t, TParam_boi::ROWS> rows{};

    // n when below 26, else 0.
    void writeViewStart(int n);
    // "ПРД № 4 : " for visible row 0 with viewStart 3.
    QString rowCaption(int visibleRow) const;
    TLed_sost lamp(int visibleRow, int bit) const;
    // A click in a filter-mask panel; false when it changes nothing.
    bool click(int visibleRow, int bit);
    // "Установка масок": every usable bit of the top visible row.
    void setTopRow();
    // "Сброс масок": all 64 rows clear.
    void clearAll();
};

// --- Retransmission state from the signal processor ---

// Reads of "rdDsp_boi": start 0xC700 + 8 × the view start of the port's
// retransmission panel, 32 bytes. Each request is remembered with the port
// it was made for; its answer goes to that port at the rows its start
// names, whatever tab or scroll position shows when it arrives.
class TBoiDspRead {
public:
    static constexpr int ANSWER_BYTES = 32;
    struct TResult {
        enum TKind { ignored, refused, stored } kind = ignored;
        int port = -1;
        int firstRow = 0;
        QString text; // refused: what status panel 0 says
    };

    // The start to ask for `port` (0 or 1) with its panel at viewStart; the
    // request is remembered. Nothing when this port's read is still pending.
    std::optional<uint16_t> request(int port, int viewStart);
    bool pending(int port) const;
    // An answer to the served start: decoded into retr[port] rows
    // firstRow…firstRow+3. An answer under 32 bytes (or over) is refused.
    TResult answer(
        uint16_t servedStart, const uint8_t* data, int n, std::array<std::array<uint32_t, TParam_boi::ROWS>, 2>& retr);
    // The link gave up on the request: forget it.
    void dropped(uint16_t servedStart);
    void clear() { pending_.clear(); }

private:
    struct TPending {
        uint16_t start;
        int port;
    };
    std::vector<TPending> pending_;
};
// The four rows of a 32-byte answer: row r, byte b is the high byte of word
// 4r + b (answer byte 8r + 2b + 1).
std::array<uint32_t, 4> decodeBoiRetr(const uint8_t* data);
uint16_t boiDspStart(int viewStart);

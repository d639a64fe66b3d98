/*
 * Converts between the BOI block's records and what its window shows: context values to texts and
 * lamps, settings to editable fields and back, settings to listing rows, and retransmission data
 * to lamp rows. Most functions are pure conversions, with unpack and pack as opposite directions
 * over the same record. The lamp panel keeps 32-bit rows and shows a window of them beginning at
 * viewStart. Reads of the retransmission state go through a small queue: request notes the start
 * address and port, and answer or dropped takes the entry out again.
 */
#include "modules/boi_block.h"
#include "model/codes.h"

// --- Context ---

TLed_sost boiModeLamp(uint8_t mode)
{
    // The mode is the index into this table; a value beyond its end falls back to grey.
    static constexpr TLed_sost colours[] = {GRAY_LED, GREEN_LED, RED_LED, BLUE_LED, YELLOW_LED};
    return mode < std::size(colours) ? colours[mode] : GRAY_LED;
}

// Splits the condition byte into a common field and one field per port, shifted down by 2 and 5
// bits. A non-zero common field takes precedence: 3 gives a text, other values give an empty
// string, and the port fields are not shown. With the common field zero, both ports are described.
// prd selects the wording for the transmitting side.
QString boiStateText(uint8_t condition, bool prd)
{
    const int all = condition & MASK_ALL_COND;
    const int ok1 = (condition & MASK_OK1_COND) >> 2;
    const int ok2 = (condition & MASK_OK2_COND) >> 5;
    if (all != 0) {
        if (all == 3)
            return prd ? QStringLiteral("Инициализация") : QStringLiteral("Старт");
        return {};
    }
    const auto portText = [prd](int state, int port) -> QString {
        switch (state) {
        case 0:
            return QStringLiteral("СТОП");
        case 1:
            return prd ? QStringLiteral("Прд ПА") : QStringLiteral("Прм ПА");
        case 2:
            return prd ? QStringLiteral("Прд КС") : QStringLiteral("Прм КС");
        case 3:
            if (!prd)
                return QStringLiteral("Старт");
            // The second port's text has always been spelled so.
            return port == 1 ? QStringLiteral("Установка") : QStringLiteral("Устаовка");
        case 4:
            return QStringLiteral("ГОТОВ");
        default:
            return {};
        }
    };
    // The second prefix is a Latin O followed by a Cyrillic С.
    return QStringLiteral("OK: ") + portText(ok1, 1) + QStringLiteral("  \\  ") + QStringLiteral("OС: ") +
        portText(ok2, 2);
}

TBoiContextView contextView(const TContext_boi& c)
{
    TBoiContextView v;
    v.block = QStringLiteral("Блок ") + GET_NAME_FROM_TIP(c.TIP, false);
    v.version = QStringLiteral("Версия ") + versionNumber(c.VERSION);
    v.modePrm = boiModeLamp(c.MODE_PRM);
    v.modePrd = boiModeLamp(c.MODE_PRD);
    v.statePrm = boiStateText(c.CONDITION_PRM, false);
    v.statePrd = boiStateText(c.CONDITION_PRD, true);
    v.kadr1 = QStringLiteral("Кадр/мс = ") + QString::number(c.KADR1);
    v.kadr2 = QStringLiteral("Кадр/мс = ") + QString::number(c.KADR2);
    v.ber1 = QStringLiteral("BER = ") + QString::number(c.BER1);
    v.ber2 = QStringLiteral("BER = ") + QString::number(c.BER2);
    // v.alarms must have room for as many lamps as faultLamps returns, since std::copy does not
    // check the destination.
    const auto alarms = faultLamps(c.ALARM, BOI_ALARM_LAMPS);
    std::copy(alarms.begin(), alarms.end(), v.alarms.begin());
    // Both arrays keep the same order, port 1 receive, port 1 transmit, port 2 receive, port 2
    // transmit, and that order is also the first index of v.commands.
    const uint32_t live[4] = {c.PA1_PRM, c.PA1_PRD, c.PA2_PRM, c.PA2_PRD};
    const uint32_t fix[4] = {c.PA1_PRM_FIX, c.PA1_PRD_FIX, c.PA2_PRM_FIX, c.PA2_PRD_FIX};
    for (size_t p = 0; p < 4; ++p)
        for (int k = 0; k < 32; ++k)
            v.commands[p][size_t(k)] = paLamp(live[p], fix[p], k);
    return v;
}

// --- Tabs and actions ---

std::optional<TBoiTabRead> boiTabRead(int tab, bool readAllRunning)
{
    if (readAllRunning)
        return std::nullopt;
    switch (tab) {
    case TAB_STATE_OK1:
    case TAB_STATE_OK2:
        return TBoiTabRead{true, -1};
    case TAB_PARAM_OK1:
    case TAB_PARAM_OK2:
    case TAB_PARAM_DOP:
        // The part number is the distance from TAB_PARAM_OK1, so the three settings tabs must keep
        // consecutive values in the order port 1, port 2, additional. boiActions relies on the
        // same order.
        return TBoiTabRead{false, tab - TAB_PARAM_OK1};
    default:
        return std::nullopt;
    }
}

// Context and DSP actions need only the link. A part can be read only while its own tab is shown,
// and writing it also needs unitSuper to equal MODE_VIVEDEN.
TBoiActions boiActions(bool linked, int tab, uint8_t unitSuper)
{
    TBoiActions a;
    a.rdContext = linked;
    a.rdDsp = linked;
    a.wrContext = linked;
    for (int part = 0; part < 3; ++part) {
        const bool shown = tab == TAB_PARAM_OK1 + part;
        a.rdPart[size_t(part)] = linked && shown;
        a.wrPart[size_t(part)] = linked && shown && unitSuper == MODE_VIVEDEN;
    }
    return a;
}

// --- Settings parts ---

QByteArray boiPortPage(TParam_boi& p)
{
    // Builds the bytes to send and also updates p. The page is stored first because the checksum
    // is computed over its bytes.
    QByteArray page(qsizetype(TParam_boi::PAGE_SIZE), '\0');
    auto* b = reinterpret_cast<uint8_t*>(page.data());
    p.storePage(b);
    p.KS = SET_KSUM(TParam_boi::PAGE_SIZE, b);
    p.loadPage(b); // the record holds what is sent: row 28's high half is the checksum
    return page;
}

// The additional settings travel as the single MODE byte, with its other bits as they stand in the
// record.
QByteArray boiAdditionalByte(const TAdditionalParam_boi& p)
{
    return QByteArray(1, char(p.MODE));
}

// Keeps only the bits of mask that boiMaskBitUsable allows for this row; the rest come out as
// zero.
uint32_t boiUsableMask(int row, uint32_t mask)
{
    uint32_t m = 0;
    for (int bit = 0; bit < 32; ++bit)
        if (boiMaskBitUsable(row, bit))
            m |= mask & (1u << bit);
    return m;
}

// Lists the set bits counted from 1, joining runs of three or more. Mask 0x17 has bits 0, 1, 2 and
// 4 set and gives " [ 1...3, 5 ]"; a run of two such as 0x3 is written out as "1, 2". A zero mask
// leaves the brackets empty.
QString boiMaskText(uint32_t mask)
{
    QStringList items;
    int bit = 0;
    while (bit < 32) {
        if (!((mask >> bit) & 1u)) {
            ++bit;
            continue;
        }
        int last = bit;
        // The test against 32 comes first because shifting a 32-bit value by 32 is undefined.
        while (last + 1 < 32 && ((mask >> (last + 1)) & 1u))
            ++last;
        if (last - bit >= 2)
            items << QStringLiteral("%1...%2").arg(bit + 1).arg(last + 1);
        else
            for (int k = bit; k <= last; ++k)
                items << QString::number(k + 1);
        bit = last + 1;
    }
    return QStringLiteral(" [ ") + items.join(QStringLiteral(", ")) + QStringLiteral(" ]");
}

const TComboDef& boiProtocolDef()
{
    static const TComboDef d = comboByPosition(
        {QStringLiteral("Порт выключен"), QStringLiteral("АК \"ЛарГон\""), QStringLiteral("АКА \"Ивол\"")});
    return d;
}

// The address is stored from 0 and shown from 1. The count is shown as LENGTH_PA / 4 while the raw
// byte is kept beside the text, so pack can restore a remainder that the division hides.
TBoiPortState unpack(const TParam_boi& p)
{
    TBoiPortState s;
    s.address = shownEdit(QString::number(p.N_OK + 1), p.N_OK + 1);
    s.count = shownEdit(QString::number(p.LENGTH_PA / 4), p.LENGTH_PA);
    s.protocol = comboFromValue(boiProtocolDef(), p.MODE);
    s.mask = p.MASK_FILTER;
    return s;
}

TPackResult pack(const TBoiPortState& s, TParam_boi& p)
{
    // Works on a copy that is assigned to p at the very end, so a field that fails to parse leaves
    // the record unchanged.
    TParam_boi q = p;
    int64_t address = 0;
    RACK_TAKE(parseEdit(countField(BOI_ADDRESS_CAPTION, 1, BOI_ADDRESS_MAX), s.address), address);
    q.N_OK = uint8_t(address - 1);
    // The count is shown as LENGTH_PA / 4: untouched, the stored byte goes back.
    int64_t length = s.count.shown.raw;
    // Compares texts, not numbers. With LENGTH_PA = 10 the field shows 2: left alone, or typed as
    // 2 again, it stores 10, while typing 3 stores 12.
    if (s.count.text.trimmed() != s.count.shown.text.trimmed()) {
        int64_t count = 0;
        RACK_TAKE(parseField(countField(BOI_COUNT_CAPTION, 1, BOI_COUNT_MAX), s.count.text), count);
        length = 4 * count;
    }
    q.LENGTH_PA = uint8_t(length);
    q.MODE = comboValueOr(boiProtocolDef(), s.protocol, p.MODE);
    q.RESERV = {};
    q.MASK_FILTER = s.mask;
    p = q;
    return std::nullopt;
}

// port counts from 0 and is printed from 1. The section heading is added for port 0 only, so the
// rows of port 0 must come first in a listing of both ports.
TListRows listing(const TParam_boi& p, int port)
{
    const TBoiPortState s = unpack(p);
    const QString n = QString::number(port + 1);
    TListRows rows;
    if (port == 0)
        addListRow(rows, QStringLiteral("#PR"), QStringLiteral("Программные уставки блока БОИ"));
    addListRow(rows, n, QStringLiteral("Порт ОК № ") + n);
    addListRow(rows, {}, QStringLiteral("Тип протокола связи по выделенному ОК") + n + QLatin1Char(':'),
        comboText(boiProtocolDef(), s.protocol));
    addListRow(rows, {}, QStringLiteral("Абонентский адрес ПРД в оптической сети "), s.address.text);
    addListRow(rows, {}, QStringLiteral("Кол-во ретр. слотов в оптической сети"), s.count.text);
    // Only as many transmitters as the stored length covers are listed, capped at ROWS so that a
    // large byte cannot index past MASK_FILTER. A length of 10 lists two.
    const int transmitters = std::min<int>(p.LENGTH_PA / 4, int(TParam_boi::ROWS));
    for (int k = 1; k <= transmitters; ++k)
        addListRow(rows, {}, QStringLiteral("Прием команд от передатчика № ") + QString::number(k),
            boiMaskText(boiUsableMask(k - 1, p.MASK_FILTER[size_t(k - 1)])));
    return rows;
}

TBoiAdditionalState unpack(const TAdditionalParam_boi& p)
{
    return TBoiAdditionalState{(p.MODE & 1u) != 0};
}

TPackResult pack(const TBoiAdditionalState& s, TAdditionalParam_boi& p)
{
    // Changes bit 0 and keeps the other seven: MODE 0x85 with retransmission off becomes 0x84.
    p.MODE = uint8_t((p.MODE & ~1u) | (s.retranslate ? 1u : 0u));
    return std::nullopt;
}

TListRows listing(const TAdditionalParam_boi& p)
{
    TListRows rows;
    addListRow(rows, QStringLiteral("3"), QStringLiteral("Дополнительные параметры"));
    addListRow(rows, {}, QStringLiteral("Трансляция команд ОК1 в ОК2 "),
        unpack(p).retranslate ? QStringLiteral("вкл") : QStringLiteral("выкл"));
    return rows;
}

// --- Lamp panels ---

void TBoiIndik::writeViewStart(int n)
{
    // An out-of-range start goes back to 0 and is not clamped to the nearest end.
    viewStart = (n >= 0 && n <= MAX_VIEW_START) ? n : 0;
}

QString TBoiIndik::rowCaption(int visibleRow) const
{
    return QStringLiteral("ПРД № ") + QString::number(viewStart + visibleRow + 1) + QStringLiteral(" : ");
}

// A lamp is lit only when its bit is both usable for the row and set. Type 0 lights red, other
// types green.
TLed_sost TBoiIndik::lamp(int visibleRow, int bit) const
{
    const int row = viewStart + visibleRow;
    if (!boiMaskBitUsable(row, bit) || !((rows[size_t(row)] >> bit) & 1u))
        return GRAY_LED;
    return type == 0 ? RED_LED : GREEN_LED;
}

// Toggles one bit, on panels of type 1 only. Returns true when the bit was changed, and false for
// clicks outside the visible rows or on an unusable bit.
bool TBoiIndik::click(int visibleRow, int bit)
{
    const int row = viewStart + visibleRow;
    if (type != 1 || visibleRow < 0 || visibleRow >= VISIBLE_ROWS || !boiMaskBitUsable(row, bit))
        return false;
    rows[size_t(row)] ^= 1u << bit;
    return true;
}

// Sets the usable bits of the first visible row, not of row 0; bits already set stay.
void TBoiIndik::setTopRow()
{
    rows[size_t(viewStart)] |= boiUsableMask(viewStart, 0xFFFFFFFFu);
}

// Clears all stored rows, including those scrolled out of view.
void TBoiIndik::clearAll()
{
    rows.fill(0);
}

// --- Retransmission state ---

uint16_t boiDspStart(int viewStart)
{
    // Each row takes 8 bytes, so viewStart 3 starts 24 bytes after DSP_BOI_RETR.
    return uint16_t(DSP_BOI_RETR + 8 * viewStart);
}

// Takes four rows from 32 bytes. In each group of 8 only the odd offsets 1, 3, 5 and 7 carry data,
// lowest byte first: 0x01 at offset 1 and 0x02 at offset 3 give 0x0201. The caller must supply all
// 32 bytes, as the length is not checked here.
std::array<uint32_t, 4> decodeBoiRetr(const uint8_t* data)
{
    std::array<uint32_t, 4> rows{};
    for (int r = 0; r < 4; ++r)
        for (int b = 0; b < 4; ++b)
            rows[size_t(r)] |= uint32_t(data[r * 8 + b * 2 + 1]) << (8 * b);
    return rows;
}

// Allows one outstanding read per port. Gives the address to read from, or nothing when the port
// is busy or an argument is out of range; in that case the queue does not change.
std::optional<uint16_t> TBoiDspRead::request(int port, int viewStart)
{
    if (port < 0 || port > 1 || pending(port) || viewStart < 0 || viewStart > TBoiIndik::MAX_VIEW_START)
        return std::nullopt;
    const uint16_t start = boiDspStart(viewStart);
    pending_.push_back({start, port});
    return start;
}

bool TBoiDspRead::pending(int port) const
{
    for (const TPending& p : pending_)
        if (p.port == port)
            return true;
    return false;
}

// Forgets a read that will get no answer, which lets its port be requested again. Only the oldest
// entry with this address goes, because both ports can wait on the same address.
void TBoiDspRead::dropped(uint16_t servedStart)
{
    for (auto it = pending_.begin(); it != pending_.end(); ++it)
        if (it->start == servedStart) {
            pending_.erase(it);
            return;
        }
}

// Matches an answer to the oldest waiting read with the same start address and stores its four
// rows for that read's port. An unknown address returns a default result and leaves retr alone.
TBoiDspRead::TResult TBoiDspRead::answer(
    uint16_t servedStart, const uint8_t* data, int n, std::array<std::array<uint32_t, TParam_boi::ROWS>, 2>& retr)
{
    TResult res;
    auto it = pending_.begin();
    while (it != pending_.end() && it->start != servedStart)
        ++it;
    if (it == pending_.end())
        return res; // not a read of this window
    res.port = it->port;
    // Inverse of boiDspStart. The row comes from the address served, so the data lands in the
    // right place even if the panel was scrolled in the meantime.
    res.firstRow = (servedStart - DSP_BOI_RETR) / 8;
    // Taken out before the length is checked, so a refused answer also frees the port for a new
    // request.
    pending_.erase(it);
    if (n != ANSWER_BYTES || !data) {
        res.kind = TResult::refused;
        res.text = QStringLiteral("Ответ rdDsp_boi блока БОИ: %1 байт вместо %2, индикация не изменена")
                       .arg(n)
                       .arg(ANSWER_BYTES);
        return res;
    }
    const auto rows = decodeBoiRetr(data);
    for (int r = 0; r < 4; ++r)
        retr[size_t(res.port)][size_t(res.firstRow + r)] = rows[size_t(r)];
    res.kind = TResult::stored;
    return res;
}

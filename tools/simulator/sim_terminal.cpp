#include "sim_terminal.h"
#include "events/event.h"
#include "exchange/catalogue.h"
#include "model/codes.h"
#include "model/records.h"
#include "sim_channel.h"
#include "sim_frames.h"
#include "sim_router.h"
#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace {

constexpr int RAM_SIZE = 65536;
constexpr int DSP_WORDS = 65536;
constexpr int MAX_OFFSET_MS = 0x0FFF; // a journal time offset has 12 bits
constexpr int FULL_CLOCK_EVERY = 4;   // every 4th entry carries its clock anyway

// Host RAM of the units.
constexpr uint16_t RAM_CONTEXT = RAM_ADDR(VIRT_PAGE_CONTEXT, 0);
constexpr uint16_t RAM_FORMULAR = RAM_ADDR(VIRT_PAGE_FORMULAR, 0);
constexpr uint16_t RAM_CLOCK = RAM_ADDR(VIRT_PAGE_CLOCK, 0);
constexpr uint16_t RAM_CONTEXT_PRM = RAM_ADDR(VIRT_PAGE_CONTEXT_PRM, 0);
constexpr uint16_t RAM_CONTEXT_PRD = RAM_ADDR(VIRT_PAGE_CONTEXT_PRD, 0);
constexpr uint16_t RAM_NCHS = RAM_ADDR(VIRT_PAGE_NCHS, 0);
constexpr uint16_t RAM_INDIK = RAM_ADDR(VIRT_PAGE_INDIK, 0);
constexpr uint16_t RAM_DISP = RAM_ADDR(VIRT_PAGE_DISP, 0);
constexpr uint16_t RAM_NARAB = RAM_ADDR(VIRT_PAGE_NARAB, 0);
constexpr uint16_t RAM_REVISION = RAM_ADDR(VIRT_PAGE_REVISION, 0);
constexpr int NCHS_SIZE = 15;
constexpr int MODE_AT = 10; // TContext.MODE within the context

// DSP words: the recorded oscillograms lie between these.
constexpr uint16_t DSP_OSC_MEMORY = 0xD000;
constexpr uint16_t DSP_OSC_END = 0xFF84;
constexpr uint16_t DSP_GIST[] = {DSP_GIST_1, DSP_GIST_2_SECT, DSP_GIST_2};

// The realistic rack the simulator starts with.
constexpr std::array<uint8_t, 8> DEFAULT_RACK = {I_VIH, I_VH, I_VH16, 0, I_BOI, I_SDH, 0, I_SIGN};

QDateTime toDateTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
}

TClock msToClock(qint64 ms)
{
    const QDateTime dt = toDateTime(ms);
    TClock c;
    c.MSEC = uint16_t(dt.time().msec());
    c.SEC = uint8_t(dt.time().second());
    c.MIN = uint8_t(dt.time().minute());
    c.HOUR = uint8_t(dt.time().hour());
    c.DAY = uint8_t(dt.date().day());
    c.MONTH = uint8_t(dt.date().month());
    c.YEAR = uint8_t(std::clamp(dt.date().year() - 2000, 0, 99));
    return c;
}

uint16_t sum16(const QByteArray& b, int n)
{
    uint16_t s = 0;
    for (int i = 0; i < n && i < b.size(); ++i)
        s = uint16_t(s + uint8_t(b[i]));
    return s;
}
uint16_t word(const QByteArray& b, int at)
{
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}
void putWord(QByteArray& b, int at, uint16_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

// Text for the front panel's display, in the panel's code page (Windows-1251):
// Latin as is, the Cyrillic alphabet at 0xC0…0xFF, Ё and ё at 0xA8 and 0xB8.
QByteArray toCp1251(const QString& s, int width)
{
    QByteArray out;
    for (QChar ch : s.left(width)) {
        const char16_t u = ch.unicode();
        if (u < 0x80)
            out.append(char(u));
        else if (u >= 0x0410 && u <= 0x044F)
            out.append(char(0xC0 + (u - 0x0410)));
        else if (u == 0x0401)
            out.append(char(0xA8));
        else if (u == 0x0451)
            out.append(char(0xB8));
        else
            out.append('?');
    }
    return out.leftJustified(width, ' ');
}

// A record as bytes, through its own store().
template <class R>
QByteArray recordBytes(const R& r)
{
    QByteArray b(int(R::SIZE), 0);
    r.store(reinterpret_cast<uint8_t*>(b.data()));
    return b;
}

// Bytes 0…n−1 filled with a recognisable pattern.
QByteArray pattern(int n, uint8_t seed)
{
    QByteArray b(n, 0);
    for (int i = 0; i < n; ++i)
        b[i] = char(uint8_t(seed + 7 * i));
    return b;
}

QString hex(const QByteArray& b)
{
    return QString::fromLatin1(b.toHex());
}
bool fromHex(const QJsonValue& v, int size, QByteArray* out)
{
    if (!v.isString())
        return false;
    const QByteArray text = v.toString().toLatin1();
    if (text.size() % 2 != 0 || (size >= 0 && text.size() != 2 * size))
        return false;
    for (char c : text)
        if (!std::isxdigit(uint8_t(c)))
            return false;
    *out = QByteArray::fromHex(text);
    return true;
}

} // namespace

TSimTerminal::TSimTerminal(TTimeSource now, qint64 terminalStartMs)
    : now_(now ? std::move(now) : [] { return QDateTime::currentMSecsSinceEpoch(); })
{
    startSourceMs_ = now_();
    clockBaseMs_ = terminalStartMs != 0 ? terminalStartMs : startSourceMs_;
    sourceAtBase_ = startSourceMs_;
    analysis_.setLog([this](const QString& t) { log(t); });
    buildTerminal();
}

// ---------------------------------------------------------------------------
// Building the terminal

void TSimTerminal::setBlock(TStation& st, uint8_t id, QByteArray data, int ksAt)
{
    if (ksAt >= 0)
        putWord(data, ksAt, sum16(data, ksAt));
    st.EEPROM[id] = TBlock{std::move(data), ksAt};
}

void TSimTerminal::buildTerminal()
{
    // Front panel: display, operating hours, version, revision, settings, journal.
    TStation& pui = stations_[STATION_PUI];
    pui.RAM = QByteArray(RAM_SIZE, 0);
    pui.RAM[BEG_ADR_VERS_PUI] = char(52); // 5.2: from 5.0 on the context is read as 80 bytes
    const char revPui[] = {21, 14, 3, 24};
    pui.RAM.replace(RAM_REVISION, 4, revPui, 4);
    TParamPui pp;
    pp.NUM_FOR_LN = 1;
    pp.CNTADRASDU = 2;
    pp.CNTCAUSE = 1;
    pp.CNTADDROBJ = 2;
    pp.KORR1STRPA = pp.KORR2STRPA = pp.KORR3STRPA = pp.KORR4STRPA = 4;
    pp.TIPTIMETDK1 = 1;
    setBlock(pui, 0, recordBytes(pp), 15);

    // Control unit.
    TStation& bu = stations_[STATION_BU];
    bu.RAM = QByteArray(RAM_SIZE, 0);
    bu.DSP = QByteArray(2 * DSP_WORDS, 0);
    TContext ctx;
    ctx.TIP = ID_PRC;
    ctx.VERSION = 25;
    ctx.MODE = {MODE_VVEDEN, MODE_VVEDEN, MODE_VVEDEN, MODE_VVEDEN, MODE_VVEDEN};
    ctx.CONDITION = {CONDITION_GOTOV, CONDITION_GOTOV, CONDITION_IDLE, CONDITION_GOTOV, CONDITION_GOTOV};
    const QByteArray ctxBytes = recordBytes(ctx);
    bu.RAM.replace(RAM_CONTEXT, ctxBytes.size(), ctxBytes);
    bu.RAM.replace(RAM_CONTEXT + TContext::SIZE, 40, pattern(40, 0x10)); // second context
    bu.RAM.replace(RAM_CONTEXT_PRM, TContextPRM::SIZE, recordBytes(simContextPrm()));
    bu.RAM.replace(RAM_CONTEXT_PRD, TContextPRD::SIZE, recordBytes(simContextPrd()));
    bu.RAM.replace(RAM_NCHS, NCHS_SIZE, recordBytes(simNchs(false)));
    const char revBu[] = {25, 2, 9, 24};
    bu.RAM.replace(RAM_REVISION, 4, revBu, 4);

    TParam param;
    param.TRESTART = 10;
    param.PA_PRM = {CHANNEL_VCH, CHANNEL_OK1, 0, NO_RETRANS, 0};
    param.PA_PRD = {CHANNEL_VCH, CHANNEL_OK1, 0, NO_RETRANS, 0};
    param.KD = {CHANNEL_DK1, 0, 0, 0, 0};
    param.SYNHROTIMECFG = 0x41;
    setBlock(bu, SUPERVIZOR, recordBytes(param), 39);
    setBlock(bu, SERVICE_KD, recordBytes(simParamKd()), TParamKd::KS_AT);
    setBlock(bu, MOD_PRD_VH, recordBytes(simParamVh()), TParamVh::KS_AT);
    setBlock(bu, MOD_PRD_TCH, recordBytes(simParamTchPrd()), TParamTchPrd::KS_AT);
    setBlock(bu, MOD_PRD_DK, recordBytes(simParamDSPrd()), TParamDSPrd::KS_AT);
    setBlock(bu, MOD_PRD_OK, recordBytes(simParamOKPrd()), TParamOKPrd::KS_AT);
    setBlock(bu, MOD_PRM_TCH, recordBytes(simParamTchPrm()), TParamTchPrm::KS_AT);
    setBlock(bu, MOD_PRM_DK, recordBytes(simParamDSPrm()), TParamDSPrm::KS_AT);
    setBlock(bu, MOD_PRM_OK, recordBytes(simParamOKPrm()), TParamOKPrm::KS_AT);
    setBlock(bu, MOD_SER_PRD_OK, recordBytes(simParamOkSerPrd()), TParamSerPrd::KS_AT);
    setBlock(bu, MOD_SER_PRD_DK, recordBytes(simParamDsSerPrd()), TParamSerPrd::KS_AT);
    setBlock(bu, MOD_ROUTER, SIM_ROUTER_DEFAULT(), -1);
    // DSP: transmitter registers, level histograms and a recorded oscillogram.
    auto putDsp = [](TStation& st, int wordAddr, int16_t v) { putWord(st.DSP, 2 * wordAddr, uint16_t(v)); };
    for (int i = 0; i < 4; ++i) // no test runs at start: the test registers are 0
        putDsp(bu, DSP_REG_TX + i, 0);
    for (uint16_t g : DSP_GIST)
        for (int i = 0; i < 64; ++i)
            putDsp(bu, g + i, int16_t(1000 * std::exp(-((i - 32) * (i - 32)) / 64.0)));

    // Auxiliary command module and its blocks (contents from sim_bmk).
    TStation& bmk = stations_[STATION_BMK];
    bmk.DSP = QByteArray(2 * DSP_WORDS, 0);
    buildBmk();

    // Recorded oscillograms of both signal processors: a sine per channel.
    for (TStation* st : {&bu, &bmk})
        for (int w = DSP_OSC_MEMORY; w < DSP_OSC_END; ++w)
            putDsp(*st, w, int16_t(std::lround(8000 * std::sin(w * 2 * std::numbers::pi / 64))));

    for (int s = 0; s < int(DEFAULT_RACK.size()); ++s)
        slots_[size_t(s)] = DEFAULT_RACK[size_t(s)];
    for (int s = 0; s < int(slots_.size()); ++s)
        if (slots_[size_t(s)] != 0)
            buildRackStation(s, slots_[size_t(s)]);
    writeFormulars();

    // A journal with some history: entries a few seconds apart (time offsets)
    // and hours apart (full clocks).
    const qint64 t0 = terminalTimeMs() - 2 * 3600 * 1000;
    qint64 t = t0;
    for (int i = 0; i < 36; ++i) {
        t += (i % 9 == 8) ? 20 * 60 * 1000 : 1500 + 97 * i;
        makeEvent(t);
    }
    cursor_ = int(journal_.size()); // the reader starts at the newest entry
    nextEventMs_ = terminalTimeMs() + eventPeriodMs_;
}

void TSimTerminal::buildRackStation(int slot, uint8_t tip)
{
    const uint8_t station = uint8_t(32 + slot);
    stations_.erase(station);
    // --- rack contents (sim_rack): the block starts in the control unit's mode ---
    const uint8_t mode = uint8_t(stations_[STATION_BU].RAM[MODE_AT + 4]);
    const std::optional<TSimRackContents> block = SIM_RACK_BLOCK(tip, slot, rackFirmware_, mode);
    if (!block) // a block the program never asks: it stays silent
        return;
    TStation& st = stations_[station];
    st.TIP = tip;
    st.RAM = QByteArray(RAM_SIZE, 0);
    st.RAM.replace(RAM_CONTEXT, block->CONTEXT.size(), block->CONTEXT);
    for (const TSimRackSettings& s : block->SETTINGS)
        setBlock(st, s.ID, s.DATA, s.KS_AT);
    if (!block->DSP_RETR.isEmpty()) {
        st.DSP = QByteArray(2 * DSP_WORDS, 0);
        st.DSP.replace(2 * DSP_BOI_RETR, block->DSP_RETR.size(), block->DSP_RETR);
    }
}

// --- Auxiliary module (begin) ---
// The module and the blocks in its slots, from the module's configuration.
namespace {
void putRam(QByteArray& ram, const std::vector<std::pair<uint16_t, QByteArray>>& parts)
{
    for (const auto& [at, bytes] : parts)
        ram.replace(at, bytes.size(), bytes);
}
} // namespace

void TSimTerminal::buildBmk()
{
    TStation& bmk = stations_[STATION_BMK];
    bmk.RAM = QByteArray(RAM_SIZE, 0);
    bmk.EEPROM.clear();
    const TSimBmkUnit module = SIM_BMK_MODULE(bmk_);
    putRam(bmk.RAM, module.RAM);
    for (const TSimBmkBlock& b : module.EEPROM)
        setBlock(bmk, b.ID, b.DATA, b.KS_AT);
    for (int slot = 0; slot < int(N_SLOTS_BMK); ++slot)
        buildBmkStation(slot);
}

void TSimTerminal::buildBmkStation(int slot)
{
    const uint8_t station = uint8_t(16 + slot);
    stations_.erase(station);
    const std::optional<TSimBmkUnit> unit = SIM_BMK_BLOCK(bmk_, slot);
    if (!unit) // nothing fitted, or a block the program cannot reach: silence
        return;
    TStation& st = stations_[station];
    st.TIP = unit->TIP;
    st.RAM = QByteArray(RAM_SIZE, 0);
    putRam(st.RAM, unit->RAM);
    for (const TSimBmkBlock& b : unit->EEPROM)
        setBlock(st, b.ID, b.DATA, b.KS_AT);
    st.COEF = unit->COEF;
}

void TSimTerminal::setBmk(const TSimBmkConfig& config)
{
    bmk_ = config;
    buildBmk();
}
// --- Auxiliary module (end) ---

// The rack as the terminal reports it (formular page) and as its configuration
// block says it should be (SETFORMULAR of the control unit's settings).
void TSimTerminal::writeFormulars()
{
    TStation& bu = stations_[STATION_BU];
    TBlock& cfg = bu.EEPROM[SUPERVIZOR];
    for (int s = 0; s < int(slots_.size()); ++s) {
        const uint8_t tip = slots_[size_t(s)];
        const uint8_t ver = tip ? rackFirmware_ : 0;
        bu.RAM[RAM_FORMULAR + 2 * s] = char(tip);
        bu.RAM[RAM_FORMULAR + 2 * s + 1] = char(ver);
        cfg.DATA[22 + 2 * s] = char(tip);
        cfg.DATA[22 + 2 * s + 1] = char(ver);
    }
    putWord(cfg.DATA, cfg.KS_AT, sum16(cfg.DATA, cfg.KS_AT));
}

void TSimTerminal::setSlot(int slot, uint8_t tip)
{
    if (slot < 0 || slot >= int(slots_.size()))
        return;
    slots_[size_t(slot)] = tip;
    if (tip == 0)
        stations_.erase(uint8_t(32 + slot));
    else
        buildRackStation(slot, tip);
    writeFormulars();
}

uint8_t TSimTerminal::slot(int slot) const
{
    return slot >= 0 && slot < int(slots_.size()) ? slots_[size_t(slot)] : 0;
}

// ---------------------------------------------------------------------------
// Time and journal

qint64 TSimTerminal::terminalTimeMs() const
{
    return clockBaseMs_ + (now_() - sourceAtBase_);
}
TClock TSimTerminal::clock() const
{
    return msToClock(terminalTimeMs());
}

void TSimTerminal::setClock(qint64 terminalMs)
{
    clockBaseMs_ = terminalMs;
    sourceAtBase_ = now_();
    nextEventMs_ = terminalMs + eventPeriodMs_;
}

void TSimTerminal::addEvent(TSimEvent e)
{
    if (e.TIME_MS == 0)
        e.TIME_MS = terminalTimeMs();
    e.EXTRA.truncate(int(TEvent_native::MAX_BUF));
    // An entry carries a time offset from the entry before it when that fits
    // in 12 bits; otherwise, for the first entry, and every few entries, it
    // carries its full clock.
    const qint64 gap = e.TIME_MS - lastEventMs_;
    const bool full = events_.empty() || gap < 0 || gap > MAX_OFFSET_MS || events_.size() % FULL_CLOCK_EVERY == 0;
    TEvent_native n;
    n.OFFSET = full ? 0 : uint16_t(0x8000 | gap);
    n.CLOCK = msToClock(e.TIME_MS);
    n.SOURCE = e.SOURCE;
    n.TIP = e.TIP;
    n.CODE = e.CODE;
    n.DATA = e.DATA;
    n.COUNT = uint8_t(e.EXTRA.size());
    std::copy(e.EXTRA.begin(), e.EXTRA.end(), n.BUF.begin());
    n.SET_KS();
    journal_.append(n.WIRE());
    lastEventMs_ = e.TIME_MS;
    events_.push_back(std::move(e));
}

// One generated entry at terminal time t, cycling through commands received
// and sent, a warning that comes and goes and the front panel's clock
// synchronisation.
void TSimTerminal::makeEvent(qint64 t)
{
    const uint8_t cmd = uint8_t(1 + (eventCycle_ / 6) % 32);
    const uint16_t number = uint16_t(++eventNumber_);
    QByteArray num(2, 0);
    putWord(num, 0, number);
    auto ev = [t](uint8_t source, int tip, uint8_t code, uint8_t data, QByteArray extra) {
        return TSimEvent{t, source, uint8_t(tip), code, data, std::move(extra)};
    };
    switch (eventCycle_++ % 6) {
    case 0:
        addEvent(ev(MOD_PRM_TCH, EV_COM_PA, EVENT_ON_PA, cmd, num));
        break;
    case 1:
        addEvent(ev(MOD_PRM_TCH, EV_COM_PA, 15, 0, {}));
        break; // command over
    case 2:
        addEvent(ev(MOD_PRD_TCH, EV_COM_PA, EVENT_ON_PA, cmd, num));
        break;
    case 3: { // control-service warning bit 0 toggles: new state, previous state, number
        const uint16_t was = uint16_t((eventCycle_ / 6) % 2), is = uint16_t(1 - was);
        QByteArray extra(6, 0);
        putWord(extra, 0, is);
        putWord(extra, 2, was);
        putWord(extra, 4, number);
        addEvent(ev(EV_SOURCE_SUPER, EV_WARNING, 5, 0, extra));
        break;
    }
    case 4:
        addEvent(ev(EV_SOURCE_PUI, EV_SYS, 3, 0, {}));
        break; // synchronisation begins
    default:
        addEvent(ev(EV_SOURCE_PUI, EV_SYS, 4, 0, {}));
        break; // and ends
    }
}

// New entries appear every eventPeriodMs_ of terminal time; after a long
// pause at most ten are made up.
void TSimTerminal::generateEvents()
{
    if (eventPeriodMs_ <= 0)
        return;
    const qint64 now = terminalTimeMs();
    for (int made = 0; nextEventMs_ <= now && made < 10; ++made) {
        makeEvent(nextEventMs_);
        nextEventMs_ += eventPeriodMs_;
    }
    if (nextEventMs_ <= now)
        nextEventMs_ = now + eventPeriodMs_;
}

// ---------------------------------------------------------------------------
// Answering

void TSimTerminal::log(const QString& text) const
{
    if (log_)
        log_(text);
}

void TSimTerminal::setFaults(const TSimFaults& faults)
{
    faults_ = faults;
    faultRequests_ = 0;
    faultAnswers_ = 0;
    injected_ = 0;
    hostile_.reset(faults.HOSTILE);
    hostileStopped_ = false;
}

QByteArray TSimTerminal::handleFrame(const QByteArray& frame)
{
    ++requests_;
    ++faultRequests_;
    const std::optional<TSimRequest> req = PARSE_REQUEST(frame);
    if (!req) {
        log(QStringLiteral("refused: malformed request or wrong checksum (%1 bytes)").arg(frame.size()));
        return {};
    }
    const TSimRequestKey key{req->STATION, req->FUNC, req->START};
    if (faults_.LOSE_BURST > 0 && faults_.LOSE_PERIOD > 0 &&
        (faultRequests_ - 1) % (faults_.LOSE_PERIOD + faults_.LOSE_BURST) >= faults_.LOSE_PERIOD) {
        log(QStringLiteral("fault: request %1 lost in a burst").arg(requests_));
        ++injected_;
        return {};
    }
    if (faults_.SILENCE_EVERY > 0 && faultRequests_ % faults_.SILENCE_EVERY == 0) {
        log(QStringLiteral("fault: request %1 left unanswered").arg(requests_));
        ++injected_;
        return {};
    }
    if (faults_.SILENCE_REQ && *faults_.SILENCE_REQ == key) {
        ++injected_;
        log(QStringLiteral("fault: station %1 function %2 start %3 left unanswered")
                .arg(key.STATION)
                .arg(key.FUNC)
                .arg(key.START));
        return {};
    }
    std::optional<QByteArray> data = serve(*req);
    if (!data)
        return {};
    ++faultAnswers_;
    if (faults_.OVERSIZE_EVERY > 0 && faultAnswers_ % faults_.OVERSIZE_EVERY == 0) {
        const int extra = std::clamp(faults_.OVERSIZE_EXTRA, 1, 0xFFFF - int(data->size()));
        data->append(QByteArray(extra, char(0xEE)));
        log(QStringLiteral("fault: answer carries %1 bytes more than asked").arg(extra));
        ++injected_;
    }
    QByteArray out;
    std::optional<QByteArray> spoilt;
    if (!hostileStopped_)
        spoilt = hostile_.spoil(req->STATION, req->FUNC, *data);
    if (spoilt) {
        // The spoilt answer replaces the proper one; what the request did
        // (a write stored, a journal packet sent) stays done, as on a line
        // that garbles an answer after the terminal acted.
        out = *spoilt;
        log(QStringLiteral("fault: request %1 answered hostile (%2, %3 bytes)")
                .arg(requests_)
                .arg(QLatin1String(SIM_HOSTILE_NAME(hostile_.lastKind())))
                .arg(out.size()));
        ++injected_;
    } else {
        out = ANSWER_FRAME(req->STATION, req->FUNC, *data);
        if (faults_.BAD_CRC_EVERY > 0 && faultAnswers_ % faults_.BAD_CRC_EVERY == 0) {
            out[out.size() - 1] = char(out[out.size() - 1] ^ 0x5A);
            log(QStringLiteral("fault: answer sent with a wrong checksum"));
            ++injected_;
        }
    }
    if (faults_.STRAY_BYTES > 0)
        out.prepend(QByteArray(faults_.STRAY_BYTES, char(0xFF)));
    if (faultsStoppedMs_ && !out.isEmpty()) {
        log(QStringLiteral("first answer after the faults stopped: %1 ms")
                .arg(QDateTime::currentMSecsSinceEpoch() - *faultsStoppedMs_));
        faultsStoppedMs_.reset();
    }
    return out;
}

void TSimTerminal::stopFaults()
{
    // The counts stay: the summary on exit covers the whole run.
    faults_ = TSimFaults{};
    hostileStopped_ = true;
    faultsStoppedMs_ = QDateTime::currentMSecsSinceEpoch();
    log(QStringLiteral("faults stopped"));
}

std::optional<QByteArray> TSimTerminal::serve(const TSimRequest& r)
{
    auto it = stations_.find(r.STATION);
    if (it == stations_.end())
        return std::nullopt; // nothing fitted there: silence, as on a real line
    TStation& st = it->second;
    switch (r.FUNC) {
    case READ_DATA_HOST_RAM:
        return readRam(st, r);
    case WRITE_DATA_HOST_RAM:
        return writeRam(st, r);
    case READ_DATA_HOST_EEPROM:
        if (st.TIP == I_BOI)
            return readBoiPart(st, r);
        // --- rack hook: settings answered with the wrong length on purpose ---
        if (r.STATION >= 32 && faults_.RACK.SETTINGS_LENGTH_DELTA != 0 && st.EEPROM.count(0)) {
            log(QStringLiteral("fault: settings of station %1 answered %2 bytes off")
                    .arg(r.STATION)
                    .arg(faults_.RACK.SETTINGS_LENGTH_DELTA));
            return SIM_RACK_SETTINGS_ANSWER(st.EEPROM[0].DATA, r.START, r.COUNT, faults_.RACK);
        }
        return readEeprom(st, r);
    case WRITE_DATA_HOST_EEPROM:
        return st.TIP == I_BOI ? writeBoiPart(st, r) : writeEeprom(st, r);
    case READ_DATA_DSP_DM:
        return readDsp(st, r);
    case WRITE_DATA_DSP_DM:
        return writeDsp(st, r);
    case READ_DATA_HOST_EVENT_BUF:
        if (r.STATION == STATION_PUI)
            return readEvents(r);
        break;
    case WRITE_TAIL_EVENT_BUF:
        if (r.STATION == STATION_PUI)
            return writeEventTail(r);
        break;
    case WRITE_HOST_SET_WORK:
    case WRITE_HOST_SET_IDLE:
    case WRITE_HOST_SET_TEST:
        return setModes(st, r);
    case WRITE_HOST_CONTROL_REG:
        st.CONTROL_REG = r.DATA;
        analysis_.controlWritten(r.STATION, st.DSP, r.DATA); // --- analysis hook: test registers ---
        // --- rack hook: test effects of the register ---
        if (r.STATION >= 32 && !SIM_RACK_CONTROL(st.TIP, st.RAM, r.DATA)) {
            log(QStringLiteral("refused: a control register has three bytes"));
            return std::nullopt;
        }
        return QByteArray();
    case CODE_READ_KOEF_UM:
    case CODE_READ_KOEF_LF:
        if (st.COEF.count(r.FUNC))
            return st.COEF[r.FUNC].leftJustified(r.COUNT, 0, true);
        break;
    case CODE_WRITE_KOEF_UM:
    case CODE_WRITE_KOEF_LF:
        if (st.COEF.count(r.FUNC + 2)) {
            st.COEF[uint8_t(r.FUNC + 2)] = r.DATA;
            return QByteArray();
        }
        break;
    case CODE_CALIBR_LF_WRITE:
        if (SIM_IS_UM(st.TIP)) { // auxiliary module: the line-filter coefficients follow
            if (!SIM_UM_CALIBRATE(st.RAM, st.COEF[CODE_READ_KOEF_LF], r.DATA))
                log(QStringLiteral("line-filter calibration ignored: not a voltage above 0"));
            return QByteArray();
        }
        break;
    default:
        break;
    }
    log(QStringLiteral("refused: station %1 does not serve function %2").arg(r.STATION).arg(r.FUNC));
    return std::nullopt;
}

// The parts of RAM that change by themselves: clocks, modes shown on the
// front panel, operating hours.
void TSimTerminal::refreshRam(uint8_t station, TStation& st)
{
    const TClock now = clock();
    if (station == STATION_BU || station == STATION_BMK) {
        uint8_t clk[TClock::SIZE];
        now.store(clk);
        st.RAM.replace(RAM_CONTEXT + 2, TClock::SIZE, reinterpret_cast<const char*>(clk), TClock::SIZE);
        if (station == STATION_BU)
            st.RAM.replace(RAM_CLOCK, TClock::SIZE, reinterpret_cast<const char*>(clk), TClock::SIZE);
    }
    // --- rack hook: counters that grow by themselves ---
    if (station >= 32)
        SIM_RACK_TICK(st.TIP, st.RAM);
    if (station == STATION_BU) // lamps of the journal's commands through the routing table
        st.RAM.replace(RAM_INDIK, 160, SIM_INDIK(events_, st.EEPROM[MOD_ROUTER].DATA));
    if (station == STATION_PUI) {
        const uint8_t super = uint8_t(stations_[STATION_BU].RAM[MODE_AT + 4]);
        const QString lines[4] = {
            QStringLiteral("БУ: ") + MODE_NAME(super),
            QString::asprintf(
                "%02d.%02d.%02d  %02d:%02d:%02d", now.DAY, now.MONTH, now.YEAR, now.HOUR, now.MIN, now.SEC),
            QStringLiteral("Событий: %1").arg(events_.size()),
            QStringLiteral("Связь: норма"),
        };
        QByteArray disp;
        for (const QString& l : lines)
            disp.append(toCp1251(l, 20));
        disp.append(char(0));
        st.RAM.replace(RAM_DISP, disp.size(), disp);
        QByteArray narab(4, 0);
        const quint32 hours = 12000 + quint32((now_() - startSourceMs_) / 3600000);
        putWord(narab, 0, uint16_t(hours & 0xFFFF));
        putWord(narab, 2, uint16_t(hours >> 16));
        st.RAM.replace(RAM_NARAB, 4, narab);
    }
}

std::optional<QByteArray> TSimTerminal::readRam(TStation& st, const TSimRequest& r)
{
    refreshRam(r.STATION, st);
    analysis_.ramRead(r.STATION, st.RAM, r.START); // --- analysis hook: link counters ---
    const int count = std::min(int(r.COUNT), SIM_BMK_ANSWER_LIMIT(st.TIP, st.RAM, r.FUNC, r.START).value_or(r.COUNT));
    return st.RAM.mid(r.START, count).leftJustified(count, 0, true);
}

std::optional<QByteArray> TSimTerminal::writeRam(TStation& st, const TSimRequest& r)
{
    if (r.STATION == STATION_BU && r.START == RAM_CLOCK) {
        if (r.DATA.size() != int(TClock::SIZE)) {
            log(QStringLiteral("refused: a clock write needs 8 bytes"));
            return std::nullopt;
        }
        TClock c;
        c.load(reinterpret_cast<const uint8_t*>(r.DATA.constData()));
        bool ok = false;
        const QDateTime dt = CHECK_TIME(c) ? CLOCKTODATETIME(c, &ok) : QDateTime();
        if (!ok) {
            log(QStringLiteral("refused: the clock written is not a date"));
            return std::nullopt;
        }
        const qint64 was = terminalTimeMs();
        addEvent({was, EV_SOURCE_SUPER, EV_SYS, 11, 1, {}}); // old time mark
        setClock(dt.toMSecsSinceEpoch());
        addEvent({terminalTimeMs(), EV_SOURCE_SUPER, EV_SYS, 11, 2, {}}); // new time mark
        return QByteArray();
    }
    if (r.START == RAM_NCHS && r.DATA.isEmpty()) { // an empty write clears the link counters
        st.RAM.replace(RAM_NCHS, NCHS_SIZE, QByteArray(NCHS_SIZE, 0));
        return QByteArray();
    }
    if (st.TIP != 0 && r.START == RAM_CONTEXT) {
        // A block's context is not written over: the write is its "reset the
        // latched state" command (БОИ: its latched commands at 32…47).
        if (st.TIP == I_BOI)
            st.RAM.replace(32, 16, QByteArray(16, 0));
        else if (SIM_IS_UM(st.TIP))
            SIM_UM_RESET_LATCH(st.RAM);
        return QByteArray();
    }
    const int n = std::min(int(r.DATA.size()), RAM_SIZE - r.START);
    st.RAM.replace(r.START, n, r.DATA.left(n));
    return QByteArray();
}

// Settings are read from block start & 0xFF, page start >> 8; an answer is
// the count asked, shortened where the block ends (which ends a paged read).
std::optional<QByteArray> TSimTerminal::readEeprom(TStation& st, const TSimRequest& r)
{
    const uint8_t id = uint8_t(r.START & 0xFF);
    const int page = r.START >> 8;
    auto it = st.EEPROM.find(id);
    if (it == st.EEPROM.end()) {
        log(QStringLiteral("refused: station %1 has no settings block %2").arg(r.STATION).arg(id));
        return std::nullopt;
    }
    const int count = std::min(int(r.COUNT), SIM_BMK_ANSWER_LIMIT(st.TIP, st.RAM, r.FUNC, r.START).value_or(r.COUNT));
    const QByteArray answer = it->second.DATA.mid(page * PAGE_BYTES, count);
    return r.STATION == STATION_BU && olderChannelFirmware_ ? simOlderFirmwareAnswer(id, page, answer) : answer;
}

std::optional<QByteArray> TSimTerminal::writeEeprom(TStation& st, const TSimRequest& r)
{
    const uint8_t id = uint8_t(r.START & 0xFF);
    const int page = r.START >> 8;
    if (r.STATION == STATION_BU && (id == MOD_PRD_TCH || id == MOD_ROUTER))
        return writePaged(st, id, page, r.DATA);
    auto it = st.EEPROM.find(id);
    if (it == st.EEPROM.end() || page != 0) {
        log(QStringLiteral("refused: station %1 has no settings block at %2").arg(r.STATION).arg(r.START));
        return std::nullopt;
    }
    TBlock& b = it->second;
    if (r.DATA.size() > b.DATA.size()) {
        log(QStringLiteral("refused: %1 bytes written to a block of %2").arg(r.DATA.size()).arg(b.DATA.size()));
        return std::nullopt;
    }
    const bool coversKs = b.KS_AT >= 0 && r.DATA.size() >= b.KS_AT + 2;
    if (coversKs && word(r.DATA, b.KS_AT) != sum16(r.DATA, b.KS_AT)) {
        log(QStringLiteral("refused: station %1 block %2 written with a wrong checksum word").arg(r.STATION).arg(id));
        return std::nullopt;
    }
    b.DATA.replace(0, r.DATA.size(), r.DATA);
    if (b.KS_AT >= 0 && !coversKs) // a part written (coefficients): the block stays whole
        putWord(b.DATA, b.KS_AT, sum16(b.DATA, b.KS_AT));
    return QByteArray();
}

// The two blocks longer than a page arrive page by page; the block is stored
// when its last page has come and the whole checks out. Page 0 starts over.
//   voice transmitter block: 148 bytes, checksum word at 142;
//   routing table: length word (table + 2), the table, the sum of its bytes.
std::optional<QByteArray> TSimTerminal::writePaged(TStation& st, uint8_t id, int page, const QByteArray& data)
{
    const int capacity = id == MOD_ROUTER ? int(SIZE_ROUTER) + 4 : int(MAX_PARAM_TCH_PRD);
    if (page == 0)
        paged_[id] = TPagedWrite{QByteArray(capacity, 0), 0};
    auto it = paged_.find(id);
    if (it == paged_.end() || page * PAGE_BYTES + data.size() > capacity || data.size() > PAGE_BYTES) {
        log(QStringLiteral("refused: page %1 of block %2 out of order or too long").arg(page).arg(id));
        return std::nullopt;
    }
    TPagedWrite& w = it->second;
    w.DATA.replace(page * PAGE_BYTES, data.size(), data);
    w.RECEIVED = std::max(w.RECEIVED, int(page * PAGE_BYTES + data.size()));
    if (id == MOD_PRD_TCH) {
        if (w.RECEIVED < capacity)
            return QByteArray();
        const int ksAt = int(MAX_PARAM_TCH_PRD_KS) - 2;
        const bool good = word(w.DATA, ksAt) == sum16(w.DATA, ksAt);
        QByteArray whole = w.DATA;
        paged_.erase(it);
        if (!good) {
            log(QStringLiteral("refused: voice transmitter block written with a wrong checksum word"));
            return std::nullopt;
        }
        st.EEPROM[id].DATA = whole;
        return QByteArray();
    }
    if (w.RECEIVED < 2)
        return QByteArray();
    const int n = word(w.DATA, 0) - 2; // table bytes
    if (n < 1 || n > int(SIZE_ROUTER)) {
        log(QStringLiteral("refused: routing table length %1").arg(n));
        paged_.erase(it);
        return std::nullopt;
    }
    if (w.RECEIVED < n + 4)
        return QByteArray();
    const QByteArray table = w.DATA.mid(2, n);
    const bool good = word(w.DATA, 2 + n) == sum16(table, n);
    paged_.erase(it);
    if (!good) {
        log(QStringLiteral("refused: routing table written with a wrong checksum word"));
        return std::nullopt;
    }
    if (const QString why = SIM_ROUTER_REFUSAL(table); !why.isEmpty()) {
        log(QStringLiteral("refused: ") + why);
        return std::nullopt;
    }
    st.EEPROM[id].DATA = table;
    return QByteArray();
}

// The БОИ block keeps its settings in three parts (port 1, port 2, the
// additional byte). Reads address part p at page g as (p + g) × 128 + p, so
// a read continued at start + 128 asks the next page of the same part;
// writes address the part alone (start 0, 1, 2).
std::optional<QByteArray> TSimTerminal::readBoiPart(TStation& st, const TSimRequest& r)
{
    const int part = r.START % 128;
    const int page = r.START / 128 - part;
    if (part > 2 || page < 0) {
        log(QStringLiteral("refused: БОИ settings have nothing at %1").arg(r.START));
        return std::nullopt;
    }
    // rack hook: a continuation brings the bytes after a short answer; the
    // short-part faults cut the answers
    if ((faults_.RACK.BOI_SHORT_PART > 0 && page == 0) || (page > 0 && faults_.RACK.BOI_SHORT_THEN_EMPTY))
        log(QStringLiteral("fault: БОИ part %1 answered short").arg(part));
    return SIM_BOI_PART_ANSWER(st.EEPROM[uint8_t(part)].DATA, page, r.COUNT, st.RACK, faults_.RACK);
}

std::optional<QByteArray> TSimTerminal::writeBoiPart(TStation& st, const TSimRequest& r)
{
    auto it = st.EEPROM.find(uint8_t(r.START));
    if (r.START > 2 || it == st.EEPROM.end() || r.DATA.size() > it->second.DATA.size()) {
        log(QStringLiteral("refused: БОИ settings write at %1 of %2 bytes").arg(r.START).arg(r.DATA.size()));
        return std::nullopt;
    }
    TBlock& b = it->second;
    if (b.KS_AT >= 0 && (r.DATA.size() < b.KS_AT + 2 || word(r.DATA, b.KS_AT) != sum16(r.DATA, b.KS_AT))) {
        log(QStringLiteral("refused: БОИ part %1 written with a wrong checksum word").arg(r.START));
        return std::nullopt;
    }
    b.DATA.replace(0, r.DATA.size(), r.DATA);
    return QByteArray();
}

std::optional<QByteArray> TSimTerminal::readDsp(TStation& st, const TSimRequest& r)
{
    if (st.DSP.isEmpty()) {
        log(QStringLiteral("refused: station %1 has no signal processor").arg(r.STATION));
        return std::nullopt;
    }
    // --- analysis hook: readiness, detector levels, the stripe fault ---
    const QByteArray prm = r.STATION == STATION_BU ? st.EEPROM[MOD_PRM_TCH].DATA : QByteArray();
    if (auto a = analysis_.dspRead(r.STATION, st.DSP, r, now_(), prm))
        return *a;
    return st.DSP.mid(2 * r.START, r.COUNT).leftJustified(r.COUNT, 0, true);
}

std::optional<QByteArray> TSimTerminal::writeDsp(TStation& st, const TSimRequest& r)
{
    if (st.DSP.isEmpty()) {
        log(QStringLiteral("refused: station %1 has no signal processor").arg(r.STATION));
        return std::nullopt;
    }
    const int at = 2 * r.START;
    const int n = std::min(int(r.DATA.size()), int(st.DSP.size()) - at);
    st.DSP.replace(at, n, r.DATA.left(n));
    analysis_.dspWritten(r.STATION, st.DSP, r); // --- analysis hook: a recorder order ---
    return QByteArray();
}

// Work, idle and test: payload FE 0D and a mask of services. The mask is the
// one the status panel's buttons send: bit 0 the supervisor, 1 ПА ПРД,
// 2 ПА ПРМ, 3 РЗ, 4 КД. Each set bit sets that service's mode byte (context
// order ПА ПРД, ПА ПРМ, РЗ, КД, supervisor).
std::optional<QByteArray> TSimTerminal::setModes(TStation& st, const TSimRequest& r)
{
    if (r.STATION != STATION_BU && r.STATION != STATION_BMK) {
        log(QStringLiteral("refused: station %1 has no modes").arg(r.STATION));
        return std::nullopt;
    }
    if (r.DATA.size() != 3 || uint8_t(r.DATA[0]) != 0xFE || uint8_t(r.DATA[1]) != 0x0D) {
        log(QStringLiteral("refused: a mode command must be FE 0D and a service mask"));
        return std::nullopt;
    }
    static constexpr int FIELD_OF_BIT[5] = {4, 0, 1, 2, 3};
    const uint8_t mode = r.FUNC == WRITE_HOST_SET_WORK ? MODE_VVEDEN
        : r.FUNC == WRITE_HOST_SET_IDLE                ? MODE_VIVEDEN
                                                       : MODE_TEST;
    const uint8_t mask = uint8_t(r.DATA[2]) & 0x1F;
    for (int bit = 0; bit < 5; ++bit)
        if (mask & (1 << bit))
            st.RAM[MODE_AT + FIELD_OF_BIT[bit]] = char(mode);
    // --- rack hook: the rack's blocks follow the supervisor's mode ---
    if (r.STATION == STATION_BU && (mask & 1))
        for (auto& [addr, rack] : stations_)
            if (addr >= 32)
                SIM_RACK_SET_MODE(rack.TIP, rack.RAM, mode);
    if (r.STATION == STATION_BU && mask != 0) {
        if (mask == 0x1F) // all services: one entry
            addEvent({0, EV_SOURCE_SUPER, EV_STATE, 6, mode, {}});
        else // the journal names a service by its context position + 1
            for (int bit = 0; bit < 5; ++bit)
                if (mask & (1 << bit))
                    addEvent({0, EV_SOURCE_SUPER, EV_STATE, uint8_t(FIELD_OF_BIT[bit] + 1), mode, {}});
    }
    return QByteArray();
}

std::array<uint8_t, 5> TSimTerminal::modes(uint8_t station) const
{
    std::array<uint8_t, 5> m{};
    auto it = stations_.find(station);
    if (it != stations_.end())
        for (int i = 0; i < 5; ++i)
            m[size_t(i)] = uint8_t(it->second.RAM[MODE_AT + i]);
    return m;
}

// The journal is served in packets of at most 128 bytes, each read carrying
// the next sequence number. A read repeating the last sequence number (its
// answer was lost) gets the same packet again; any other number confirms the
// last packet and gets the next one.
std::optional<QByteArray> TSimTerminal::readEvents(const TSimRequest& r)
{
    generateEvents();
    if (lastSeq_ && *lastSeq_ == r.START)
        return journal_.mid(cursor_, lastPacket_);
    cursor_ += lastPacket_;
    lastPacket_ = std::min(EVENT_PACKET, int(journal_.size()) - cursor_);
    lastSeq_ = r.START;
    return journal_.mid(cursor_, lastPacket_);
}

// FE 0D 1 replays the whole journal from its first entry; FE 0D 0 is accepted
// and changes nothing.
std::optional<QByteArray> TSimTerminal::writeEventTail(const TSimRequest& r)
{
    if (r.DATA.size() != 3 || uint8_t(r.DATA[0]) != 0xFE || uint8_t(r.DATA[1]) != 0x0D) {
        log(QStringLiteral("refused: a journal command must be FE 0D and 0 or 1"));
        return std::nullopt;
    }
    if (r.DATA[2] == 1) {
        cursor_ = 0;
        lastPacket_ = 0;
        lastSeq_.reset();
    }
    return QByteArray();
}

QByteArray TSimTerminal::block(uint8_t station, uint8_t blockId) const
{
    auto it = stations_.find(station);
    if (it == stations_.end())
        return {};
    auto b = it->second.EEPROM.find(blockId);
    return b == it->second.EEPROM.end() ? QByteArray() : b->second.DATA;
}

QByteArray TSimTerminal::ram(uint8_t station, uint16_t start, int count) const
{
    auto it = stations_.find(station);
    return it == stations_.end() ? QByteArray() : it->second.RAM.mid(start, count);
}

// ---------------------------------------------------------------------------
// State files

QJsonObject TSimTerminal::saveState() const
{
    QJsonObject root;
    root["time"] = toDateTime(terminalTimeMs()).toString(Qt::ISODateWithMs);
    QJsonArray rack;
    for (uint8_t t : slots_)
        rack.append(int(t));
    root["slots"] = rack;
    root["rack_firmware"] = int(rackFirmware_);
    root["bmk"] = bmk_.toJson();
    QJsonObject stations;
    for (const auto& [addr, st] : stations_) {
        QJsonObject o, ram, eeprom, dsp, coef;
        for (int p = 0; p < RAM_SIZE / 256; ++p) {
            const QByteArray page = st.RAM.mid(p * 256, 256);
            if (page.count(char(0)) != page.size())
                ram[QString::number(p)] = hex(page);
        }
        for (const auto& [id, b] : st.EEPROM)
            eeprom[QString::number(id)] = hex(b.DATA);
        for (int p = 0; p < int(st.DSP.size()) / 512; ++p) {
            const QByteArray page = st.DSP.mid(p * 512, 512);
            if (page.count(char(0)) != page.size())
                dsp[QString::number(p)] = hex(page);
        }
        for (const auto& [fn, b] : st.COEF)
            coef[QString::number(fn)] = hex(b);
        o["ram"] = ram;
        o["eeprom"] = eeprom;
        if (!dsp.isEmpty())
            o["dsp"] = dsp;
        if (!coef.isEmpty())
            o["coef"] = coef;
        stations[QString::number(addr)] = o;
    }
    root["stations"] = stations;
    QJsonArray journal;
    for (const TSimEvent& e : events_) {
        QJsonObject o;
        o["time"] = toDateTime(e.TIME_MS).toString(Qt::ISODateWithMs);
        o["source"] = e.SOURCE;
        o["type"] = e.TIP;
        o["code"] = e.CODE;
        o["data"] = e.DATA;
        o["extra"] = hex(e.EXTRA);
        journal.append(o);
    }
    root["journal"] = journal;
    root["journal_read"] = cursor_ + lastPacket_;
    root["older_channel_firmware"] = olderChannelFirmware_;
    if (const QJsonObject rack = SIM_RACK_FAULTS_JSON(faults_.RACK); !rack.isEmpty())
        root["rack_faults"] = rack; // rack hook
    return root;
}

bool TSimTerminal::loadState(const QJsonObject& root, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (root.contains("time")) {
        const QDateTime t = QDateTime::fromString(root["time"].toString(), Qt::ISODateWithMs);
        if (!t.isValid())
            return fail(QStringLiteral("\"time\" is not an ISO date and time"));
        setClock(QDateTime(t.date(), t.time(), QTimeZone::utc()).toMSecsSinceEpoch());
    }
    // The rack blocks' firmware in tenths (15 = 1.5): the rules that depend on
    // it (ВЫХ delays, SDH receive addresses) can be shown. The rack is rebuilt.
    if (root.contains("rack_firmware")) {
        const int v = root["rack_firmware"].toInt(-1);
        if (!root["rack_firmware"].isDouble() || v < 1 || v > 255)
            return fail(QStringLiteral("\"rack_firmware\" must be a version in tenths, 1…255"));
        rackFirmware_ = uint8_t(v);
        for (int s = 0; s < int(slots_.size()); ++s)
            if (slots_[size_t(s)])
                buildRackStation(s, slots_[size_t(s)]);
        writeFormulars();
    }
    if (root.contains("slots")) {
        const QJsonArray rack = root["slots"].toArray();
        if (rack.size() != int(slots_.size()))
            return fail(QStringLiteral("\"slots\" must list 8 block kinds"));
        for (int s = 0; s < rack.size(); ++s)
            setSlot(s, uint8_t(rack[s].toInt()));
    }
    if (root.contains("bmk")) {
        TSimBmkConfig config = bmk_;
        QString why;
        if (!config.fromJson(root["bmk"].toObject(), &why))
            return fail(why);
        setBmk(config);
    }
    const QJsonObject stations = root["stations"].toObject();
    for (auto it = stations.begin(); it != stations.end(); ++it) {
        bool ok = false;
        const int addr = it.key().toInt(&ok);
        auto st = stations_.find(uint8_t(addr));
        if (!ok || addr < 0 || addr > 255 || st == stations_.end())
            return fail(QStringLiteral("station %1 is not fitted").arg(it.key()));
        const QJsonObject o = it.value().toObject();
        const QJsonObject ram = o["ram"].toObject();
        for (auto p = ram.begin(); p != ram.end(); ++p) {
            const int page = p.key().toInt(&ok);
            QByteArray bytes;
            if (!ok || page < 0 || page > 255 || !fromHex(p.value(), 256, &bytes))
                return fail(QStringLiteral("station %1: bad RAM page %2").arg(addr).arg(p.key()));
            st->second.RAM.replace(page * 256, 256, bytes);
        }
        const QJsonObject eeprom = o["eeprom"].toObject();
        for (auto b = eeprom.begin(); b != eeprom.end(); ++b) {
            const int id = b.key().toInt(&ok);
            QByteArray bytes;
            // A block with a checksum word is a record of fixed size; others
            // (the routing table) may hold up to 1000 bytes.
            const auto known = st->second.EEPROM.find(uint8_t(id));
            const int size =
                known != st->second.EEPROM.end() && known->second.KS_AT >= 0 ? int(known->second.DATA.size()) : -1;
            if (!ok || id < 0 || id > 255 || !fromHex(b.value(), size, &bytes) || bytes.size() > int(SIZE_ROUTER))
                return fail(QStringLiteral("station %1: bad settings block %2").arg(addr).arg(b.key()));
            st->second.EEPROM[uint8_t(id)].DATA = bytes;
        }
        const QJsonObject dsp = o["dsp"].toObject();
        for (auto p = dsp.begin(); p != dsp.end(); ++p) {
            const int page = p.key().toInt(&ok);
            QByteArray bytes;
            if (st->second.DSP.isEmpty() || !ok || page < 0 || page > 255 || !fromHex(p.value(), 512, &bytes))
                return fail(QStringLiteral("station %1: bad DSP page %2").arg(addr).arg(p.key()));
            st->second.DSP.replace(page * 512, 512, bytes);
        }
        const QJsonObject coef = o["coef"].toObject();
        for (auto c = coef.begin(); c != coef.end(); ++c) {
            QByteArray bytes;
            if (!st->second.COEF.count(uint8_t(c.key().toInt())) || !fromHex(c.value(), 8, &bytes))
                return fail(QStringLiteral("station %1: bad coefficients %2").arg(addr).arg(c.key()));
            st->second.COEF[uint8_t(c.key().toInt())] = bytes;
        }
    }
    if (root.contains("older_channel_firmware")) {
        if (!root["older_channel_firmware"].isBool())
            return fail(QStringLiteral("\"older_channel_firmware\" must be true or false"));
        olderChannelFirmware_ = root["older_channel_firmware"].toBool();
    }
    // --- rack hook: faults of the rack blocks ---
    if (root.contains("rack_faults") &&
        (!root["rack_faults"].isObject() || !SIM_RACK_FAULTS_FROM_JSON(root["rack_faults"].toObject(), &faults_.RACK)))
        return fail(QStringLiteral("\"rack_faults\" is malformed"));
    if (root.contains("journal")) {
        std::vector<TSimEvent> loaded;
        for (const QJsonValue& v : root["journal"].toArray()) {
            const QJsonObject o = v.toObject();
            const QDateTime t = QDateTime::fromString(o["time"].toString(), Qt::ISODateWithMs);
            TSimEvent e;
            if (!t.isValid() || !fromHex(o["extra"], -1, &e.EXTRA) || e.EXTRA.size() > int(TEvent_native::MAX_BUF))
                return fail(QStringLiteral("journal entry %1 is malformed").arg(loaded.size() + 1));
            e.TIME_MS = QDateTime(t.date(), t.time(), QTimeZone::utc()).toMSecsSinceEpoch();
            e.SOURCE = uint8_t(o["source"].toInt());
            e.TIP = uint8_t(o["type"].toInt());
            e.CODE = uint8_t(o["code"].toInt());
            e.DATA = uint8_t(o["data"].toInt());
            loaded.push_back(e);
        }
        events_.clear();
        journal_.clear();
        for (TSimEvent& e : loaded)
            addEvent(std::move(e));
        cursor_ = std::clamp(root["journal_read"].toInt(int(journal_.size())), 0, int(journal_.size()));
        lastPacket_ = 0;
        lastSeq_.reset();
    }
    return true;
}

/*
 * Plans which address region a recording is read from, splits the words read among the channels,
 * and derives the curves, ranges, RMS values and time scale from them. applySetup builds the order
 * and its beams, applyTimeRange then takes the time step from that order, and distribute fills the
 * beams through WRITE_CH, which gathers the sums and extremes that range and rms use. Planning and
 * distribution both derive the word layout from BLANK_OSC, so the order must stay the same between
 * reading a recording and distributing it.
 */
#include "analysis/osc_recorder.h"

#include "exchange/catalogue.h"
#include "model/format.h"

#include <algorithm>
#include <cmath>

namespace {

// clang-format off
const TOscProfile PROFILES[] = {
    {TOscKind::prm, "ПА ПРМ", "wrStartOsc", "rdEndOsc", "rdOscPrm", STATION_BU, 0xB903, 0,
     false, false, TOscSums::prm, false, " мВ", 1000, 500.0, 19.7670382227022,
     true, true, "осциллограммы_ПА_ПРМ.osc", false, 5, false, 5, 1},
    {TOscKind::prd, "ПА ПРД", "wrStartOsc", "rdEndOsc", "rdOscPrd", STATION_BU, 0, 7,
     true, true, TOscSums::prd, true, " В", 10, 100.0, 1000.0,
     false, false, "осциллограммы_ПА_ПРД.osc", false, 5, true, 2, 1},
    {TOscKind::bmk, "БМК ПА ПРМ", "wrStartOsc_bmk", "rdEndOsc_bmk", "rdOscPrm_bmk", STATION_BMK, 0xB903, 0,
     false, false, TOscSums::bmk, false, "", 1000, 500.0, 19.7670382227022,
     false, true, "осциллограммы_ПА_ПРМ.osc", true, 40, false, 2, 0},
};
// clang-format on

constexpr double ZOOM_LIMIT = 1e-6;
constexpr double RAW_SCALE = 1000.0;

} // namespace

const TOscProfile& OSC_PROFILE(TOscKind kind)
{
    // The kind is the row number, so the rows of PROFILES must stay in the order of TOscKind.
    return PROFILES[size_t(kind)];
}

// ---------------------------------------------------------------- region

bool OSC_HISTORY_READ(const TOscProfile& p, const TBlank_osc& o)
{
    return p.alwaysHistory || o.MODE_SYNC != SYNC_AUTO;
}

TOscRegion PLAN_REGION(const TOscProfile& p, const TBlank_osc& o, int oneOsc)
{
    TOscRegion r;
    r.history = OSC_HISTORY_READ(p, o);
    // Both factors are bounded before multiplying, so a wild size or channel count cannot inflate
    // the region: 100 words for 3 channels give 300, plus the history block where it is read.
    const int64_t words = int64_t(std::clamp(oneOsc, 0, OSC_MAX_WORDS)) * std::min<int>(o.NUM_CH, OSC_CHANNELS);
    if (r.history) {
        r.start = OSC_REGION_HISTORY;
        r.count = int(std::min<int64_t>(words + OSC_HISTORY_WORDS, OSC_REGION_HISTORY_MAX));
    } else {
        r.start = OSC_REGION_AUTO;
        r.count = int(std::min<int64_t>(words, OSC_REGION_AUTO_MAX));
    }
    return r;
}

std::optional<TOscStripe> NEXT_STRIPE(const TOscRegion& r, int offset)
{
    if (offset < 0 || offset >= r.count)
        return std::nullopt;
    const int address = int(r.start) + offset;
    // Checked while still an int; the cast to 16 bits below would wrap too high an address round
    // to a low one.
    if (address > int(MAX_STRIPE_ADDRESS))
        return std::nullopt;
    const TStripePlan plan = PLAN_STRIPE(r.count - offset, uint16_t(address));
    if (!plan.QUEUED)
        return std::nullopt;
    // The plan counts bytes, the region and its offsets count 16-bit words.
    return TOscStripe{plan.START, plan.COUNT / 2};
}

std::vector<TOscStripe> PLAN_STRIPES(const TOscRegion& r)
{
    std::vector<TOscStripe> out;
    int offset = 0;
    // The offset is the sum of the words planned so far. The list ends early if NEXT_STRIPE
    // refuses an address, so it can cover less than the region.
    while (const auto s = NEXT_STRIPE(r, offset)) {
        out.push_back(*s);
        offset += s->words;
    }
    return out;
}

int DISTRIBUTED_WORDS(const TOscProfile& p, int countRd, int numCh)
{
    if (countRd <= 0)
        return 0;
    if (!p.tailCut)
        return countRd;
    // The last words of a transmitter recording are still being written when
    // it reports ready: t := min(5 × NUM_CH − 1, COUNT_RD div 10) are left out.
    const int t = std::min(5 * numCh - 1, countRd / 10);
    // `last` is an index, hence the + 1 below: 1000 words of 3 channels give t = 14, last = 986
    // and 987 words. Under 10 words t is 0, and the second bound keeps `last` on the final word.
    const int last = std::min(countRd - t, countRd - 1);
    return std::max(0, last + 1);
}

// ---------------------------------------------------------------- time window

TOscTimeWindow::TOscTimeWindow(double range)
    : MIN(0), MAX(range), MIN_RASTR(0), MAX_RASTR(range), DELTA(range / 10), DELTA_X(range / 10)
{ }

bool TOscTimeWindow::canZoomIn() const
{
    return std::abs(MAX - MIN) > ZOOM_LIMIT;
}

bool TOscTimeWindow::canZoomOut() const
{
    return MIN > MIN_RASTR || MAX < MAX_RASTR;
}

bool TOscTimeWindow::zoomIn()
{
    if (!canZoomIn())
        return false;
    MAX = MIN + (MAX - MIN) / 2;
    DELTA_X = (MAX - MIN) / 10;
    return true;
}

bool TOscTimeWindow::zoomOut()
{
    if (!canZoomOut())
        return false;
    // In a range of 0…500, a window of 100…200 becomes 100…300; the next step would end at 500,
    // which is no longer below the limit, so the whole range is shown and the start moves back to
    // 0.
    const double r = 2 * (MAX - MIN);
    if (MIN + r < MAX_RASTR) {
        MAX = MIN + r;
    } else {
        MIN = MIN_RASTR;
        MAX = MAX_RASTR;
    }
    DELTA_X = (MAX - MIN) / 10;
    return true;
}

bool TOscTimeWindow::shift(int direction)
{
    // Written as a negated comparison so that a NaN step is refused as well.
    if (!(DELTA_X > 0) || direction == 0)
        return false;
    // Repeated steps gather rounding error: a step that reaches the end of
    // the range within a billionth of it lands exactly on it.
    const double eps = 1e-9 * std::max(1.0, MAX_RASTR - MIN_RASTR);
    // The width is taken before the move and the other edge rebuilt from it, so landing on an end
    // of the range does not change the zoom.
    const double w = MAX - MIN;
    if (direction < 0) {
        if (MIN - DELTA_X < MIN_RASTR - eps)
            return false;
        MIN = std::max(MIN - DELTA_X, MIN_RASTR);
        MAX = MIN + w;
    } else {
        if (MAX + DELTA_X > MAX_RASTR + eps)
            return false;
        MAX = std::min(MAX + DELTA_X, MAX_RASTR);
        MIN = MAX - w;
    }
    return true;
}

// Discards zoom and shift; DELTA keeps its value from construction.
void TOscTimeWindow::setFull(double maxRastr)
{
    MIN_RASTR = 0;
    MAX_RASTR = maxRastr;
    showFull();
}

void TOscTimeWindow::showFull()
{
    MIN = MIN_RASTR;
    MAX = MAX_RASTR;
    DELTA_X = (MAX - MIN) / 10;
}

TMarkerTexts MARKER_TEXTS(double x1, double x2)
{
    TMarkerTexts t;
    const double d = std::abs(x2 - x1);
    t.dt = QStringLiteral("dt =") + FORMAT(u"%10.3f", {d}).trimmed() + QStringLiteral("мс");
    // The arguments are in ms, so the reciprocal is in kHz. Equal arguments would divide by zero
    // and leave the text empty.
    if (x1 != x2 && std::isfinite(d))
        t.f = QStringLiteral("F =") + FORMAT(u"%10.6f", {1.0 / d}).trimmed() + QStringLiteral("кГц");
    return t;
}

QString LEVEL_TEXT(double dy)
{
    return QStringLiteral("dU = ") + FORMAT(u"%10.3f", {std::abs(dy)});
}

// ---------------------------------------------------------------- recorder

TOscRecorder::TOscRecorder(const TOscProfile& p)
    : BLANK_OSC(clearedOrder(p.defaultSync, p.defaultDiv))
    , KMSHT(p.defaultKmsht)
    , RD_OSC_TOTAL(OSC_TOTAL_WORDS, 0)
    , WIN(p.defaultRange)
    , p_(p)
{ }

void TOscRecorder::dropBeams()
{
    beams = {};
}

// Appends at COUNT_LUCH, so beams are packed in the order of the calls; a refused beam takes no
// place and leaves the count alone.
bool TOscRecorder::INIT(const TRegistrator_luch& b)
{
    if (!b.valid() || COUNT_LUCH < 0 || COUNT_LUCH >= OSC_CHANNELS)
        return false;
    TOscBeam& beam = beams[size_t(COUNT_LUCH)];
    beam = {};
    beam.set = true;
    beam.luch = b;
    beam.F = std::make_shared<std::vector<int32_t>>();
    REGISTR_LUCH[size_t(COUNT_LUCH)] = b;
    ++COUNT_LUCH;
    return true;
}

void TOscRecorder::rebuildBeams()
{
    // INIT is not used here because it would close the gaps and shift later beams to other
    // channels. The count is clamped first, since it may come from a loaded record.
    const int n = std::clamp<int>(COUNT_LUCH, 0, OSC_CHANNELS);
    dropBeams();
    // Beam k stays beam k (channel k), also when an entry before it is empty.
    for (int k = 0; k < n; ++k) {
        const TRegistrator_luch& b = REGISTR_LUCH[size_t(k)];
        if (!b.used() || !b.valid())
            continue;
        TOscBeam& beam = beams[size_t(k)];
        beam.set = true;
        beam.luch = b;
        beam.F = std::make_shared<std::vector<int32_t>>();
    }
    COUNT_LUCH = n;
}

void TOscRecorder::resetSums(TOscBeam& b)
{
    b.MAX_CH = b.MIN_CH = 0;
    b.MEDIAN_FCHS = b.EFF_FCHS = 0;
    b.COUNT_FNCH = 0;
    b.N = 0;
}

void TOscRecorder::WRITE_CH(int k, int s, int32_t v)
{
    if (k < 0 || k >= OSC_CHANNELS || s < 0 || s >= OSC_BEAM_SAMPLES)
        return;
    TOscBeam& b = beams[size_t(k)];
    if (!b.set || !b.F)
        return;
    // Sample 0 marks a new recording, so a beam's samples must be written in ascending order;
    // writing 0 last would wipe the sums.
    if (s == 0)
        resetSums(b);
    std::vector<int32_t>& f = *b.F;
    if (size_t(s) >= f.size())
        f.resize(size_t(s) + 1, 0);
    f[size_t(s)] = v;
    // Samples before STARTINDEX are stored and drawn but stay out of the sums and extremes.
    if (s < STARTINDEX)
        return;
    const double x = v;
    b.MEDIAN_FCHS += std::abs(x);
    b.COUNT_FNCH = s;
    ++b.N;
    // The margin goes into the stored extreme, and later samples are compared with that: 1000
    // stores 1050, 1020 then changes nothing, 1100 stores 1155. Both extremes start at 0, so the
    // range always includes zero.
    auto withMargin = [&b](double y) {
        if (y > b.MAX_CH)
            b.MAX_CH = y >= 1 ? y * 1.05 : y * 0.95;
        if (y < b.MIN_CH)
            b.MIN_CH = y < 0 ? y * 1.05 : y * 0.95;
    };
    switch (p_.sums) {
    case TOscSums::prm:
        b.EFF_FCHS += x * x;
        // With a triggered order and no auto repeat the history does not affect the extremes,
        // though its squares still count in the RMS.
        if (AUTO_REPEAT || BLANK_OSC.MODE_SYNC == SYNC_AUTO || s > OSC_HISTORY)
            withMargin(x);
        break;
    case TOscSums::prd:
        withMargin(x);
        break;
    case TOscSums::bmk:
        b.MAX_CH = std::max(b.MAX_CH, x);
        b.MIN_CH = std::min(b.MIN_CH, x);
        break;
    }
}

void TOscRecorder::distribute(int count)
{
    count = std::clamp(count, 0, int(RD_OSC_TOTAL.size()));
    // The channel count is a divisor below; an order outside 1…8 leaves the beams as they are.
    const int n = BLANK_OSC.NUM_CH;
    if (n < 1 || n > OSC_CHANNELS)
        return;
    const bool history = historyRead();
    const int h = history ? OSC_HISTORY_WORDS : 0;
    const int base = history ? OSC_HISTORY : 0;
    // Fresh buffers of the length this recording fills: the views keep the
    // previous ones until they are given these.
    const int post = std::max(0, count - h);
    const int hist = std::min(count, h);
    for (int c = 0; c < OSC_CHANNELS; ++c) {
        TOscBeam& b = beams[size_t(c)];
        if (!b.set)
            continue;
        // Rounds up per channel, as the first channels get the remainder: 10 words after the
        // history for 3 channels make 4, 3 and 3 samples. A beam beyond the ordered channels gets
        // an empty buffer.
        size_t len = 0;
        if (c < n) {
            if (hist > c)
                len = size_t((hist - c + OSC_CHANNELS - 1) / OSC_CHANNELS);
            if (post > c)
                len = size_t(base + (post - c + n - 1) / n);
        }
        b.F = std::make_shared<std::vector<int32_t>>(std::min<size_t>(len, OSC_BEAM_SAMPLES), 0);
        resetSums(b);
    }
    const int32_t* w = RD_OSC_TOTAL.data();
    // The history interleaves all 8 channels whatever was ordered: word 9 is sample 1 of channel
    // 1. Words of channels not ordered are skipped.
    for (int i = 0; i < hist; ++i) {
        const int c = i % OSC_CHANNELS;
        if (c < n)
            WRITE_CH(c, i / OSC_CHANNELS, w[i]);
    }
    // From here only the ordered channels interleave: with 3 of them, q = 7 is channel 1, sample
    // base + 2.
    for (int i = h; i < count; ++i) {
        const int q = i - h;
        WRITE_CH(q % n, base + q / n, w[i]);
    }
}

// Callers divide without checking, so an unusable KMSHT falls back to 1000.
double TOscRecorder::divisor() const
{
    if (p_.curvesByKmsht)
        return KMSHT > 0 && std::isfinite(KMSHT) ? KMSHT : RAW_SCALE;
    return RAW_SCALE;
}

TBeamSource TOscRecorder::beamSource(int k) const
{
    TBeamSource s;
    // Shares the buffer instead of copying it; distribute replaces the pointer, so a source handed
    // out earlier keeps its old samples.
    if (k >= 0 && k < OSC_CHANNELS && beams[size_t(k)].set)
        s.samples = beams[size_t(k)].F;
    s.step = TD_NCH;
    s.origin = 0;
    s.divisor = divisor();
    s.style = CURRENT_VIEW;
    return s;
}

double TOscRecorder::curveValue(int k, double x) const
{
    if (!(TD_NCH > 0))
        return 0;
    return beamSource(k).value(x);
}

TOscRange TOscRecorder::range(int k) const
{
    TOscRange r;
    if (k < 0 || k >= OSC_CHANNELS || !beams[size_t(k)].set)
        return r;
    const TOscBeam& b = beams[size_t(k)];
    const double d = divisor();
    const double mx = b.MAX_CH / d;
    const double mn = b.MIN_CH / d;
    // The top margin is taken from the already lowered bottom: extremes 0 and 100 give -5 and
    // 105.25.
    r.bottom = mn - 0.05 * (mx - mn);
    r.top = mx + 0.05 * (mx - r.bottom);
    // The extremes start at 0, so they coincide only when no counted sample moved them; a beam
    // without samples stays at 0…0.
    if (r.top == r.bottom && b.F && !b.F->empty()) {
        r.bottom -= 1;
        r.top += 1;
    }
    return r;
}

std::optional<double> TOscRecorder::rms(int k) const
{
    // Squares are summed only under the prm rule, so the other profiles have no RMS.
    if (k < 0 || k >= OSC_CHANNELS || !beams[size_t(k)].set || p_.sums != TOscSums::prm)
        return std::nullopt;
    const TOscBeam& b = beams[size_t(k)];
    if (b.N <= 0)
        return std::nullopt;
    double v = std::sqrt(b.EFF_FCHS / double(b.N));
    if (KMSHT != RAW_SCALE && KMSHT > 0)
        v /= KMSHT;
    return v;
}

QString TOscRecorder::voltmeterText(int k) const
{
    if (k < 0 || k >= OSC_CHANNELS || !beams[size_t(k)].set)
        return {};
    // A beam without counted samples reads 0.000; only a missing beam gives an empty text.
    const double v = rms(k).value_or(0.0);
    QString t = beams[size_t(k)].luch.name().leftJustified(12, QLatin1Char(' ')) + QLatin1Char('=');
    t += FORMAT(u"%7.3f", {v});
    if (KMSHT != RAW_SCALE)
        t += QStringLiteral(" мВ.");
    return t;
}

int TOscRecorder::shownSamples(int oneOsc) const
{
    // Unlike historyRead, this also leaves the history off the scale during auto repeat, unless
    // the profile always has it.
    const bool history = p_.alwaysHistory || (!AUTO_REPEAT && BLANK_OSC.MODE_SYNC != SYNC_AUTO);
    return std::max(0, oneOsc) + (history ? OSC_HISTORY : 0);
}

bool TOscRecorder::applyTimeRange()
{
    if (BLANK_OSC.NUM_CH == 0)
        return false;
    // Updated even when false is returned. An unchanged full range returns early, which keeps the
    // user's zoom.
    TD_NCH = BLANK_OSC.td();
    const double full = shownSamples(ONE_OSC_WITHOUT_HISTORY) * TD_NCH;
    if (!(full > 0) || full == WIN.MAX_RASTR)
        return false;
    WIN.setFull(full);
    return true;
}

bool TOscRecorder::applySetup(const TOscBeams& cells, int mode, uint16_t threshold, uint16_t divFd, int size)
{
    int filled = 0;
    for (int i = 0; i < OSC_CHANNELS; ++i)
        filled += cells[size_t(i)].used() ? 1 : 0;
    // Leaves everything unchanged, and guarantees a non-zero divisor for the size limit below.
    if (filled == 0)
        return false;
    TBlank_osc o = BLANK_OSC;
    o.ADDR_LUTCH.fill(0);
    o.ARR_IND.fill(0);
    // Filled slots are packed into consecutive channels and ARR_IND remembers their origin: slots
    // 0, 2 and 5 become channels 0, 1 and 2 with ARR_IND 0, 2, 5.
    int k = 0;
    for (int i = 0; i < OSC_CHANNELS; ++i) {
        if (!cells[size_t(i)].used())
            continue;
        o.ADDR_LUTCH[size_t(k)] = cells[size_t(i)].ADDR_LUTCH;
        o.ARR_IND[size_t(k)] = i;
        ++k;
    }
    o.ADDR_SYNC = cells[OSC_TRIGGER].ADDR_LUTCH;
    if (mode >= SYNC_AUTO && mode <= SYNC_FALL)
        o.MODE_SYNC = uint16_t(mode);
    o.POROG_PUSK = threshold;
    o.DIV_FD = divFd;
    o.NUM_CH = uint16_t(filled);
    BLANK_OSC = o;

    dropBeams();
    REGISTR_LUCH = {};
    COUNT_LUCH = 0;
    for (int i = 0; i < OSC_CHANNELS; ++i) {
        TRegistrator_luch b = cells[size_t(i)];
        if (!b.used())
            continue;
        // Graph and position follow the slot, not the packed channel: slot 5 is beam 1 of graph 2.
        b.NUM_GRAPH = i / 2;
        b.NUM_LUCH = i % 2;
        INIT(b);
    }
    // Put back after the registry was cleared; it bypasses INIT because the trigger is not a beam.
    REGISTR_LUCH[OSC_TRIGGER] = cells[OSC_TRIGGER];
    // Limits the size so that all channels together fit in OSC_MAX_WORDS.
    ONE_OSC_WITHOUT_HISTORY = std::clamp(size, 0, OSC_MAX_WORDS / filled);
    OSC_LOADED = false;
    return true;
}

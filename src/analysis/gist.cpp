/*
 * Models bar indicators without drawing them: raw values go in through setters that bound them,
 * and pixel geometry, label texts and state bytes come out. TGist keeps a level and limits for
 * each bar and scales them by a common bound; TLogGist adds one decibel reading to it, while
 * TGistPrd is a separate chart of tones by frequency and amplitude. Pixel values are worked out
 * from the raw ones on request, but a lamp is stored because it depends on its earlier state, so
 * changes to its inputs must refresh it. Statistics run in order: mark bars, collect while
 * enabled, disable, then accumulate. Loading fills a copy and replaces the object only once the
 * input has passed.
 */
#include "analysis/gist.h"
#include "model/bytes.h"
#include "model/format.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Compared as int before any cast to size_t, since a negative index would otherwise turn into a
// huge one.
bool validIndex(int i)
{
    return i >= 0 && i < MAX_FILTERS;
}

// NaN gives 0, and the clamp to ±1e9 keeps the result inside int, so a tiny scale or a huge level
// cannot overflow the conversion. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundToInt(double v)
{
    if (!(v == v))
        return 0;
    return int(std::lround(std::clamp(v, -1.0e9, 1.0e9)));
}

// Stops at INT32_MAX, because signed overflow is undefined and a wrapped negative count would be
// refused by readGistPart.
int32_t saturatingInc(int32_t v)
{
    return v < INT32_MAX ? v + 1 : v;
}

double readF64(TByteReader& r)
{
    // The low word is read in its own statement: within one expression the two reads could run in
    // either order and swap the halves.
    const uint64_t lo = r.u32();
    const uint64_t v = lo | (uint64_t(r.u32()) << 32);
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}

// Stores the bit pattern, low word first, to match readF64. Copying with memcpy avoids reading the
// double through a pointer of another type.
void writeF64(TByteWriter& w, double d)
{
    uint64_t v;
    std::memcpy(&v, &d, 8);
    w.u32(uint32_t(v));
    w.u32(uint32_t(v >> 32));
}

// Limits a position in both directions; negative coordinates are allowed.
bool sane(int v)
{
    return v >= -GIST_MAX_SIZE && v <= GIST_MAX_SIZE;
}

} // namespace

// ---------------------------------------------------------------------------
// TGist

TGist::TGist(int count)
{
    // The count comes first because CLEARCUR zeroes only the bars in use.
    SETCOUNT(count);
    CLEARCUR(true);
}

void TGist::SETCOUNT(int v)
{
    fcount_ = std::clamp(v, 0, MAX_FILTERS);
}

// Returns false both for a bound that is too small and for one already set, so false does not
// always mean refusal. A new bound changes every pixel length, hence the lamp refresh.
bool TGist::SETBOUND(int32_t v)
{
    if (v < GIST_MIN_BOUND || v == fbound_)
        return false;
    fbound_ = v;
    updateLamps();
    return true;
}

// Multiplies in double, so a large level times the width cannot overflow an integer. With a bound
// of 1000 and a 200 pixel area, 255 becomes 51. The result is not clamped; callers that draw do
// that themselves.
int TGist::toPixels(int64_t raw) const
{
    return roundToInt(double(raw) * LMAX() / fbound_);
}

// A level above the bound is drawn as a full bar, while FCUR still gives the raw value.
int TGist::LCUR(int index) const
{
    if (!validIndex(index))
        return 0;
    return std::clamp(toPixels(fcur_[size_t(index)]), 0, LMAX());
}

bool TGist::BLIMPA(int index) const
{
    return validIndex(index) && blimpa_[size_t(index)];
}

// Switches with hysteresis, in pixels rather than raw units. With limits at 60 and 40 pixels the
// lamp lights at 61, stays lit at 41 and goes out at 40. A limit that rounds to less than one
// pixel keeps the lamp off. The old lamp state is an input, so the order in which levels arrive
// matters.
void TGist::updateLamp(int i)
{
    const size_t k = size_t(i);
    const int cur = LCUR(i);
    const int lim = toPixels(flimpa_[k]);
    blimpa_[k] = lim >= 1 && (cur > lim || (blimpa_[k] && cur > toPixels(flimpaLo_[k])));
}

void TGist::updateLamps()
{
    for (int i = 0; i < MAX_FILTERS; ++i)
        updateLamp(i);
}

// Returns true only if the bar length or the lamp changed. With 200 pixels for a bound of 10000,
// going from 1000 to 1010 stores the new level but returns false, as both are 20 pixels.
bool TGist::SETCUR(int index, int32_t vol)
{
    if (!validIndex(index))
        return false;
    const int oldLen = LCUR(index);
    const bool oldLamp = blimpa_[size_t(index)];
    fcur_[size_t(index)] = std::clamp(vol, 0, GIST_MAX_LEVEL);
    updateLamp(index);
    return LCUR(index) != oldLen || blimpa_[size_t(index)] != oldLamp;
}

int32_t TGist::FCUR(int index) const
{
    return validIndex(index) ? fcur_[size_t(index)] : 0;
}

void TGist::CLEARCUR(bool defLimits)
{
    for (int i = 0; i < fcount_; ++i)
        fcur_[size_t(i)] = 0;
    if (defLimits)
        SETDEFLIMITS();
    updateLamps();
}

// Sets limits for all MAX_FILTERS bars, used or not, as shares of the bound: 1000 gives 600, 300
// and 400. The lower lamp limit has no default of its own and is only pulled down where it would
// exceed the upper one.
void TGist::SETDEFLIMITS()
{
    for (size_t i = 0; i < size_t(MAX_FILTERS); ++i) {
        flimpa_[i] = roundToInt(0.6 * fbound_);
        flimtwo_[i] = roundToInt(0.3 * fbound_);
        flimbl_[i] = roundToInt(0.4 * fbound_);
        flimpaLo_[i] = std::min(flimpaLo_[i], flimpa_[i]);
    }
    updateLamps();
}

// Keeps 0 <= lower limit <= upper limit <= bound at the time of the call. Lowering the upper limit
// drags the lower one down, but raising it again does not restore it.
void TGist::SETLIMPA(int index, int32_t vol)
{
    if (!validIndex(index))
        return;
    const size_t k = size_t(index);
    flimpa_[k] = std::clamp(vol, 0, fbound_);
    flimpaLo_[k] = std::min(flimpaLo_[k], flimpa_[k]);
    updateLamp(index);
}

// Clamped to the present upper limit, so when both change, SETLIMPA has to be called first or a
// higher value is cut off.
void TGist::SETLIMPA_LO(int index, int32_t vol)
{
    if (!validIndex(index))
        return;
    flimpaLo_[size_t(index)] = std::clamp(vol, 0, flimpa_[size_t(index)]);
    updateLamp(index);
}

void TGist::SETLIMTWO(int index, int32_t vol)
{
    if (validIndex(index))
        flimtwo_[size_t(index)] = std::clamp(vol, 0, fbound_);
}

void TGist::SETLIMBLK(int index, int32_t vol)
{
    if (validIndex(index))
        flimbl_[size_t(index)] = std::clamp(vol, 0, fbound_);
}

int32_t TGist::GETLIMPA(int index) const
{
    return validIndex(index) ? flimpa_[size_t(index)] : 0;
}
int32_t TGist::GETLIMPA_LO(int index) const
{
    return validIndex(index) ? flimpaLo_[size_t(index)] : 0;
}
int32_t TGist::GETLIMTWO(int index) const
{
    return validIndex(index) ? flimtwo_[size_t(index)] : 0;
}
int32_t TGist::GETLIMBLK(int index) const
{
    return validIndex(index) ? flimbl_[size_t(index)] : 0;
}

// Position and size are judged separately: a bad position is ignored while a good size is still
// taken, and the other way round. Lamps compare pixel lengths, so a new size may switch them.
void TGist::SETPOSSIZE(int l, int t, int w, int h)
{
    if (sane(l) && sane(t)) {
        fleft_ = l;
        ftop_ = t;
    }
    if (w >= GIST_SIDE && h >= GIST_MIN_HEIGHT && w <= GIST_MAX_SIZE && h <= GIST_MAX_SIZE) {
        fwidth_ = w;
        fheight_ = h;
        updateLamps();
    }
}

// Counts the rows that fit whole above the scale strip; a row cut off by it is not counted.
int TGist::rowsShown() const
{
    int n = 0;
    while (n < fcount_ && TOP_IND + STEP_IND * n + HEIGHT_IND <= fheight_ - HEIGHT_SCALE)
        ++n;
    return n;
}

// Gives eleven marks, one for each text of scaleLabels. Each is computed from zero rather than
// from the mark before, so rounding errors do not add up.
std::vector<int> TGist::scaleXs() const
{
    std::vector<int> xs;
    for (int k = 0; k <= 10; ++k)
        xs.push_back(LEFT_IND + roundToInt(k * (fbound_ / 10.0) * FMX()));
    return xs;
}

QStringList TGist::scaleLabels() const
{
    // On a narrow bar area the texts are left out, though scaleXs still gives the marks.
    if (LMAX() < WIDTH_IND)
        return {};
    QStringList out{QStringLiteral("0")};
    for (int k = 1; k <= 9; ++k)
        out << QStringLiteral("0.%1").arg(k);
    out << QStringLiteral("1.0");
    return out;
}

// Numbers bars from one with two digits: index 0 gives " Ф 01".
QString TGist::CAPTION(int index)
{
    return QStringLiteral(" Ф %1").arg(index + 1, 2, 10, QLatin1Char('0'));
}

// Gathers all that is needed to draw one row. An index outside the array gives a default plan; one
// that is valid but beyond the count in use still gets a full plan, so the caller chooses the
// rows.
TGistRowPlan TGist::rowPlan(int index) const
{
    TGistRowPlan p;
    if (!validIndex(index))
        return p;
    const size_t k = size_t(index);
    const int lmax = LMAX();
    p.index = index;
    p.y = TOP_IND + STEP_IND * index;
    p.lamp = QRect(WIDTH_SPACE, p.y + 2, 10, 10);
    p.caption = QRect(LEFT_CAP, p.y, WIDTH_CAP, HEIGHT_IND);
    p.captionText = CAPTION(index);
    p.area = QRect(LEFT_IND, p.y, lmax, HEIGHT_IND);
    p.bar = LCUR(index);
    // Limits are clamped here because toPixels may go past the area if the bound was lowered after
    // they were set.
    p.limpa = std::clamp(toPixels(flimpa_[k]), 0, lmax);
    p.limpaLo = std::clamp(toPixels(flimpaLo_[k]), 0, lmax);
    p.limtwo = std::clamp(toPixels(flimtwo_[k]), 0, lmax);
    p.limbl = std::clamp(toPixels(flimbl_[k]), 0, lmax);
    p.lit = blimpa_[k];
    // Taken from the drawn length and truncated, so the text agrees with the bar: 50 of 150 pixels
    // shows 33 %. The test avoids dividing by a zero width.
    p.percent = QString::number(lmax > 0 ? p.bar * 100 / lmax : 0) + QStringLiteral(" %");
    return p;
}

// --- Statistics ---

void TGist::CLEARSTAT(bool bflt)
{
    // The marks survive unless bflt is set, so a new collection can start on the same bars.
    fstat_.SIZE = 0;
    fstat_.GIST.fill(0);
    fstat_.SUM_GIST.fill(0);
    if (bflt) {
        fstat_.ACTIVE.fill(false);
        fstat_.NUM_FLT = 0;
    }
}

// A bar already marked is skipped, which keeps NUM_FLT equal to the number of set flags.
void TGist::ADD_FLT_STAT(int index)
{
    if (!validIndex(index) || fstat_.ACTIVE[size_t(index)])
        return;
    fstat_.ACTIVE[size_t(index)] = true;
    ++fstat_.NUM_FLT;
}

// Takes one sample of every marked bar. SIZE grows once per call, not once per bar, so with three
// marked bars ten calls add 30 to the bins and 10 to SIZE.
void TGist::STORAGESTAT()
{
    if (!fenStat_ || fstat_.NUM_FLT == 0)
        return;
    for (size_t i = 0; i < size_t(MAX_FILTERS); ++i) {
        if (!fstat_.ACTIVE[i])
            continue;
        // The bin is the whole percentage of the bound: 255 of 1000 falls in bin 25, and anything
        // past the top lands in the last bin. The 64-bit product keeps level × 100 from
        // overflowing.
        const int64_t bin = std::min<int64_t>(int64_t(fcur_[i]) * 100 / fbound_, N_STAT);
        fstat_.GIST[size_t(std::max<int64_t>(bin, 0))] = saturatingInc(fstat_.GIST[size_t(std::max<int64_t>(bin, 0))]);
    }
    fstat_.SIZE = saturatingInc(fstat_.SIZE);
}

// Does nothing while collection is still enabled, so SUM_GIST stays as it was until statistics are
// switched off and this is called.
void TGist::RESUMESTAT()
{
    if (fenStat_ || fstat_.SIZE == 0 || fstat_.NUM_FLT == 0)
        return;
    // SUM_GIST[k]: how often a level reached k % or more, the full bin included.
    int64_t sum = 0;
    // Running from the top bin down needs a single pass: 3 in the last bin and 2 in the one below
    // give sums of 3 and 5. The total is kept in 64 bits and capped only when stored.
    for (int k = N_STAT; k >= 0; --k) {
        sum += fstat_.GIST[size_t(k)];
        fstat_.SUM_GIST[size_t(k)] = int32_t(std::min<int64_t>(sum, INT32_MAX));
    }
}

int32_t TGist::GETSTAT(int index) const
{
    return index >= 0 && index <= N_STAT ? fstat_.GIST[size_t(index)] : 0;
}

int32_t TGist::GETSUMSTAT(int index) const
{
    return index >= 0 && index <= N_STAT ? fstat_.SUM_GIST[size_t(index)] : 0;
}

bool TGist::GET_ACTIVE(int index) const
{
    return validIndex(index) && fstat_.ACTIVE[size_t(index)];
}

// --- Serialised form ---

void TGist::writeGistPart(QByteArray& out, int32_t id, double fmx) const
{
    const qsizetype at = out.size();
    out.resize(at + qsizetype(SIZE));
    TByteWriter w(reinterpret_cast<uint8_t*>(out.data() + at), SIZE);
    w.i32(id);
    w.i32(fcount_);
    w.i32(fbound_);
    writeF64(w, fmx);
    w.u8(fenStat_ ? 1 : 0);
    w.i32(fleft_);
    w.i32(ftop_);
    w.i32(fwidth_);
    w.i32(fheight_);
    w.i32(LMAX());
    for (int32_t v : flimpa_)
        w.i32(v);
    for (int32_t v : flimtwo_)
        w.i32(v);
    for (int32_t v : flimbl_)
        w.i32(v);
    for (int32_t v : fcur_)
        w.i32(v);
    for (int i = 0; i < MAX_FILTERS; ++i)
        w.i32(LCUR(i));
    for (int32_t v : flimpa_)
        w.i32(toPixels(v));
    for (int32_t v : flimtwo_)
        w.i32(toPixels(v));
    for (int32_t v : flimbl_)
        w.i32(toPixels(v));
    for (bool a : fstat_.ACTIVE)
        w.u8(a ? 1 : 0);
    w.i32(fstat_.NUM_FLT);
    w.i32(fstat_.SIZE);
    for (int32_t v : fstat_.GIST)
        w.i32(v);
    for (int32_t v : fstat_.SUM_GIST)
        w.i32(v);
}

// Reads everything into locals and checks it before touching g, so a refusal here leaves g
// unchanged. Bytes past SIZE are ignored, which lets a longer record be passed whole.
bool TGist::readGistPart(std::span<const uint8_t> bytes, int32_t id, TGist& g) const
{
    if (bytes.size() < SIZE)
        return false;
    TByteReader r(bytes.data(), SIZE);
    if (r.i32() != id)
        return false;
    const int32_t count = r.i32();
    const int32_t bound = r.i32();
    (void)readF64(r); // pixels per unit: derived again from bound and width
    const bool enStat = r.u8() != 0;
    const int32_t left = r.i32();
    const int32_t top = r.i32();
    const int32_t width = r.i32();
    const int32_t height = r.i32();
    (void)r.i32(); // bar area width: derived
    std::array<int32_t, MAX_FILTERS> limpa{}, limtwo{}, limbl{}, cur{};
    // The order of the pointers is the order of the arrays in the record.
    for (auto* a : {&limpa, &limtwo, &limbl, &cur})
        for (int32_t& v : *a)
            v = r.i32();
    for (int k = 0; k < 4 * MAX_FILTERS; ++k)
        (void)r.i32(); // pixel forms: derived
    TStatistic st;
    for (bool& a : st.ACTIVE)
        a = r.u8() != 0;
    (void)r.i32(); // number of marked bars: counted again
    st.SIZE = r.i32();
    for (int32_t& v : st.GIST)
        v = r.i32();
    for (int32_t& v : st.SUM_GIST)
        v = r.i32();

    // Only counts, bound and statistics can refuse a record here. Limits, levels and geometry are
    // left to the setters, which clamp them or keep the old value.
    if (count < 0 || count > MAX_FILTERS || bound < GIST_MIN_BOUND || st.SIZE < 0)
        return false;
    for (int32_t v : st.GIST)
        if (v < 0)
            return false;
    for (int32_t v : st.SUM_GIST)
        if (v < 0)
            return false;

    g.SETCOUNT(count);
    // The bound goes before the limits, which are clamped to it, and the limits before the levels,
    // so each lamp is finally judged by the loaded limits. The lower lamp limit is the one g
    // already had, reduced if needed.
    g.SETBOUND(bound);
    g.SETEN_STAT(enStat);
    g.SETPOSSIZE(left, top, width, height);
    for (int i = 0; i < MAX_FILTERS; ++i) {
        g.SETLIMPA(i, limpa[size_t(i)]);
        g.SETLIMTWO(i, limtwo[size_t(i)]);
        g.SETLIMBLK(i, limbl[size_t(i)]);
        g.SETCUR(i, cur[size_t(i)]);
    }
    // Counted from the flags, so a wrong number in the record cannot break the match between the
    // two.
    st.NUM_FLT = int32_t(std::count(st.ACTIVE.begin(), st.ACTIVE.end(), true));
    g.fstat_ = st;
    return true;
}

QByteArray TGist::SAVESERIAL() const
{
    QByteArray out;
    writeGistPart(out, ID_CLASS, FMX());
    return out;
}

// Returns 0 on refusal and the class id on success; a refused record changes nothing.
int32_t TGist::LOADSERIAL(std::span<const uint8_t> bytes)
{
    TGist g(*this);
    if (!readGistPart(bytes, ID_CLASS, g))
        return 0;
    *this = g;
    return ID_CLASS;
}

// ---------------------------------------------------------------------------
// TLogGist

TLogGist::TLogGist() : TGist(1) { }

// A negative level counts as 0. The result tells whether the stored value changed.
bool TLogGist::SETKS(int32_t vol)
{
    vol = std::max(vol, 0);
    if (vol == fks_)
        return false;
    fks_ = vol;
    return true;
}

// Ignores zero and negative values and keeps the previous one, since this is the divisor in the
// decibel formula.
void TLogGist::SETSENSITIVE(int32_t vol)
{
    if (vol > 0)
        fsensitive_ = vol;
}

void TLogGist::SETCAPTION(const QString& vol)
{
    // An empty caption keeps the old one; a longer one is cut to ten characters.
    if (!vol.isEmpty())
        fcaption_ = vol.left(10);
}

void TLogGist::SET_LIMCS(int32_t vol)
{
    flimcs_ = std::max(vol, 0);
}

// Decibels relative to the sensitivity: ten times the sensitivity gives 20, an equal level 0. A
// level of 0 has no finite logarithm, so it gets a fixed -40.
std::optional<double> TLogGist::DB() const
{
    if (fsensitive_ <= 0)
        return std::nullopt;
    if (fks_ <= 0)
        return -40.0;
    return 20 * std::log10(double(fks_) / fsensitive_);
}

QString TLogGist::GET_DB() const
{
    const auto db = DB();
    if (!db)
        return {};
    return FORMAT(u"%.1f", {*db}) + QStringLiteral(" Дб");
}

// Turns a level into a bar length on the decibel scale, which begins SHIFT_RANGE below the
// sensitivity. A level equal to the sensitivity therefore ends SHIFT_RANGE × FMX() pixels from the
// left, and weaker ones shrink to 0. The reading and its limit both pass through here, so they
// share one scale.
int TLogGist::zapasOf(int64_t level) const
{
    if (fsensitive_ <= 0 || level <= 0)
        return 0;
    const double db = 20 * std::log10(double(level) / fsensitive_);
    return std::clamp(roundToInt((SHIFT_RANGE + db) * FMX()), 0, LMAX());
}

int TLogGist::GET_ZAPAS() const
{
    return zapasOf(fks_);
}

int TLogGist::GET_LIMCS() const
{
    return zapasOf(flimcs_);
}

// Fourteen marks, 2 dB apart, covering 26 dB; scaleLabels names the same steps starting from
// -SHIFT_RANGE.
std::vector<int> TLogGist::scaleXs() const
{
    std::vector<int> xs;
    for (int k = 0; k <= 13; ++k)
        xs.push_back(LEFT_IND + roundToInt(2 * k * FMX()));
    return xs;
}

QStringList TLogGist::scaleLabels() const
{
    QStringList out;
    if (LMAX() < WIDTH_IND)
        return out;
    for (int k = 0; k <= 13; ++k)
        out << QString::number(2 * k - SHIFT_RANGE);
    return out;
}

QByteArray TLogGist::SAVESERIAL() const
{
    QByteArray out;
    writeGistPart(out, ID_CLASS, FMX());
    const qsizetype at = out.size();
    // Four 32-bit fields follow the common part; the id is repeated so that loading can check this
    // tail as well.
    out.resize(at + 16);
    TByteWriter w(reinterpret_cast<uint8_t*>(out.data() + at), 16);
    w.i32(ID_CLASS);
    w.i32(fks_);
    w.i32(fsensitive_);
    w.i32(flimcs_);
    return out;
}

int32_t TLogGist::LOADSERIAL(std::span<const uint8_t> bytes)
{
    if (bytes.size() < SIZE)
        return 0;
    // The tail is checked after the common part has already been put into g, so working on a copy
    // is what keeps this object whole if the second id is wrong.
    TLogGist g(*this);
    if (!readGistPart(bytes, ID_CLASS, g))
        return 0;
    TByteReader r(bytes.data() + TGist::SIZE, SIZE - TGist::SIZE);
    if (r.i32() != ID_CLASS)
        return 0;
    g.SETKS(r.i32());
    g.SETSENSITIVE(r.i32());
    g.SET_LIMCS(r.i32());
    *this = g;
    return ID_CLASS;
}

// ---------------------------------------------------------------------------
// TGistPrd

TGistPrd::TGistPrd(int count)
{
    SETCOUNT(count);
}

// An out-of-range count is ignored, not clamped as in TGist.
void TGistPrd::SETCOUNT(int v)
{
    if (v >= 0 && v <= N_AMP)
        fcount_ = v;
}

// Amplitudes already stored are not cut to a lower bound; bars() leaves out those that exceed it.
bool TGistPrd::SETBOUND(int32_t v)
{
    if (v < 0 || v > DEF_AMPL_MAX || v == fbound_)
        return false;
    fbound_ = v;
    return true;
}

bool TGistPrd::SETFREQ(int index, int32_t vol)
{
    if (index < 0 || index >= N_FREQ || vol < 0 || vol > DEF_FREQ_MAX || ffreq_[size_t(index)] == vol)
        return false;
    ffreq_[size_t(index)] = vol;
    return true;
}

bool TGistPrd::SETAMP(int index, int32_t vol)
{
    if (index < 0 || index >= N_AMP || vol < 0)
        return false;
    // Too large an amplitude is cut to the bound, whereas a negative one is refused above.
    vol = std::min(vol, fbound_);
    if (famp_[size_t(index)] == vol)
        return false;
    famp_[size_t(index)] = vol;
    return true;
}

// Sets both halves of a tone. A frequency outside the range becomes 0, which bars() does not draw,
// so the old frequency cannot linger beside a new amplitude.
bool TGistPrd::SETTONE(int index, int64_t freqHz, int32_t amp)
{
    if (index < 0 || index >= N_AMP)
        return false;
    const int32_t f = freqHz >= 0 && freqHz <= DEF_FREQ_MAX ? int32_t(freqHz) : 0;
    // Both setters run before the results are joined; calling them inside the || would skip the
    // amplitude whenever the frequency had changed.
    const bool a = SETFREQ(index, f);
    const bool b = SETAMP(index, std::max(amp, 0));
    return a || b;
}

int32_t TGistPrd::FREQ(int index) const
{
    return index >= 0 && index < N_FREQ ? ffreq_[size_t(index)] : 0;
}

int32_t TGistPrd::AMP(int index) const
{
    return index >= 0 && index < N_AMP ? famp_[size_t(index)] : 0;
}

void TGistPrd::CLEAR()
{
    ffreq_.fill(0);
    famp_.fill(0);
}

void TGistPrd::SETPOSSIZE(int l, int t, int w, int h)
{
    if (sane(l) && sane(t)) {
        fleft_ = l;
        ftop_ = t;
    }
    // A zero size is accepted here, unlike in TGist.
    if (w >= 0 && h >= 0 && w <= GIST_MAX_SIZE && h <= GIST_MAX_SIZE) {
        fwidth_ = w;
        fheight_ = h;
    }
}

// Marks run from the top downwards, so the first belongs to the label 1.0 and the last to 0.
// Without a vertical scale both lists are empty.
std::vector<int> TGistPrd::amplitudeYs() const
{
    std::vector<int> ys;
    if (FMA() == 0)
        return ys;
    for (int k = 0; k <= 10; ++k)
        ys.push_back(plot().top() + roundToInt(k * (fbound_ / 10.0) * FMA()));
    return ys;
}

QStringList TGistPrd::amplitudeLabels() const
{
    if (FMA() == 0)
        return {};
    QStringList out{QStringLiteral("1.0")};
    for (int k = 1; k <= 9; ++k)
        out << QStringLiteral("0.%1").arg(10 - k);
    out << QStringLiteral("0");
    return out;
}

// Five marks, from 0 to 4000 Hz in steps of 1000, in step with frequencyLabels.
std::vector<int> TGistPrd::frequencyXs() const
{
    std::vector<int> xs;
    for (int k = 0; k <= 4; ++k)
        xs.push_back(plot().left() + roundToInt(k * 1000 * FMF()));
    return xs;
}

QStringList TGistPrd::frequencyLabels() const
{
    QStringList out{QStringLiteral("0")};
    for (int k = 1; k <= 4; ++k)
        out << QString::number(k * 1000) + QStringLiteral(" Гц");
    return out;
}

// Leaves out tones without a usable frequency or amplitude, so the result may be shorter than the
// count; each bar carries its own index for that reason.
std::vector<TToneBar> TGistPrd::bars() const
{
    std::vector<TToneBar> out;
    if (!paintable() || FMA() == 0)
        return out;
    const QRect p = plot();
    for (int i = 0; i < std::min(fcount_, N_AMP); ++i) {
        const int32_t f = ffreq_[size_t(i)];
        const int32_t a = famp_[size_t(i)];
        if (f <= 0 || f > DEF_FREQ_MAX || a <= 0 || a > fbound_)
            continue;
        const int x = p.left() + roundToInt(f * FMF());
        const int h = roundToInt(a * FMA());
        // The bar is 12 pixels wide, centred on its frequency, and stands on the bottom of the
        // plot: in a plot 200 high, a bar of 50 starts 150 below the top.
        out.push_back({i, QRect(x - 6, p.top() + p.height() - h, 12, h), QString::number(f) + QStringLiteral(" Гц")});
    }
    return out;
}

QByteArray TGistPrd::SAVESERIAL() const
{
    QByteArray out(qsizetype(SIZE), '\0');
    TByteWriter w(reinterpret_cast<uint8_t*>(out.data()), SIZE);
    w.i32(ID_CLASS);
    w.i32(fcount_);
    w.i32(fbound_);
    writeF64(w, FMF());
    writeF64(w, FMA());
    for (int32_t v : ffreq_)
        w.i32(v);
    for (int32_t v : famp_)
        w.i32(v);
    return out;
}

int32_t TGistPrd::LOADSERIAL(std::span<const uint8_t> bytes)
{
    if (bytes.size() < SIZE)
        return 0;
    TByteReader r(bytes.data(), SIZE);
    if (r.i32() != ID_CLASS)
        return 0;
    const int32_t count = r.i32();
    const int32_t bound = r.i32();
    (void)readF64(r); // scales: derived from the size and the bound
    (void)readF64(r);
    // A bad count or bound refuses the whole record, while bad tones are repaired one by one
    // below.
    if (count < 0 || count > N_AMP || bound < 0 || bound > DEF_AMPL_MAX)
        return 0;
    TGistPrd g(*this);
    g.SETCOUNT(count);
    // Must precede the amplitudes, which are clamped to this bound.
    g.SETBOUND(bound);
    for (int i = 0; i < N_FREQ; ++i) {
        const int32_t f = r.i32();
        // An out-of-range frequency becomes 0, so that tone is not drawn but the rest of the
        // record is kept.
        g.ffreq_[size_t(i)] = f >= 0 && f <= DEF_FREQ_MAX ? f : 0;
    }
    for (int i = 0; i < N_AMP; ++i)
        g.famp_[size_t(i)] = std::clamp(r.i32(), 0, g.fbound_);
    *this = g;
    return ID_CLASS;
}

// ---------------------------------------------------------------------------

TGistCounts GIST_COUNTS(uint8_t t)
{
    switch (t) {
    case 0:
    case 1:
        return {16, 0};
    case 4:
    case 5:
        return {5, 0};
    case 7:
    case 8:
    case 12:
    case 16:
    case 18:
        return {16, 16};
    case 9:
        return {7, 7};
    case 14:
        return {32, 32};
    case 15:
        return {11, 11};
    case 17:
        return {5, 5};
    case 19:
        return {15, 15};
    default: // 2, 3, 6, 10, 11, 13, 20 and above
        return {32, 0};
    }
}

/*
 * Moves recorder data between memory and fixed-layout binary files: recordings, the state records
 * of two windows and channel settings. On loading, READ_WHOLE fetches the bytes under a size cap,
 * a PARSE function decodes them into a local record and checks it, and a TAKE function installs
 * the accepted record in the recorder. Saving runs the other way, from a snapshot of the recorder
 * through bytes() to SAVE_WHOLE. The TAKE functions repeat almost none of the checks, so only a
 * parsed or otherwise checked record may reach them. Each read must keep the field order of its
 * write, because the files carry no field marks.
 */
#include "analysis/osc_files.h"

#include "analysis/gist_page.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

namespace {

constexpr double LIMIT = 1e9; // no time, height or scale of the windows comes near

// NaN must be stopped here: any ordering comparison with it is false, so a later test such as
// MIN_RASTR > MAX_RASTR would let it through.
bool inLimits(double v)
{
    return std::isfinite(v) && std::abs(v) <= LIMIT;
}

// Looks at the first element of every name, entries without an address included.
bool namesFit(const TOscBeams& beams)
{
    return std::all_of(
        beams.begin(), beams.end(), [](const TRegistrator_luch& b) { return b.NAME_LUCH[0] <= OSC_NAME_MAX; });
}

// Beams that are set up again: those of the first `count` entries that carry an address.
bool beamsFit(const TOscBeams& beams, int count)
{
    // Entries without an address are passed over. The second bound keeps the index inside the
    // array even if count is too large.
    for (int k = 0; k < count && k < OSC_CHANNELS; ++k)
        if (beams[size_t(k)].used() && !beams[size_t(k)].valid())
            return false;
    // Names are checked beyond count too, since the TAKE functions copy the whole beam array into
    // the recorder.
    return namesFit(beams);
}

// What the recorder windows take from a state record.
struct TWindowValues {
    // Both valid() methods fill this by position, so a changed order here must be repeated there;
    // two swapped doubles would still compile.
    double MIN, MAX, DELTA_X, MIN_RASTR, MAX_RASTR, HD, TD_NCH;
    // This and the other reference members point into the state record, so the object must not
    // outlive it. Both callers build it as a temporary for a single call.
    const std::array<double, 4>& KOEF_VIEW;
    int32_t COUNT_LUCH, ONE, STARTINDEX, CURRENT_VIEW;
    const TOscBeams& beams;
    const TBlank_osc& order;
};

bool windowValid(const TWindowValues& v)
{
    // This comes first so that the range tests below see finite numbers only.
    for (double d : {v.MIN, v.MAX, v.DELTA_X, v.MIN_RASTR, v.MAX_RASTR, v.HD, v.TD_NCH})
        if (!inLimits(d))
            return false;
    // Equal raster limits are accepted. MIN has no range test beyond the common limit, as loading
    // opens the window at 0 anyway.
    if (v.MIN_RASTR > v.MAX_RASTR || v.MAX < 0 || v.DELTA_X < 0)
        return false;
    // Zero is refused and the upper bound itself is accepted, so a period of exactly 65536 base
    // periods still passes.
    if (!(v.TD_NCH > 0) || v.TD_NCH > 65536 * OSC_BASE_TD)
        return false;
    if (v.HD < 0 || v.HD > 1e5)
        return false;
    for (double k : v.KOEF_VIEW)
        if (!std::isfinite(k) || k < 0 || k > 100)
            return false;
    if (v.COUNT_LUCH < 0 || v.COUNT_LUCH > OSC_CHANNELS || v.ONE < 0 || v.ONE > OSC_MAX_WORDS)
        return false;
    // STARTINDEX is a zero-based index, so the sample count itself is already out of range.
    // CURRENT_VIEW is later cast to TBeamStyle, hence only 0 and 1 are let in.
    if (v.STARTINDEX < 0 || v.STARTINDEX >= OSC_BEAM_SAMPLES || (v.CURRENT_VIEW != 0 && v.CURRENT_VIEW != 1))
        return false;
    return v.order.valid() && beamsFit(v.beams, v.COUNT_LUCH);
}

// Shared by both TAKE functions. A window saved as 2 to 5 reopens as 0 to 5: the right edge is
// kept, not the width.
void takeWindow(TOscRecorder& r, double max, double deltaX, double minRastr, double maxRastr)
{
    // The window's start is not kept between runs: it opens at 0.
    r.WIN.MIN_RASTR = minRastr;
    r.WIN.MAX_RASTR = maxRastr;
    r.WIN.MIN = 0;
    // Keeps the end from falling below the start just set to 0, even for a record that did not
    // pass windowValid.
    r.WIN.MAX = std::max(max, 0.0);
    r.WIN.DELTA_X = deltaX;
}

} // namespace

QString OSC_LOAD_ERROR(const QString& path)
{
    return QStringLiteral("ошибка загрузки файла: ") + QFileInfo(path).fileName();
}

QString OSC_SAVE_ERROR(const QString& path)
{
    return QStringLiteral("ошибка сохранения файла: ") + QFileInfo(path).fileName();
}

// An empty or short file still gives ok, so each parser must check the length itself. On a failure
// before the read, out keeps its old content.
TOscLoad READ_WHOLE(const QString& path, qint64 limit, QByteArray& out)
{
    QFile f(path);
    if (!f.exists())
        return TOscLoad::missing;
    if (!f.open(QIODevice::ReadOnly))
        return TOscLoad::readError;
    if (f.size() > limit)
        return TOscLoad::badSize;
    // One byte more than allowed is requested, so a file that grew after the size test is still
    // noticed. With a limit of 100, a file now 150 long yields 101 bytes and is refused.
    out = f.read(limit + 1);
    if (out.size() > limit)
        return TOscLoad::badSize;
    return TOscLoad::ok;
}

bool SAVE_WHOLE(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target at commit(). The chain stops at
    // the first failure, so after a short write there is no commit and the earlier file stays. The
    // error pointer may be null.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- ".osc"

QByteArray TOscFile::bytes() const
{
    // The buffer has its final length before writing, so SIZE must agree with the sum of the
    // fields written below.
    QByteArray b(qsizetype(SIZE), '\0');
    TByteWriter w(reinterpret_cast<uint8_t*>(b.data()), SIZE);
    BLANK_OSC.write(w);
    w.i32(COUNT_RD);
    // The word block has a fixed length in the file: a shorter recording is filled up with zeros
    // and words past OSC_TOTAL_WORDS are left out.
    for (size_t i = 0; i < size_t(OSC_TOTAL_WORDS); ++i)
        w.i32(i < WORDS.size() ? WORDS[i] : 0);
    writeBeams(w, REGISTR_LUCH);
    return b;
}

TOscLoad PARSE_OSC(const QByteArray& bytes, const TOscProfile& p, TOscFile& out)
{
    if (size_t(bytes.size()) != TOscFile::SIZE)
        return TOscLoad::badSize;
    // Decoding goes into a local record, so the caller's out stays untouched on every failure.
    TOscFile f;
    TByteReader r(reinterpret_cast<const uint8_t*>(bytes.constData()), TOscFile::SIZE);
    f.BLANK_OSC.read(r);
    f.COUNT_RD = r.i32();
    for (int32_t& w : f.WORDS)
        w = r.i32();
    readBeams(r, f.REGISTR_LUCH);

    const TBlank_osc& o = f.BLANK_OSC;
    // An order without channels is valid elsewhere but cannot describe a recording.
    if (!o.valid() || o.NUM_CH < 1)
        return TOscLoad::badValue;
    const bool history = OSC_HISTORY_READ(p, o);
    const int h = history ? OSC_HISTORY_WORDS : 0;
    const int cap = history ? OSC_REGION_HISTORY_MAX : OSC_REGION_AUTO_MAX;
    // The word count must respect three limits at once: the region's cap, the channels' share and
    // the buffer. With two channels and history, the share is 2 * OSC_MAX_WORDS +
    // OSC_HISTORY_WORDS.
    const int most = std::min({cap, int(o.NUM_CH) * OSC_MAX_WORDS + h, OSC_TOTAL_WORDS});
    if (f.COUNT_RD < 0 || f.COUNT_RD > most)
        return TOscLoad::badValue;
    if (!beamsFit(f.REGISTR_LUCH, o.NUM_CH))
        return TOscLoad::badValue;
    out = std::move(f);
    return TOscLoad::ok;
}

TOscLoad LOAD_OSC(const QString& path, const TOscProfile& p, TOscFile& out)
{
    QByteArray b;
    // The limit is the exact file size: longer files are refused while reading, shorter ones by
    // the size test in PARSE_OSC.
    const TOscLoad r = READ_WHOLE(path, qint64(TOscFile::SIZE), b);
    return r == TOscLoad::ok ? PARSE_OSC(b, p, out) : r;
}

bool SAVE_OSC(const QString& path, const TOscFile& f, QString* error)
{
    return SAVE_WHOLE(path, f.bytes(), error);
}

TOscFile OSC_FILE_OF(const TOscRecorder& r)
{
    TOscFile f;
    f.BLANK_OSC = r.BLANK_OSC;
    f.COUNT_RD = r.COUNT_RD;
    f.WORDS = r.RD_OSC_TOTAL;
    f.REGISTR_LUCH = r.REGISTR_LUCH;
    return f;
}

// A reading in progress has to be given up with TOscCycle::cancel as well, or its next stripes
// would be written over the loaded words.
void TAKE_OSC_FILE(TOscRecorder& r, const TOscFile& f)
{
    r.BLANK_OSC = f.BLANK_OSC;
    r.COUNT_RD = f.COUNT_RD;
    r.RD_OSC_TOTAL = f.WORDS;
    // TOscCycle::stripeAnswer writes into this buffer by offset and never enlarges it, so its full
    // length is restored here.
    r.RD_OSC_TOTAL.resize(OSC_TOTAL_WORDS, 0);
    r.REGISTR_LUCH = f.REGISTR_LUCH;
    // The lower bound of 1 keeps the divisions by n below from dividing by zero.
    const int n = std::clamp<int>(f.BLANK_OSC.NUM_CH, 1, OSC_CHANNELS);
    // The ordered channels are the beams; the trigger entry stays what it is.
    r.COUNT_LUCH = n;
    r.rebuildBeams();
    const int h = r.historyRead() ? OSC_HISTORY_WORDS : 0;
    // The history words are taken off before the rest is shared out: a count of h + 1000 with two
    // channels gives 500 each. A count smaller than the history gives 0, not a negative length.
    const int one = std::max(0, f.COUNT_RD - h) / n;
    r.ONE_OSC_WITHOUT_HISTORY = std::min(one, OSC_MAX_WORDS / n);
    // The time scale is the recording's own.
    r.TD_NCH = f.BLANK_OSC.td();
    // The full range is the shown samples times the sample period. If that comes to 0, as for an
    // empty recording, the window keeps the range it had.
    const double full = r.shownSamples(one) * r.TD_NCH;
    if (full > 0)
        r.WIN.setFull(full);
    r.STARTINDEX = 0;
    r.distributeRecording();
    // From here on, a cycle that stops or is cancelled while busy returns to shown instead of
    // idle.
    r.OSC_LOADED = true;
}

// ---------------------------------------------------------------- receiver state

void TPaPrmState::read(TByteReader& r)
{
    // Decodes without judging anything; valid() has to follow before the values are used. This
    // layout differs from the transmitter's: DELTA stands third among the doubles here, and
    // DELTA_X comes much later.
    ID_CLASS = r.i32();
    MIN = readDouble(r);
    MAX = readDouble(r);
    DELTA = readDouble(r);
    MIN_RASTR = readDouble(r);
    MAX_RASTR = readDouble(r);
    COUNT_LUCH = r.i32();
    HD = readDouble(r);
    Y_OLD = r.i32();
    ONE_OSC_WITHOUT_HISTORY = r.i32();
    for (double& k : KOEF_VIEW)
        k = readDouble(r);
    readBeams(r, REGISTR_LUCH);
    BLANK_OSC.read(r);
    ACTIVE = r.u8();
    STARTINDEX_PRM = r.i32();
    TD_NCH = readDouble(r);
    YMAX = readDouble(r);
    XMIN = readDouble(r);
    XMAX = readDouble(r);
    DELTA_X = readDouble(r);
    for (int32_t& v : VIEW_STYLE)
        v = r.i32();
    CURRENT_VIEW = r.i32();
    // Copied as raw bytes, and valid() does not look at them.
    r.bytes(CHK.data(), CHK.size());
    BOUND_GIST = r.i32();
    SECT_V = r.u8();
    KMSHT = readDouble(r);
    r.bytes(P_I.data(), P_I.size());
    N_ANALIZ_NOISE = r.i32();
    for (int32_t& v : N_FLT)
        v = r.i32();
    r.bytes(DP_I.data(), DP_I.size());
}

void TPaPrmState::write(TByteWriter& w) const
{
    w.i32(ID_CLASS);
    // The grouped loops must give the same sequence as the single reads in read().
    for (double v : {MIN, MAX, DELTA, MIN_RASTR, MAX_RASTR})
        writeDouble(w, v);
    w.i32(COUNT_LUCH);
    writeDouble(w, HD);
    w.i32(Y_OLD);
    w.i32(ONE_OSC_WITHOUT_HISTORY);
    for (double k : KOEF_VIEW)
        writeDouble(w, k);
    writeBeams(w, REGISTR_LUCH);
    BLANK_OSC.write(w);
    w.u8(ACTIVE);
    w.i32(STARTINDEX_PRM);
    writeDouble(w, TD_NCH);
    for (double v : {YMAX, XMIN, XMAX, DELTA_X})
        writeDouble(w, v);
    for (int32_t v : VIEW_STYLE)
        w.i32(v);
    w.i32(CURRENT_VIEW);
    w.bytes(CHK.data(), CHK.size());
    w.i32(BOUND_GIST);
    w.u8(SECT_V);
    writeDouble(w, KMSHT);
    w.bytes(P_I.data(), P_I.size());
    w.i32(N_ANALIZ_NOISE);
    for (int32_t v : N_FLT)
        w.i32(v);
    w.bytes(DP_I.data(), DP_I.size());
}

QByteArray TPaPrmState::bytes() const
{
    QByteArray b(qsizetype(SIZE), '\0');
    TByteWriter w(reinterpret_cast<uint8_t*>(b.data()), SIZE);
    write(w);
    return b;
}

bool TPaPrmState::valid() const
{
    // The identifier decides first, since the other fields mean nothing in a foreign record.
    if (ID_CLASS != ID)
        return false;
    for (double d : {DELTA, YMAX, XMIN, XMAX})
        if (!inLimits(d))
            return false;
    if (!inLimits(KMSHT) || !(KMSHT > 0))
        return false;
    // These values are cast to TBeamStyle when taken, so anything but 0 and 1 has to be refused
    // here.
    for (int32_t v : VIEW_STYLE)
        if (v != 0 && v != 1)
            return false;
    if (BOUND_GIST < GIST_MIN_BOUND || BOUND_GIST > MAX_LEV || SECT_V > 1)
        return false;
    return windowValid({MIN, MAX, DELTA_X, MIN_RASTR, MAX_RASTR, HD, TD_NCH, KOEF_VIEW, COUNT_LUCH,
        ONE_OSC_WITHOUT_HISTORY, STARTINDEX_PRM, CURRENT_VIEW, REGISTR_LUCH, BLANK_OSC});
}

// The state comes in by value and only part of it is overwritten. HD, KOEF_VIEW, YMAX, CHK, N_FLT
// and others pass through, so handing in the state loaded earlier keeps them in the file.
TPaPrmState PA_PRM_STATE_OF(const TOscRecorder& r, const TGistPrmPage& page, TPaPrmState s)
{
    s.ID_CLASS = TPaPrmState::ID;
    s.MIN = r.WIN.MIN;
    s.MAX = r.WIN.MAX;
    s.DELTA = r.WIN.DELTA;
    s.MIN_RASTR = r.WIN.MIN_RASTR;
    s.MAX_RASTR = r.WIN.MAX_RASTR;
    s.DELTA_X = r.WIN.DELTA_X;
    s.COUNT_LUCH = r.COUNT_LUCH;
    s.ONE_OSC_WITHOUT_HISTORY = r.ONE_OSC_WITHOUT_HISTORY;
    s.REGISTR_LUCH = r.REGISTR_LUCH;
    s.BLANK_OSC = r.BLANK_OSC;
    s.STARTINDEX_PRM = r.STARTINDEX;
    s.TD_NCH = r.TD_NCH;
    for (size_t i = 0; i < s.VIEW_STYLE.size(); ++i)
        s.VIEW_STYLE[i] = int32_t(r.VIEW_STYLE[i]);
    s.CURRENT_VIEW = int32_t(r.CURRENT_VIEW);
    s.BOUND_GIST = page.BOUND_GIST;
    s.SECT_V = page.sectionV() ? 1 : 0;
    s.KMSHT = r.KMSHT;
    return s;
}

// Expects a state that passed valid(), because the style casts below do not check. Fields such as
// HD and KOEF_VIEW are checked on loading but not handed to the recorder.
void TAKE_PA_PRM_STATE(const TPaPrmState& s, TOscRecorder& r, TGistPrmPage& page)
{
    takeWindow(r, s.MAX, s.DELTA_X, s.MIN_RASTR, s.MAX_RASTR);
    r.WIN.DELTA = s.DELTA;
    r.COUNT_LUCH = s.COUNT_LUCH;
    r.ONE_OSC_WITHOUT_HISTORY = s.ONE_OSC_WITHOUT_HISTORY;
    r.REGISTR_LUCH = s.REGISTR_LUCH;
    r.BLANK_OSC = s.BLANK_OSC;
    r.STARTINDEX = 0;
    r.TD_NCH = s.TD_NCH;
    // This loop runs over the recorder's array, the one in PA_PRM_STATE_OF over the record's, so
    // the two must have the same length.
    for (size_t i = 0; i < r.VIEW_STYLE.size(); ++i)
        r.VIEW_STYLE[i] = TBeamStyle(s.VIEW_STYLE[i]);
    r.CURRENT_VIEW = TBeamStyle(s.CURRENT_VIEW);
    r.KMSHT = s.KMSHT;
    page.BOUND_GIST = s.BOUND_GIST;
    page.selectSection(s.SECT_V != 0);
    // Comes last, when the count, beams, order and styles are all in place.
    r.rebuildBeams();
}

// ---------------------------------------------------------------- transmitter state

void TPaPrdState::read(TByteReader& r)
{
    // Here DELTA_X directly follows MAX, and the record ends with CURRENT_VIEW. Any change must be
    // made in write() too, and in SIZE if the length changes.
    ID_CLASS = r.i32();
    MIN = readDouble(r);
    MAX = readDouble(r);
    DELTA_X = readDouble(r);
    MIN_RASTR = readDouble(r);
    MAX_RASTR = readDouble(r);
    COUNT_LUCH = r.i32();
    HD = readDouble(r);
    ONE_OSC_WITHOUT_HISTORY = r.i32();
    for (double& k : KOEF_VIEW)
        k = readDouble(r);
    readBeams(r, REGISTR_LUCH);
    BLANK_OSC.read(r);
    STARTINDEX = r.i32();
    TD_NCH = readDouble(r);
    CURRENT_VIEW = r.i32();
}

void TPaPrdState::write(TByteWriter& w) const
{
    w.i32(ID_CLASS);
    for (double v : {MIN, MAX, DELTA_X, MIN_RASTR, MAX_RASTR})
        writeDouble(w, v);
    w.i32(COUNT_LUCH);
    writeDouble(w, HD);
    w.i32(ONE_OSC_WITHOUT_HISTORY);
    for (double k : KOEF_VIEW)
        writeDouble(w, k);
    writeBeams(w, REGISTR_LUCH);
    BLANK_OSC.write(w);
    w.i32(STARTINDEX);
    writeDouble(w, TD_NCH);
    w.i32(CURRENT_VIEW);
}

QByteArray TPaPrdState::bytes() const
{
    QByteArray b(qsizetype(SIZE), '\0');
    TByteWriter w(reinterpret_cast<uint8_t*>(b.data()), SIZE);
    write(w);
    return b;
}

bool TPaPrdState::valid() const
{
    // The identifier is compared before windowValid is called. The list follows the member order
    // of TWindowValues.
    return ID_CLASS == ID &&
        windowValid({MIN, MAX, DELTA_X, MIN_RASTR, MAX_RASTR, HD, TD_NCH, KOEF_VIEW, COUNT_LUCH,
            ONE_OSC_WITHOUT_HISTORY, STARTINDEX, CURRENT_VIEW, REGISTR_LUCH, BLANK_OSC});
}

// HD and KOEF_VIEW are not set from the recorder; they leave as they came in with s.
TPaPrdState PA_PRD_STATE_OF(const TOscRecorder& r, TPaPrdState s)
{
    s.ID_CLASS = TPaPrdState::ID;
    s.MIN = r.WIN.MIN;
    s.MAX = r.WIN.MAX;
    s.DELTA_X = r.WIN.DELTA_X;
    s.MIN_RASTR = r.WIN.MIN_RASTR;
    s.MAX_RASTR = r.WIN.MAX_RASTR;
    s.COUNT_LUCH = r.COUNT_LUCH;
    s.ONE_OSC_WITHOUT_HISTORY = r.ONE_OSC_WITHOUT_HISTORY;
    s.REGISTR_LUCH = r.REGISTR_LUCH;
    s.BLANK_OSC = r.BLANK_OSC;
    s.STARTINDEX = r.STARTINDEX;
    s.TD_NCH = r.TD_NCH;
    s.CURRENT_VIEW = int32_t(r.CURRENT_VIEW);
    return s;
}

void TAKE_PA_PRD_STATE(const TPaPrdState& s, TOscRecorder& r)
{
    takeWindow(r, s.MAX, s.DELTA_X, s.MIN_RASTR, s.MAX_RASTR);
    r.COUNT_LUCH = s.COUNT_LUCH;
    r.ONE_OSC_WITHOUT_HISTORY = s.ONE_OSC_WITHOUT_HISTORY;
    r.REGISTR_LUCH = s.REGISTR_LUCH;
    r.BLANK_OSC = s.BLANK_OSC;
    // The saved index is dropped, in step with the window, which also reopens at its start.
    r.STARTINDEX = 0;
    r.TD_NCH = s.TD_NCH;
    r.CURRENT_VIEW = TBeamStyle(s.CURRENT_VIEW);
    r.rebuildBeams();
}

// ---------------------------------------------------------------- whole state files

QString PA_PRM_STATE_FILE(const QString& filesFolder)
{
    // Only joins the names; whether the file exists shows up when it is read.
    return QDir(filesFolder).filePath(QStringLiteral("DEF_INI_FILE_pa_prm.dat"));
}

QString PA_PRD_STATE_FILE(const QString& filesFolder)
{
    return QDir(filesFolder).filePath(QStringLiteral("DEF_INI_FILE_pa_prd.dat"));
}

// The file holds the page's block followed directly by the recorder's record. The page is loaded
// first and on its own, so it may have changed even when the result is an error; out changes only
// on ok.
TOscLoad PARSE_PA_PRM_FILE(const QByteArray& bytes, TGistPrmPage& page, TPaPrmState& out)
{
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.constData());
    page.loadState(std::span<const uint8_t>(b, size_t(bytes.size())));
    const size_t at = TGistPrmPage::STATE_BYTES;
    if (size_t(bytes.size()) < at + 4)
        return TOscLoad::badSize;
    // The identifier is read alone, before the full length is demanded. A cut-off record with a
    // foreign identifier therefore gives badId, and one with the right identifier gives badSize.
    TByteReader id(b + at, 4);
    if (id.i32() != TPaPrmState::ID)
        return TOscLoad::badId;
    // The unsigned subtraction cannot wrap, as the earlier test proved at least at + 4 bytes.
    // Bytes after the record are ignored.
    if (size_t(bytes.size()) - at < TPaPrmState::SIZE)
        return TOscLoad::badSize;
    TPaPrmState s;
    TByteReader r(b + at, TPaPrmState::SIZE);
    s.read(r);
    if (!s.valid())
        return TOscLoad::badValue;
    out = s;
    return TOscLoad::ok;
}

TOscLoad PARSE_PA_PRD_FILE(const QByteArray& bytes, TGistPrd& chart, TPaPrdState& out)
{
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.constData());
    const size_t at = TGistPrd::SIZE;
    // The chart is loaded only when its whole block is there, but before the record behind it is
    // checked, so it can be updated although the call reports an error.
    if (size_t(bytes.size()) >= at)
        chart.LOADSERIAL(std::span<const uint8_t>(b, at));
    if (size_t(bytes.size()) < at + 4)
        return TOscLoad::badSize;
    TByteReader id(b + at, 4);
    if (id.i32() != TPaPrdState::ID)
        return TOscLoad::badId;
    if (size_t(bytes.size()) - at < TPaPrdState::SIZE)
        return TOscLoad::badSize;
    TPaPrdState s;
    TByteReader r(b + at, TPaPrdState::SIZE);
    s.read(r);
    if (!s.valid())
        return TOscLoad::badValue;
    out = s;
    return TOscLoad::ok;
}

QByteArray PA_PRM_FILE_BYTES(const TGistPrmPage& page, const TPaPrmState& s)
{
    // The page's part must be exactly STATE_BYTES long, because the parser looks for the record at
    // that offset.
    return page.storeState() + s.bytes();
}

QByteArray PA_PRD_FILE_BYTES(const TGistPrd& chart, const TPaPrdState& s)
{
    return chart.SAVESERIAL() + s.bytes();
}

// ---------------------------------------------------------------- channel settings

QByteArray TOscSettingsFile::bytes() const
{
    QByteArray b(qsizetype(SIZE), '\0');
    TByteWriter w(reinterpret_cast<uint8_t*>(b.data()), SIZE);
    // Five integers precede the slots; PARSE_OSC_SETTINGS reads them back in this order.
    w.i32(COUNT);
    w.i32(MODE);
    w.i32(POROG);
    w.i32(DIV_FD);
    w.i32(SIZE_OSC);
    writeBeams(w, SLOTS);
    return b;
}

TOscLoad PARSE_OSC_SETTINGS(const QByteArray& bytes, TOscSettingsFile& out)
{
    if (size_t(bytes.size()) != TOscSettingsFile::SIZE)
        return TOscLoad::badSize;
    TOscSettingsFile f;
    TByteReader r(reinterpret_cast<const uint8_t*>(bytes.constData()), TOscSettingsFile::SIZE);
    f.COUNT = r.i32();
    f.MODE = r.i32();
    f.POROG = r.i32();
    f.DIV_FD = r.i32();
    f.SIZE_OSC = r.i32();
    readBeams(r, f.SLOTS);
    // POROG and DIV_FD must fit 16 unsigned bits: 65535 passes, 65536 is refused. A COUNT of 0 is
    // accepted, and names are checked in all slots, whatever COUNT says.
    if (f.COUNT < 0 || f.COUNT > OSC_CHANNELS || f.POROG < 0 || f.POROG > 0xFFFF || f.DIV_FD < 0 || f.DIV_FD > 0xFFFF ||
        f.SIZE_OSC < 0 || f.SIZE_OSC > OSC_MAX_WORDS || !namesFit(f.SLOTS))
        return TOscLoad::badValue;
    out = f;
    return TOscLoad::ok;
}

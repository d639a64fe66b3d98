/*
 * Moves the analysis window's settings between a fixed-length record, its file and a TOscRecorder.
 * On the way in, LOAD_BMK_PA_PRM_STATE reads the file, PARSE_BMK_PA_PRM_STATE decodes and checks
 * it, and TAKE_BMK_PA_PRM_STATE hands the values to the recorder. On the way out,
 * BMK_PA_PRM_STATE_OF collects them and SAVE_BMK_PA_PRM_STATE writes them. The member read and
 * write functions must go through the fields in the same order, because that order is the file
 * format. TAKE_BMK_PA_PRM_STATE does no range checks, so a record from outside has to pass the
 * parser first.
 */
#include "auxiliary/bmk_pa_prm_state.h"
#include "analysis/osc_recorder.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>
#include <cstring>

namespace {

// Joins the bytes low first, whatever the host byte order or alignment: 03 B9 gives 0xB903.
uint16_t word(const uint8_t* b)
{
    return uint16_t(b[0] | b[1] << 8);
}
// Widens each byte to unsigned before shifting, as a top byte of 0x80 or more would not fit a
// shifted int. FF FF FF FF gives -1, which the index checks below refuse.
int32_t long32(const uint8_t* b)
{
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

// Offsets inside a beam and inside the order.
constexpr size_t BEAM_ADDR = 0, BEAM_GRAPH = 2, BEAM_LUCH = 6, BEAM_NAME = 10;
// The eight 4-byte slots from ORDER_ARR_IND end at 26 + 32 = 58, exactly the order's size.
constexpr size_t ORDER_SYNC = 16, ORDER_MODE = 18, ORDER_POROG = 20, ORDER_NUM_CH = 24, ORDER_ARR_IND = 26;
// Longest text a name may claim; its length byte stands just before the characters.
constexpr uint8_t MAX_NAME = 40;

bool inRange(double v, double lo, double hi)
{
    return std::isfinite(v) && v >= lo && v <= hi;
}

bool valuesSafe(const TBmkPaPrmState& s)
{
    // Must come first: a NaN makes the comparisons below false, so MIN > MAX alone would let it
    // through.
    for (double v :
        {s.MIN, s.MAX, s.DELTA, s.MIN_RASTR, s.MAX_RASTR, s.HD, s.TD_NCH, s.YMAX, s.XMIN, s.XMAX, s.DELTA_X, s.KMSHT})
        if (!std::isfinite(v))
            return false;
    // Equal limits pass here; TAKE_BMK_PA_PRM_STATE handles an empty visible window itself.
    if (s.MIN > s.MAX || s.MIN_RASTR > s.MAX_RASTR || s.DELTA < 0 || s.DELTA_X < 0)
        return false;
    // The upper limit is 65536 · 0.03125 = 2048 ms per sample. KMSHT may have either sign but not
    // be zero.
    if (!(s.TD_NCH > 0.0) || s.TD_NCH > 65536 * BMK_TD_NCH || s.KMSHT == 0.0)
        return false;
    if (!inRange(s.HD, 0.0, 1.0e5))
        return false;
    for (double k : s.KOEF_VIEW)
        if (!inRange(k, 0.0, 100.0))
            return false;
    if (s.COUNT_LUCH < 0 || s.COUNT_LUCH > BMK_MAX_CHANNELS)
        return false;
    if (s.ONE_OSC_WITHOUT_HISTORY < 0 || s.ONE_OSC_WITHOUT_HISTORY > BMK_MAX_OSC_WORDS)
        return false;
    // An index, so 32768 itself is refused, while the counts above may equal their limits.
    if (s.START_INDEX < 0 || s.START_INDEX >= BMK_BEAM_SAMPLES)
        return false;
    // TAKE_BMK_PA_PRM_STATE casts these numbers straight to TBeamStyle, so only 0 and 1 may pass.
    for (int32_t v : s.VIEW_STYLE)
        if (v != 0 && v != 1)
            return false;
    if (s.CURRENT_VIEW != 0 && s.CURRENT_VIEW != 1)
        return false;
    for (size_t i = 0; i < BMK_BEAMS; ++i) {
        const uint8_t* b = s.REGISTR_LUCH[i].data();
        // Checked for all nine beams, the trigger channel and unused ones included; the view and
        // curve are checked only for the first eight, and only when the address is not zero.
        if (b[BEAM_NAME] > MAX_NAME)
            return false;
        // A beam that is set up again names a view 0…3 and a curve 0…7.
        if (i < BMK_BEAMS - 1 && word(b + BEAM_ADDR) != 0) {
            const int32_t graph = long32(b + BEAM_GRAPH), luch = long32(b + BEAM_LUCH);
            if (graph < 0 || graph > 3 || luch < 0 || luch > 7)
                return false;
        }
    }
    const uint8_t* o = s.BLANK_OSC.data();
    const uint16_t channels = word(o + ORDER_NUM_CH);
    // The channel count has to be checked before the loop it bounds: with 8 the last slot read is
    // bytes 54 to 57, the end of the order, and a ninth would lie past it.
    if (word(o + ORDER_MODE) > 2 || channels > BMK_MAX_CHANNELS)
        return false;
    for (size_t k = 0; k < channels; ++k) {
        const int32_t slot = long32(o + ORDER_ARR_IND + 4 * k);
        if (slot < 0 || slot >= BMK_MAX_CHANNELS)
            return false;
    }
    for (const TChkDpf& d : s.REGISTR_DPF)
        if (d.NAME_[0] > MAX_NAME)
            return false;
    return true;
}

} // namespace

// Same field order as write; together the fields take 47 bytes.
void TChkDpf::read(TByteReader& r)
{
    ENABLED_ = r.u8();
    CHECKED_ = r.u8();
    r.bytes(NAME_.data(), NAME_.size());
    COLOR_ = r.i32();
}

void TChkDpf::write(TByteWriter& w) const
{
    w.u8(ENABLED_);
    w.u8(CHECKED_);
    w.bytes(NAME_.data(), NAME_.size());
    w.i32(COLOR_);
}

// Stores the two defaults low byte first, as word() reads them: 1500 = 0x05DC becomes DC at 20 and
// 05 at 21. The rest of the order stays zero, which means no channels.
TBmkPaPrmState::TBmkPaPrmState()
{
    uint8_t* o = BLANK_OSC.data();
    o[ORDER_SYNC] = uint8_t(BMK_ADDR_SYNC);
    o[ORDER_SYNC + 1] = uint8_t(BMK_ADDR_SYNC >> 8);
    o[ORDER_POROG] = uint8_t(BMK_POROG_PUSK);
    o[ORDER_POROG + 1] = uint8_t(BMK_POROG_PUSK >> 8);
}

// Decodes only and judges nothing; the parser checks the values afterwards. A field added or moved
// here needs the same change in write and in SIZE.
void TBmkPaPrmState::read(TByteReader& r)
{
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
    for (auto& b : REGISTR_LUCH)
        r.bytes(b.data(), b.size());
    r.bytes(BLANK_OSC.data(), BLANK_OSC.size());
    ACTIVE = r.u8();
    START_INDEX = r.i32();
    TD_NCH = readDouble(r);
    YMAX = readDouble(r);
    XMIN = readDouble(r);
    XMAX = readDouble(r);
    DELTA_X = readDouble(r);
    for (int32_t& v : VIEW_STYLE)
        v = r.i32();
    CURRENT_VIEW = r.i32();
    for (TChkDpf& d : REGISTR_DPF)
        d.read(r);
    KMSHT = readDouble(r);
}

// Mirror of read. The braced lists keep the file order of their fields, so their members must not
// be rearranged.
void TBmkPaPrmState::write(TByteWriter& w) const
{
    w.i32(ID_CLASS);
    for (double v : {MIN, MAX, DELTA, MIN_RASTR, MAX_RASTR})
        writeDouble(w, v);
    w.i32(COUNT_LUCH);
    writeDouble(w, HD);
    w.i32(Y_OLD);
    w.i32(ONE_OSC_WITHOUT_HISTORY);
    for (double k : KOEF_VIEW)
        writeDouble(w, k);
    for (const auto& b : REGISTR_LUCH)
        w.bytes(b.data(), b.size());
    w.bytes(BLANK_OSC.data(), BLANK_OSC.size());
    w.u8(ACTIVE);
    w.i32(START_INDEX);
    writeDouble(w, TD_NCH);
    for (double v : {YMAX, XMIN, XMAX, DELTA_X})
        writeDouble(w, v);
    for (int32_t v : VIEW_STYLE)
        w.i32(v);
    w.i32(CURRENT_VIEW);
    for (const TChkDpf& d : REGISTR_DPF)
        d.write(w);
    writeDouble(w, KMSHT);
}

QByteArray TBmkPaPrmState::bytes() const
{
    QByteArray b(qsizetype(SIZE), '\0');
    store(reinterpret_cast<uint8_t*>(b.data()));
    return b;
}

// The length is checked before load, which takes SIZE bytes from a bare pointer. Decoding goes
// into a local record, so a refused one never reaches the caller.
TBmkStateLoad PARSE_BMK_PA_PRM_STATE(const QByteArray& bytes, TBmkPaPrmState& out)
{
    if (size_t(bytes.size()) != TBmkPaPrmState::SIZE)
        return TBmkStateLoad::badSize;
    TBmkPaPrmState s;
    s.load(reinterpret_cast<const uint8_t*>(bytes.constData()));
    if (s.ID_CLASS != TBmkPaPrmState::ID)
        return TBmkStateLoad::badId;
    if (!valuesSafe(s))
        return TBmkStateLoad::badValue;
    out = s;
    return TBmkStateLoad::ok;
}

TBmkStateLoad LOAD_BMK_PA_PRM_STATE(const QString& path, TBmkPaPrmState& out)
{
    QFile f(path);
    if (!f.exists())
        return TBmkStateLoad::missing;
    if (!f.open(QIODevice::ReadOnly))
        return TBmkStateLoad::readError;
    if (f.size() != qint64(TBmkPaPrmState::SIZE))
        return TBmkStateLoad::badSize;
    // Asks for one byte more than the record, so a file that grew after the size check yields 1091
    // bytes and is refused as badSize. A short read ends the same way.
    const QByteArray b = f.read(qint64(TBmkPaPrmState::SIZE) + 1);
    return PARSE_BMK_PA_PRM_STATE(b, out);
}

bool SAVE_BMK_PA_PRM_STATE(const QString& path, const TBmkPaPrmState& s, QString* error)
{
    const QByteArray b = s.bytes();
    QSaveFile f(path);
    // A short write counts as a failure, and the target file is replaced only by commit. The error
    // text is filled in only on failure and only if the caller gave a string.
    if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

// Works on its own copy of the base record, so fields not assigned below, such as HD, KOEF_VIEW
// and REGISTR_DPF, come back as they were passed in.
TBmkPaPrmState BMK_PA_PRM_STATE_OF(const TOscRecorder& r, TBmkPaPrmState s)
{
    s.ID_CLASS = TBmkPaPrmState::ID;
    s.MIN = r.WIN.MIN;
    s.MAX = r.WIN.MAX;
    s.DELTA = r.WIN.DELTA;
    s.MIN_RASTR = r.WIN.MIN_RASTR;
    s.MAX_RASTR = r.WIN.MAX_RASTR;
    s.DELTA_X = r.WIN.DELTA_X;
    s.COUNT_LUCH = r.COUNT_LUCH;
    s.ONE_OSC_WITHOUT_HISTORY = r.ONE_OSC_WITHOUT_HISTORY;
    for (size_t i = 0; i < BMK_BEAMS; ++i)
        r.REGISTR_LUCH[i].store(s.REGISTR_LUCH[i].data());
    r.BLANK_OSC.store(s.BLANK_OSC.data());
    s.START_INDEX = r.STARTINDEX;
    s.TD_NCH = r.TD_NCH;
    for (size_t i = 0; i < s.VIEW_STYLE.size(); ++i)
        s.VIEW_STYLE[i] = int32_t(r.VIEW_STYLE[i]);
    s.CURRENT_VIEW = int32_t(r.CURRENT_VIEW);
    s.KMSHT = r.KMSHT;
    return s;
}

void TAKE_BMK_PA_PRM_STATE(const TBmkPaPrmState& s, TOscRecorder& r)
{
    r.WIN.MIN_RASTR = s.MIN_RASTR;
    r.WIN.MAX_RASTR = s.MAX_RASTR;
    r.WIN.DELTA = s.DELTA;
    r.WIN.DELTA_X = s.DELTA_X;
    // An empty window fails the strict last test. With a range of 0…500, a window of 100…600 is
    // dropped and the full range shown.
    if (s.MIN >= s.MIN_RASTR && s.MAX <= s.MAX_RASTR && s.MIN < s.MAX) {
        r.WIN.MIN = s.MIN;
        r.WIN.MAX = s.MAX;
    } else {
        r.WIN.showFull();
    }
    r.ONE_OSC_WITHOUT_HISTORY = s.ONE_OSC_WITHOUT_HISTORY;
    for (size_t i = 0; i < BMK_BEAMS; ++i)
        r.REGISTR_LUCH[i].load(s.REGISTR_LUCH[i].data());
    r.BLANK_OSC.load(s.BLANK_OSC.data());
    r.STARTINDEX = s.START_INDEX;
    r.TD_NCH = s.TD_NCH;
    for (size_t i = 0; i < s.VIEW_STYLE.size(); ++i)
        r.VIEW_STYLE[i] = TBeamStyle(s.VIEW_STYLE[i]);
    r.CURRENT_VIEW = TBeamStyle(s.CURRENT_VIEW);
    r.KMSHT = s.KMSHT;
    // The beams are set up again only for an order with channels.
    r.COUNT_LUCH = s.COUNT_LUCH;
    // Order, beams, time step and COUNT_LUCH must already be in the recorder here, since the beams
    // are set up from them.
    if (r.BLANK_OSC.NUM_CH > 0)
        r.rebuildBeams();
    else
        r.dropBeams();
}

QString BMK_PA_PRM_STATE_FILE(const QString& filesFolder)
{
    return QDir(filesFolder).filePath(QStringLiteral("DEF_INI_FILE_pa_prm_tch.dat"));
}

QString BMK_STATE_LOAD_ERROR(const QString& path)
{
    return QStringLiteral("ошибка загрузки файла: ") + QFileInfo(path).fileName();
}

QString BMK_STATE_SAVE_ERROR(const QString& path)
{
    return QStringLiteral("ошибка сохранения файла: ") + QFileInfo(path).fileName();
}

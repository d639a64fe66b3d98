// Reads arbitrary bytes as a recording file (".osc"), as a damaged or hostile
// file would present them: the input is laid over the file's order, word
// count and beam entries, the words between them follow the input too. A
// file that is accepted is taken into each window's recorder, whose beams,
// curve values and ranges must then stay within their buffers and finite.
#include "analysis/osc_files.h"
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

void exercise(TOscRecorder& r)
{
    for (int k = 0; k < OSC_CHANNELS; ++k) {
        const TOscBeam& b = r.beams[size_t(k)];
        if (b.set && (!b.F || b.F->size() > size_t(OSC_BEAM_SAMPLES)))
            __builtin_trap();
        for (double x : {-1.0, 0.0, 0.5, 1e3, 1e9})
            if (!std::isfinite(r.curveValue(k, x)))
                __builtin_trap();
        const TOscRange g = r.range(k);
        if (!std::isfinite(g.bottom) || !std::isfinite(g.top) || g.bottom > g.top)
            __builtin_trap();
        (void)r.voltmeterText(k);
    }
    if (!(r.TD_NCH > 0) || !std::isfinite(r.WIN.MAX_RASTR))
        __builtin_trap();
    r.WIN.zoomIn();
    r.WIN.shift(1);
    r.WIN.zoomOut();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray file(qsizetype(TOscFile::SIZE), '\0');
    // Header (order and count), then the beams, then whatever is left over the words.
    const size_t head = TOscFile::AT_WORDS;
    const size_t beams = TOscFile::SIZE - TOscFile::AT_BEAMS;
    size_t at = 0;
    for (size_t i = 0; i < head && at < size; ++i)
        file[qsizetype(i)] = char(data[at++]);
    for (size_t i = 0; i < beams && at < size; ++i)
        file[qsizetype(TOscFile::AT_BEAMS + i)] = char(data[at++]);
    for (size_t i = TOscFile::AT_WORDS; i < TOscFile::AT_BEAMS && at < size; ++i)
        file[qsizetype(i)] = char(data[at++]);
    for (TOscKind kind : {TOscKind::prm, TOscKind::prd, TOscKind::bmk}) {
        TOscFile f;
        if (PARSE_OSC(file, OSC_PROFILE(kind), f) != TOscLoad::ok)
            continue;
        if (f.bytes() != file)
            __builtin_trap(); // what was taken is what is saved again
        TOscRecorder r(OSC_PROFILE(kind));
        TAKE_OSC_FILE(r, f);
        exercise(r);
    }
    // The file's exact size is the only size taken.
    TOscFile f;
    if (size != TOscFile::SIZE &&
        PARSE_OSC(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), OSC_PROFILE(TOscKind::prm), f) ==
            TOscLoad::ok)
        __builtin_trap();
    return 0;
}

// Reads arbitrary bytes as the recorder windows' state files: the receiver's
// (histograms, then its record) and the transmitter's (tone chart, then its
// record), and as the channel settings file. The first byte chooses which;
// the rest follows a valid front part so the fuzzer reaches the record. A
// record that is accepted is taken into a recorder, whose beams, time window
// and curves must then stay in range, and stores back to the same bytes.
#include "analysis/gist_page.h"
#include "analysis/osc_files.h"
#include "analysis/osc_setup.h"
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

void exercise(TOscRecorder& r)
{
    if (r.COUNT_LUCH < 0 || r.COUNT_LUCH > OSC_CHANNELS || !(r.TD_NCH > 0) || !std::isfinite(r.WIN.MAX))
        __builtin_trap();
    for (int k = 0; k < OSC_CHANNELS; ++k) {
        const TOscBeam& b = r.beams[size_t(k)];
        if (b.set &&
            (b.luch.NUM_GRAPH < 0 || b.luch.NUM_GRAPH >= OSC_VIEWS || b.luch.NUM_LUCH < 0 ||
                b.luch.NUM_LUCH >= OSC_CURVES))
            __builtin_trap();
        (void)b.luch.name();
        r.WRITE_CH(k, 0, 100);
        if (!std::isfinite(r.curveValue(k, 1.0)))
            __builtin_trap();
    }
    r.applyTimeRange();
    (void)PLAN_STRIPES(PLAN_REGION(r.profile(), r.BLANK_OSC, r.ONE_OSC_WITHOUT_HISTORY));
    for (int i = 0; i < 40 && r.WIN.zoomIn(); ++i)
        r.WIN.shift(1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0: {
        TGistPrmPage page;
        const QByteArray file = page.storeState() + rest;
        TPaPrmState s;
        if (PARSE_PA_PRM_FILE(file, page, s) != TOscLoad::ok)
            return 0;
        if (s.bytes() != file.mid(qsizetype(TGistPrmPage::STATE_BYTES), qsizetype(TPaPrmState::SIZE)))
            __builtin_trap();
        TOscRecorder r(OSC_PROFILE(TOscKind::prm));
        TAKE_PA_PRM_STATE(s, r, page);
        exercise(r);
        break;
    }
    case 1: {
        TGistPrd chart;
        const QByteArray file = chart.SAVESERIAL() + rest;
        TPaPrdState s;
        if (PARSE_PA_PRD_FILE(file, chart, s) != TOscLoad::ok)
            return 0;
        TOscRecorder r(OSC_PROFILE(TOscKind::prd));
        TAKE_PA_PRD_STATE(s, r);
        exercise(r);
        break;
    }
    default: {
        TOscSettingsFile f;
        if (PARSE_OSC_SETTINGS(rest, f) != TOscLoad::ok)
            return 0;
        TSetOscModel m(OSC_PROFILE(TOscKind::prm));
        m.fromFile(f);
        TOscRecorder r(OSC_PROFILE(TOscKind::prm));
        if (m.accept(r).taken)
            exercise(r);
        break;
    }
    }
    return 0;
}

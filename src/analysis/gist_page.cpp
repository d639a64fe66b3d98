/*
 * Turns receiver data into indicator state and returns flags or row numbers that tell a caller
 * what changed. applyThresholds sets the bar counts and the section, which decide what nextPoll
 * asks for. The reply and its start address then go to takeAnswer, which routes by that address
 * alone: no pending poll is remembered, so the section selected on arrival decides. The last two
 * functions convert transmitter units to raw chart values.
 */
#include "analysis/gist_page.h"
#include "exchange/catalogue.h"
#include "model/tch_variant.h"
#include <algorithm>
#include <cmath>

TGistPrmPage::TGistPrmPage()
{
    for (TGist& g : gist) {
        g.SETCOUNT(MAX_FILTERS);
        g.SETBOUND(BOUND_GIST);
        // Needs the bound set first, as the defaults are shares of it: 7500, 3750 and 5000 for
        // 12500.
        g.CLEARCUR(true);
    }
    for (TLogGist& k : ks)
        k.SETSENSITIVE(PRM_SENSITIVE);
    ks[0].SETCAPTION(QStringLiteral("КС1"));
    ks[1].SETCAPTION(QStringLiteral("КС2"));
}

void TGistPrmPage::layout(int pageWidth)
{
    // A page 1000 wide gives columns of 470 starting at 10 and 510.
    const int w = pageWidth / 2 - 30;
    const int x2 = pageWidth / 2 + 10;
    gist[0].SETPOSSIZE(10, GIST_PAGE_TOP, w, GIST_PAGE_HEIGHT);
    gist[1].SETPOSSIZE(x2, GIST_PAGE_TOP, w, GIST_PAGE_HEIGHT);
    ks[0].SETPOSSIZE(10, GIST_METER_TOP, w, GIST_METER_HEIGHT);
    ks[1].SETPOSSIZE(x2, GIST_METER_TOP, w, GIST_METER_HEIGHT);
    for (TGist& g : gist) {
        g.SETBOUND(BOUND_GIST);
        // The terminal's own thresholds, once read, are not replaced by a resize.
        if (!thresholdsKnown_)
            g.SETDEFLIMITS();
    }
}

void TGistPrmPage::applyThresholds(const TGistThresholds& t)
{
    const TGistCounts n = GIST_COUNTS(t.TIPKODCOMM);
    gist[0].SETCOUNT(n.first);
    gist[1].SETCOUNT(n.second);
    for (TGist& g : gist)
        for (int i = 0; i < g.COUNT(); ++i) {
            // Must precede SETLIMPA_LO, which limits the release threshold to the detection
            // threshold already stored.
            g.SETLIMPA(i, t.POROG_PA_OSN_HI);
            g.SETLIMPA_LO(i, t.POROG_PA_OSN_LO);
            g.SETLIMBLK(i, t.POROG_BLK);
            g.SETLIMTWO(i, t.POROG_DIS_2);
        }
    ks[0].SET_LIMCS(t.POROG_CS);
    ks[1].SET_LIMCS(t.POROG_CS2);
    const bool second = hasSecondThresholds(t.TIPKODCOMM);
    ks[1].SETCOUNT(second ? 1 : 0);
    // Runs after SETCOUNT because a section change clears only the bars then shown.
    selectSection(second);
    thresholdsKnown_ = true;
}

bool TGistPrmPage::applyLevels(const TGistLevels& l)
{
    ks[0].SETSENSITIVE(l.APOROGCF);
    ks[1].SETSENSITIVE(l.APOROGCF2);
    // Both calls finish before the ||, so a change in the first meter cannot skip the second.
    const bool a = ks[0].SETKS(l.AUROVENCF);
    const bool b = ks[1].SETKS(l.AUROVENCF2);
    return a || b;
}

void TGistPrmPage::selectSection(bool v)
{
    if (v == sectionV_)
        return;
    sectionV_ = v;
    // Levels of the other section must not stay on screen as if they were these.
    gist[1].CLEARCUR(false);
}

uint16_t secondBatteryStart(bool sectionV)
{
    return sectionV ? DSP_GIST_2_SECT : DSP_GIST_2;
}

std::optional<TGistPoll> TGistPrmPage::nextPoll()
{
    const bool has[2] = {gist[0].COUNT() > 0, gist[1].COUNT() > 0};
    if (!has[0] && !has[1])
        return std::nullopt;
    int b = pollSecond_ ? 1 : 0;
    if (!has[b])
        b = 1 - b;
    // Flips from the battery actually polled, so one without bars never uses up a turn.
    pollSecond_ = b == 0;
    const uint16_t start = b == 0 ? DSP_GIST_1 : secondBatteryStart(sectionV_);
    const int bytes = std::min(4 * gist[b].COUNT(), MAX_GIST_BYTES);
    return TGistPoll{start, uint16_t(bytes)};
}

TGistAnswer TGistPrmPage::takeAnswer(uint16_t start, std::span<const uint8_t> bytes)
{
    TGistAnswer a;
    if (start == DSP_GIST_1)
        a.battery = 0;
    else if (start == secondBatteryStart(sectionV_))
        a.battery = 1;
    else
        return a; // another address, or a section deselected since the poll
    TGist& g = gist[a.battery];
    const int n = std::min(int(bytes.size() / 4), g.COUNT());
    for (int i = 0; i < n; ++i) {
        // Each bar takes four bytes and its level is the second little-endian word: bar 3 reads
        // bytes 14 and 15.
        const size_t at = size_t(i) * 4 + 2; // word 2i + 1
        const int32_t level = int32_t(bytes[at] | (uint32_t(bytes[at + 1]) << 8));
        if (g.SETCUR(i, level))
            a.changedRows.push_back(i);
    }
    return a;
}

QByteArray TGistPrmPage::storeState() const
{
    return gist[0].SAVESERIAL() + gist[1].SAVESERIAL() + ks[0].SAVESERIAL() + ks[1].SAVESERIAL();
}

int TGistPrmPage::loadState(std::span<const uint8_t> bytes)
{
    int taken = 0;
    size_t at = 0;
    auto next = [&](TGist& g, size_t size) {
        if (bytes.size() >= at + size && g.LOADSERIAL(bytes.subspan(at, size)) != 0)
            ++taken;
        // Advances even after a refusal, keeping later records at their fixed offsets 2177, 4354
        // and 6547.
        at += size;
    };
    next(gist[0], TGist::SIZE);
    next(gist[1], TGist::SIZE);
    next(ks[0], TLogGist::SIZE);
    next(ks[1], TLogGist::SIZE);
    return taken;
}

bool applyRegTx(TGistPrd& chart, const TRegTx& regs)
{
    // Registers count tens of hertz, so 100 becomes 1000 Hz.
    const bool one = chart.SETTONE(0, int64_t(regs.FREQ1) * 10, regs.AMPL1);
    const bool two = chart.SETTONE(1, int64_t(regs.FREQ2) * 10, regs.AMPL2);
    return one || two;
}

int32_t percentToAmp(double percent)
{
    if (!std::isfinite(percent) || percent <= 0)
        return 0;
    // 100 % gives 12500; the cap at 1000 % keeps the result within 125000.
    return int32_t(std::lround(std::min(percent, 1000.0) * 125));
}

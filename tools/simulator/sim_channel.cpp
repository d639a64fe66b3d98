/*
 * Supplies fixed contents for the channel settings and live records, the same on every call. Each
 * settings builder starts from a default record, sets the fields that matter, converting levels
 * and frequencies to raw units, and passes the result through withKs as its last step. The live
 * contexts and link counters are returned without that step. The older-firmware helper builds
 * nothing and only shortens an answer already made.
 */
#include "sim_channel.h"
#include "modules/channel_convert.h"
#include "modules/channel_plans.h"
#include <algorithm>

namespace {

// Must come after the last field is set: a later change would leave the checksum word out of step
// with the record.
template <class R>
R withKs(R r)
{
    setRecordKs(r);
    return r;
}

// The record holds signed words, so a mask with the top bit set, such as 0x80000000, is stored as
// a negative number with the same bits.
TParam32 param32(uint32_t allow, uint32_t block)
{
    TParam32 p;
    p.ALLOWPA = int32_t(allow);
    p.BLOCKPA = int32_t(block);
    return p;
}

} // namespace

TParamTchPrm simParamTchPrm()
{
    // Variant 1, as the transmitter of variant 1 sends it: commands 1…16 on
    // frequency 2 alone, numbers 1…16 (1140…1560 Hz and 660…1080 Hz).
    TParamTchPrm r;
    r.DELAY_ONPA = 5;
    r.DELAY_PA = 20;
    r.TIPKODCOMM = 0;
    r.PA_LONG = 0x0000000F;
    for (size_t c = 0; c < 16; ++c)
        r.FREQ2PA[c] = uint8_t(c + 1);
    // The raw values follow 400 × 10^(dB/20): -3 dB gives 283 and +6 dB gives 798.
    r.POROG_CS = uint16_t(dbToRaw(-3));  // 283
    r.POROG_LOW = uint16_t(dbToRaw(0));  // 400
    r.POROG_HIGH = uint16_t(dbToRaw(6)); // 798
    r.POROG_CS2 = r.POROG_CS;
    r.POROG_LOW2 = r.POROG_LOW;
    r.POROG_HIGH2 = r.POROG_HIGH;
    // Command detector thresholds as a commissioned receiver holds them: the
    // histogram lamps and the simulated levels follow these.
    r.POROG_PA_OSN_HI = 7500;
    r.POROG_PA_OSN_LO = 6000;
    r.POROG_PA_USK_HI = 5000;
    r.POROG_PA_USK_LO = 3750;
    r.POROG_BLK = 700;
    r.POROG_DIS_2 = 2000;
    r.UOGR_A = r.UOGR_B = r.UOGR_V = 16000;
    r.KYS_A = r.KYS_B = r.KYS_V = 256;
    return withKs(r);
}

TParamTchPrd simParamTchPrd()
{
    TParamTchPrd r;
    r.DELAY_PA = 20;
    r.DELAY_OFFPA = 10;
    r.TIPKODCOMM = 0;
    r.T_LONG = 100;
    r.PA_LONG = 0x0000000F;
    r.AMPLKS = uint16_t(amplToRaw(30));
    r.AMPLPA = uint16_t(amplToRaw(80));
    r.FREQCF = uint16_t(hzToRaw(3800));
    // Variant 1's plan as the program ships it.
    const TPrdPlan plan = shippedChannelPlans().prdPlan(0).value_or(TPrdPlan{});
    // The plan lists 32 first frequencies and then 32 second ones, so command index 0 takes
    // entries 0 and 32, and index 31 takes 31 and 63.
    for (size_t c = 0; c < 32; ++c) {
        r.FREQ1PA[c] = uint16_t(hzToRaw(plan[c]));
        r.FREQ2PA[c] = uint16_t(hzToRaw(plan[32 + c]));
    }
    return withKs(r);
}

TParamOKPrm simParamOKPrm()
{
    TParamOKPrm r;
    // The blocked bits 8 and 9 lie inside the allowed low 16.
    r.OK_IN = param32(0x0000FFFF, 0x00000300);
    r.OS_OUT = param32(0x000000FF, 0);
    r.DELAY_ONPA = 3;
    return withKs(r);
}

TParamOKPrd simParamOKPrd()
{
    TParamOKPrd r;
    r.OS_IN = param32(0x00FF00FF, 0x00000001);
    r.OK_OUT = param32(0xFFFF0000, 0);
    return withKs(r);
}

TParamSerPrd simParamOkSerPrd()
{
    TParamSerPrd r;
    r.TIPPRD_PA = 1;
    r.DELAY_PA = 20;
    r.DELAYOFF_PA = 10;
    r.PA_LONG = 0x00000005;
    return withKs(r);
}

TParamSerPrd simParamDsSerPrd()
{
    TParamSerPrd r;
    r.TIPPRD_PA = 0;
    r.DELAY_PA = 15;
    r.DELAYOFF_PA = 5;
    return withKs(r);
}

TParamDSPrm simParamDSPrm()
{
    TParamDSPrm r;
    r.DK_IN = param32(0xFFFFFFFF, 0x80000000);
    // Each port gets its own byte of the mask: port 0 0x000000FF, port 1 0x0000FF00. The shift
    // must stay below 32, which leaves room for four ports at most.
    for (size_t p = 0; p < N_DS_PORTS; ++p)
        r.DS_OUT[p] = param32(0xFFu << (8 * p), 0);
    r.DELAY_ONPA = 2;
    return withKs(r);
}

TParamDSPrd simParamDSPrd()
{
    TParamDSPrd r;
    for (size_t p = 0; p < N_DS_PORTS; ++p)
        r.DS_IN[p] = param32(0xFFu << (8 * p), 0);
    r.DK_OUT = param32(0xFFFFFFFF, 0x00000001);
    return withKs(r);
}

TParamVh simParamVh()
{
    TParamVh r;
    r.setBlockMask(0x80000001);
    r.TZKPA[2] = 5;
    r.TZKPA[9] = 20;
    r.DELAY_PA = 20;
    return withKs(r);
}

TParamKd simParamKd()
{
    TParamKd r;
    r.TYPEKD = 1;
    r.VERKD = 25;
    r.FROM_BU_1CH = 0x0F;
    r.FROM_BU_2CH = 0x03;
    r.TO_BU_1CH = 0x0F;
    r.TO_BU_2CH = 0x03;
    r.CONTROL_1CH = 0x01;
    r.CONTROL_2CH = 0x01;
    r.KOEF_ARU = 3495250;
    return withKs(r);
}

TContextPRM simContextPrm()
{
    // Command 1 of variant 1 being received: frequency 2 number 1.
    TContextPRM c;
    c.ACURFREQIN1 = 0;
    c.ACURFREQIN2 = 1;
    c.ACURRCF = 1;
    // 812 lies above the threshold of 400, while the second level of 0 lies below its own. The 400
    // and 283 repeat the 0 dB and -3 dB thresholds of simParamTchPrm and should change with them.
    c.AUROVENCF = 812;
    c.APOROGCF = 400;
    c.APOROGKS_SV = 283;
    c.ACURRCF2 = 0;
    c.AUROVENCF2 = 0;
    c.APOROGCF2 = 400;
    c.ACURRRZF = 0x21;
    return c;
}

TContextPRD simContextPrd()
{
    TContextPRD c;
    c.FREQ1 = uint16_t(hzToRaw(1140));
    c.FREQ2 = uint16_t(hzToRaw(2100));
    c.AMPL = uint16_t(amplToRaw(50));
    return c;
}

TContext_nchs simNchs(bool auxiliaryModule)
{
    TContext_nchs n;
    n.COUNTKADR_RX = 12000;
    n.COUNTKADR_TX = 11998;
    n.ERR_RX = 3;
    n.ERR_BMK_S = 1;
    n.COUNT_LINK_BMK = 250;
    if (!auxiliaryModule)
        n.ERR_TX_UOGIB = 2;
    return n;
}

QByteArray simOlderFirmwareAnswer(uint8_t id, int page, const QByteArray& answer)
{
    int whole = 0;
    if (id == MOD_PRM_TCH)
        whole = int(MAX_PARAM_TCH_PRM_KS);
    else if (id == MOD_PRD_TCH)
        whole = int(MAX_PARAM_TCH_PRD_KS);
    else
        return answer;
    // Keeps the part of the shortened block that falls on this page, taking answer to begin at the
    // page's start. For a page past the end the difference is negative, and max turns it into an
    // empty answer.
    return answer.left(std::max(0, whole - page * int(SIZE_VIRT_PAGE)));
}

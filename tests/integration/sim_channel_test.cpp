// The simulator's channel blocks: every block decodes to values the editors
// show as they are (known variants, thresholds, delays within range) and goes
// back unchanged; older firmware answers the voice blocks short.
#include "exchange/catalogue.h"
#include "modules/dk_editor.h"
#include "modules/kd_editor.h"
#include "modules/ok_editor.h"
#include "modules/tch_prd_editor.h"
#include "modules/tch_prm_editor.h"
#include "modules/vh_editor.h"
#include "sim_frames.h"
#include "sim_terminal.h"
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Checks the simulator's stored settings directly, without a link. Small helpers each test one
// property of a decoded record: its checksum, a delay range, its frequencies against the shipped
// channel plans, or a loss-free trip through its editor. A table pairs blocks with such checks,
// and afterwards the live contexts in RAM are decoded too. The second test sends hand-built read
// frames and compares the announced lengths before and after the switch to older firmware. This
// constant is the version given to the receiver's plan lookups and editor.
constexpr uint8_t BU_VERSION = 25;

template <class R>
std::optional<R> decode(const QByteArray& b)
{
    R r;
    if (!loadAnswer(r, reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())))
        return std::nullopt;
    return r;
}

// Shown and packed again without an edit, the block is unchanged.
template <class Editor, class... Args>
bool unchangedByEditor(const typename Editor::Record& r, Args... args)
{
    typename Editor::Record back = r;
    // The copy starts equal to the record, so a field the pack leaves alone cannot cause a
    // difference; only what it writes can. The result of pack tests true on refusal, which fails
    // the check before the comparison. The extra arguments go to unpack alone.
    return !Editor::pack(Editor::unpack(r, args...), back) && back == r;
}

template <class R>
bool ksRight(const R& r)
{
    return r.KS == recordKsum(r);
}

bool delayInRange(uint8_t d)
{
    return d >= 1 && d <= 10;
}

// Every number of the receiver's plan has a frequency under its variant's rule.
bool planHasFrequencies(uint8_t code, const std::array<uint8_t, 32>& f1, const std::array<uint8_t, 32>& f2)
{
    // Zero marks an unused entry and is skipped, so a plan of zeros would pass; the receiver's
    // case therefore asks for two non-zero entries itself.
    for (size_t c = 0; c < 32; ++c)
        for (uint8_t n : {f1[c], f2[c]})
            if (n != 0 && !shippedChannelPlans().prmFrequencyHz(code, n, BU_VERSION))
                return false;
    return true;
}

// The transmitter holds the plan the program ships for its variant.
bool holdsShippedPlan(const TParamTchPrd& r)
{
    const auto plan = shippedChannelPlans().prdPlan(r.TIPKODCOMM);
    if (!plan)
        return false;
    // The plan lists 32 values for frequency 1 and then 32 for frequency 2, so entry c pairs with
    // c and 32 + c. The block stores each value divided by ten: 114 stands for 1140.
    for (size_t c = 0; c < 32; ++c)
        if (r.FREQ1PA[c] * 10u != (*plan)[c] || r.FREQ2PA[c] * 10u != (*plan)[32 + c])
            return false;
    return true;
}

TEST(SimChannel, EveryBlockDecodesToValuesTheEditorsShow)
{
    TSimTerminal sim([] { return qint64(1'700'000'000'000); });
    struct Case {
        const char* what;
        uint8_t id;
        std::function<bool(const QByteArray&)> check;
    };
    const Case cases[] = {
        {"ТЧ ПРМ", MOD_PRM_TCH,
            [](const QByteArray& b) {
                const auto r = decode<TParamTchPrm>(b);
                return r && ksRight(*r) && r->TIPKODCOMM == 0 && r->POROG_CS == 283 && r->POROG_LOW == 400 &&
                    r->POROG_HIGH == 798 && r->FREQ2PA[0] != 0 && r->FREQ2PA[15] != 0 &&
                    planHasFrequencies(r->TIPKODCOMM, r->FREQ1PA, r->FREQ2PA) &&
                    unchangedByEditor<TTchPrmEditor>(*r, BU_VERSION);
            }},
        {"ТЧ ПРД", MOD_PRD_TCH,
            [](const QByteArray& b) {
                const auto r = decode<TParamTchPrd>(b);
                return r && ksRight(*r) && r->TIPKODCOMM == 0 && r->FREQCF != 0 && r->AMPLKS != 0 &&
                    r->AMPLKS <= AMPL_FULL && r->AMPLPA != 0 && r->AMPLPA <= AMPL_FULL && holdsShippedPlan(*r) &&
                    unchangedByEditor<TTchPrdEditor>(*r);
            }},
        {"ОК ПРМ", MOD_PRM_OK,
            [](const QByteArray& b) {
                const auto r = decode<TParamOKPrm>(b);
                return r && ksRight(*r) && delayInRange(r->DELAY_ONPA) && r->OK_IN.ALLOWPA != 0 &&
                    unchangedByEditor<TOkPrmEditor>(*r);
            }},
        {"ОК ПРД", MOD_PRD_OK,
            [](const QByteArray& b) {
                const auto r = decode<TParamOKPrd>(b);
                return r && ksRight(*r) && r->OK_OUT.ALLOWPA != 0 && unchangedByEditor<TOkPrdEditor>(*r);
            }},
        {"ОК ПРД послед.", MOD_SER_PRD_OK,
            [](const QByteArray& b) {
                const auto r = decode<TParamSerPrd>(b);
                return r && ksRight(*r) && r->TIPPRD_PA <= 1 && r->DELAY_PA > 0 && unchangedByEditor<TSerPrdEditor>(*r);
            }},
        {"ЦК ПРМ", MOD_PRM_DK,
            [](const QByteArray& b) {
                const auto r = decode<TParamDSPrm>(b);
                return r && ksRight(*r) && delayInRange(r->DELAY_ONPA) && unchangedByEditor<TDkPrmEditor>(*r);
            }},
        {"ЦК ПРД", MOD_PRD_DK,
            [](const QByteArray& b) {
                const auto r = decode<TParamDSPrd>(b);
                return r && ksRight(*r) && r->DK_OUT.ALLOWPA != 0 && unchangedByEditor<TDkPrdEditor>(*r);
            }},
        {"ЦК ПРД послед.", MOD_SER_PRD_DK,
            [](const QByteArray& b) {
                const auto r = decode<TParamSerPrd>(b);
                return r && ksRight(*r) && r->TIPPRD_PA <= 1 && unchangedByEditor<TSerPrdEditor>(*r);
            }},
        {"ВХ ПРД", MOD_PRD_VH,
            [](const QByteArray& b) {
                const auto r = decode<TParamVh>(b);
                return r && ksRight(*r) && r->DELAY_PA >= VH_DELAY_PA_MIN && unchangedByEditor<TVhEditor>(*r);
            }},
        {"Служба СВЯЗИ", SERVICE_KD,
            [](const QByteArray& b) {
                const auto r = decode<TParamKd>(b);
                return r && ksRight(*r) && r->TYPEKD == 1 && r->VERKD == 25 && r->KOEF_ARU == 3495250 &&
                    unchangedByEditor<TKdEditor>(*r);
            }},
    };
    // The block is taken straight from the simulator's store, and a failure does not stop the
    // loop, so one run names each wrong block.
    for (const Case& c : cases)
        EXPECT_TRUE(c.check(sim.block(STATION_BU, c.id))) << c.what;

    // The live records in RAM.
    const auto prm = decode<TContextPRM>(sim.ram(STATION_BU, RAM_ADDR(VIRT_PAGE_CONTEXT_PRM, 0), 15));
    ASSERT_TRUE(prm);
    EXPECT_EQ(prm->ACURFREQIN1, 0); // variant 1 uses frequency 2 alone
    // The receiver's RAM holds a plan number, not a frequency; looked up for variant code 0 it
    // must give the 1140 that the transmitter's context below stores as 114.
    EXPECT_EQ(shippedChannelPlans().prmFrequencyHz(0, prm->ACURFREQIN2, BU_VERSION), 1140);
    EXPECT_EQ(prm->APOROGKS_SV, 283);
    const auto prd = decode<TContextPRD>(sim.ram(STATION_BU, RAM_ADDR(VIRT_PAGE_CONTEXT_PRD, 0), 6));
    ASSERT_TRUE(prd);
    EXPECT_EQ(prd->FREQ1 * 10, 1140);
    EXPECT_LE(prd->AMPL, AMPL_FULL);
    for (uint8_t station : {STATION_BU, STATION_BMK}) {
        const auto n = decode<TContext_nchs>(sim.ram(station, RAM_ADDR(VIRT_PAGE_NCHS, 0), 15));
        ASSERT_TRUE(n);
        EXPECT_GT(n->COUNTKADR_RX, 0);
        EXPECT_LE(n->ERR_RX, n->COUNTKADR_RX);
    }
}

QByteArray readFrame(uint16_t start, uint16_t count)
{
    QByteArray f;
    f.append(char(STATION_BU)).append(char(74)).append(char(start >> 8)).append(char(start & 0xFF));
    f.append(char(count >> 8)).append(char(count & 0xFF));
    // Computed over the first six bytes before it is appended, high byte first like the start and
    // count, for a frame of 8 bytes.
    const uint16_t crc = FRAME_CRC(reinterpret_cast<const uint8_t*>(f.constData()), int(f.size()));
    return f.append(char(crc >> 8)).append(char(crc & 0xFF));
}

int answerLength(const QByteArray& a)
{
    // The count sits in bytes 2 and 3, high byte first. The casts keep a plain char from turning
    // negative: 128 is the byte 0x80. An answer too short to hold the count gives -1, which
    // matches no expected length.
    return a.size() < 4 ? -1 : uint8_t(a[2]) << 8 | uint8_t(a[3]);
}

// Older voice firmware: 109 bytes of the receiver block, 144 of the
// transmitter's (its second page 16 bytes); the switch survives the state file.
TEST(SimChannel, OlderFirmwareAnswersTheVoiceBlocksShort)
{
    TSimTerminal sim([] { return qint64(1'700'000'000'000); });
    EXPECT_EQ(answerLength(sim.handleFrame(readFrame(MOD_PRM_TCH, 113))), 113);
    // The high byte of the start is the page, so adding 256 asks for the second one. 128 bytes of
    // the first page and 20 here make the whole block of 148.
    EXPECT_EQ(answerLength(sim.handleFrame(readFrame(256 + MOD_PRD_TCH, 20))), 20);

    sim.setOlderChannelFirmware(true);
    EXPECT_EQ(answerLength(sim.handleFrame(readFrame(MOD_PRM_TCH, 113))), 109);
    EXPECT_EQ(answerLength(sim.handleFrame(readFrame(MOD_PRD_TCH, 128))), 128);
    // Asked for 20, the older firmware gives 16: 128 + 16 = 144. The first page above stays full
    // since only the tail is cut.
    EXPECT_EQ(answerLength(sim.handleFrame(readFrame(256 + MOD_PRD_TCH, 20))), 16);
    // A block of another kind keeps its full length under the switch.
    EXPECT_EQ(answerLength(sim.handleFrame(readFrame(MOD_PRM_OK, 19))), 19);

    const QJsonObject state = sim.saveState();
    // A missing key would read as false, so this also proves that the state holds it.
    EXPECT_EQ(state["older_channel_firmware"].toBool(), true);
    TSimTerminal other([] { return qint64(1'700'000'000'000); });
    QString why;
    ASSERT_TRUE(other.loadState(state, &why)) << why.toStdString();
    EXPECT_TRUE(other.olderChannelFirmware());
}

} // namespace

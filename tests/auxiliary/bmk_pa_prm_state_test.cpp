/*
 * Checks the saved state of the parameter window as a fixed record of 1090 bytes. One sample state
 * is turned into bytes, parsed, written to a file and read back, and copies of it damaged in one
 * place each must be refused without touching the target. The last tests hand the state to an
 * oscillogram recorder and collect it again. Collecting needs the record last loaded, because the
 * recorder does not hold every stored field.
 */
#include "analysis/osc_recorder.h"
#include "auxiliary/bmk_pa_prm_state.h"
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A saved state with every part filled.
TBmkPaPrmState sample()
{
    TBmkPaPrmState s;
    s.MIN = 10;
    s.MAX = 60;
    s.COUNT_LUCH = 2;
    s.HD = 120;
    s.Y_OLD = -7;
    s.ONE_OSC_WITHOUT_HISTORY = 3591;
    s.KOEF_VIEW = {1.5, 0.5, 1, 1};
    // A beam is kept as raw bytes: address at 0, view at 2, curve at 6, name length at 10, text
    // from 11. The patches further down rely on the same offsets.
    auto& beam = s.REGISTR_LUCH[1];
    beam[0] = 0x11; // address 0xBA11
    beam[1] = 0xBA;
    beam[2] = 3; // view 3
    beam[6] = 1; // curve 1
    beam[10] = 10;
    // Only ten of the eleven characters are copied, to agree with the length byte, so the name
    // reads back as "RESULT_B+1".
    std::memcpy(&beam[11], "RESULT_B+17", 10);
    s.BLANK_OSC[24] = 2; // two channels
    // Channel slots are four bytes each from byte 26 on, so byte 30 belongs to the second channel,
    // later read as ARR_IND[1].
    s.BLANK_OSC[26] = 1;
    s.BLANK_OSC[30] = 5;
    s.ACTIVE = 1;
    s.START_INDEX = 128;
    s.TD_NCH = 0.0625;
    s.VIEW_STYLE = {1, 0};
    s.CURRENT_VIEW = 1;
    s.REGISTR_DPF[7].COLOR_ = 0xFFFF00;
    s.KMSHT = 1000;
    return s;
}

TEST(BmkPaPrmState, ExactlyTheRecordRoundTrips)
{
    const TBmkPaPrmState s = sample();
    const QByteArray b = s.bytes();
    ASSERT_EQ(b.size(), 1090);
    // The record opens with its own size, low byte first: 0x42 + 0x04 · 256 = 66 + 1024 = 1090.
    EXPECT_EQ(b.left(4), QByteArray::fromHex("42040000"));
    TBmkPaPrmState back;
    ASSERT_EQ(PARSE_BMK_PA_PRM_STATE(b, back), TBmkStateLoad::ok);
    EXPECT_EQ(back, s);
    EXPECT_EQ(back.bytes(), b);
    // The defaults of a fresh window: 0…500 ms, cleared order.
    const TBmkPaPrmState d;
    EXPECT_EQ(d.MAX_RASTR, 500.0);
    // The shift binds tighter than the `|`, so this joins a low and a high byte without brackets.
    EXPECT_EQ(d.BLANK_OSC[16] | d.BLANK_OSC[17] << 8, 0xB903);
    EXPECT_EQ(d.BLANK_OSC[20] | d.BLANK_OSC[21] << 8, 1500);
    // The defaults must pass the parser's own value checks, or a window saved untouched could not
    // be loaded again.
    EXPECT_EQ(PARSE_BMK_PA_PRM_STATE(d.bytes(), back), TBmkStateLoad::ok);
}

TEST(BmkPaPrmState, HostileFilesLeaveTheDefaults)
{
    const QByteArray good = sample().bytes();
    // Overwrites bytes in place, so the length stays 1090 and the size check passes. As the rest
    // of the record is valid, a refusal comes from the patched field.
    auto patch = [&](int at, const QByteArray& bytes) {
        QByteArray b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    // Both helpers copy the host's byte order, so the patches fit the low-byte-first record on a
    // little-endian machine.
    auto i32 = [](int32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto f64 = [](double v) { return QByteArray(reinterpret_cast<const char*>(&v), 8); };
    // Beams start at 96 and take 55 bytes each, so beam 1 starts at 151. The order block starts at
    // 96 + 495 = 591, and offsets added to it are indexes into BLANK_OSC.
    const int beam1 = 96 + 55, order = 96 + 495;
    struct Case {
        const char* what;
        QByteArray bytes;
        TBmkStateLoad result;
    };
    // Length is judged apart from the first field: a record of the right length whose first field
    // is not 1090 gives badId, not badSize.
    const Case cases[] = {
        {"1089 bytes", good.left(1089), TBmkStateLoad::badSize},
        {"1091 bytes", good + '\0', TBmkStateLoad::badSize},
        {"first field not 1090", patch(0, i32(7527)), TBmkStateLoad::badId},
        {"NaN", patch(4, f64(std::nan(""))), TBmkStateLoad::badValue},
        {"reversed range", patch(36, f64(-1)), TBmkStateLoad::badValue},
        {"beam count", patch(44, i32(9)), TBmkStateLoad::badValue},
        {"samples per channel", patch(60, i32(7183)), TBmkStateLoad::badValue},
        {"view height", patch(64, f64(1e300)), TBmkStateLoad::badValue},
        {"negative view of a beam", patch(beam1 + 2, i32(-1)), TBmkStateLoad::badValue},
        {"curve of a beam", patch(beam1 + 6, i32(8)), TBmkStateLoad::badValue},
        {"beam name longer than 40", patch(beam1 + 10, QByteArray(1, char(41))), TBmkStateLoad::badValue},
        {"trigger mode", patch(order + 18, QByteArray("\x03\x00", 2)), TBmkStateLoad::badValue},
        {"channel count", patch(order + 24, QByteArray("\x09\x00", 2)), TBmkStateLoad::badValue},
        {"channel slot", patch(order + 26, i32(8)), TBmkStateLoad::badValue},
        {"start index", patch(650, i32(-1)), TBmkStateLoad::badValue},
        {"sample time 0", patch(654, f64(0)), TBmkStateLoad::badValue},
        {"view style", patch(694, i32(5)), TBmkStateLoad::badValue},
        {"current view", patch(702, i32(-1)), TBmkStateLoad::badValue},
        {"spectrum name", patch(706 + 2, QByteArray(1, char(200))), TBmkStateLoad::badValue},
        {"scale 0", patch(1082, f64(0)), TBmkStateLoad::badValue},
    };
    for (const Case& k : cases) {
        TBmkPaPrmState s;
        // Parsing is all or nothing: this copy shows that no field read before the bad one has
        // been stored.
        const TBmkPaPrmState before = s;
        EXPECT_EQ(PARSE_BMK_PA_PRM_STATE(k.bytes, s), k.result) << k.what;
        EXPECT_EQ(s, before) << k.what;
    }
    // A beam slot without an address is never set up: its view is not checked.
    QByteArray unused = patch(96 + 2, i32(-5));
    TBmkPaPrmState s;
    EXPECT_EQ(PARSE_BMK_PA_PRM_STATE(unused, s), TBmkStateLoad::ok);
}

TEST(BmkPaPrmState, FileIsWrittenWholeAndReadBack)
{
    QTemporaryDir dir;
    const QString path = BMK_PA_PRM_STATE_FILE(dir.path());
    EXPECT_TRUE(path.endsWith(QStringLiteral("/DEF_INI_FILE_pa_prm_tch.dat")));
    TBmkPaPrmState s;
    // An absent file has its own result, so a first start can be told from a damaged file.
    EXPECT_EQ(LOAD_BMK_PA_PRM_STATE(path, s), TBmkStateLoad::missing);
    ASSERT_TRUE(SAVE_BMK_PA_PRM_STATE(path, sample()));
    EXPECT_EQ(QFile(path).size(), 1090);
    EXPECT_EQ(LOAD_BMK_PA_PRM_STATE(path, s), TBmkStateLoad::ok);
    EXPECT_EQ(s, sample());
    QString error;
    // The directory does not exist, so the write fails and the reason is put into `error`.
    EXPECT_FALSE(SAVE_BMK_PA_PRM_STATE(dir.path() + QStringLiteral("/missing/x.dat"), s, &error));
    EXPECT_FALSE(error.isEmpty());
    // The full path goes in, but the message carries only the file name.
    EXPECT_EQ(BMK_STATE_LOAD_ERROR(path), QStringLiteral("ошибка загрузки файла: DEF_INI_FILE_pa_prm_tch.dat"));
    EXPECT_EQ(BMK_STATE_SAVE_ERROR(path), QStringLiteral("ошибка сохранения файла: DEF_INI_FILE_pa_prm_tch.dat"));
}

} // namespace

namespace {

TEST(BmkPaPrmState, TheRecordGoesIntoTheRecorderAndComesBackByteForByte)
{
    const TBmkPaPrmState s = sample();
    TOscRecorder r(OSC_PROFILE(TOscKind::bmk));
    TAKE_BMK_PA_PRM_STATE(s, r);
    EXPECT_EQ(r.BLANK_OSC.NUM_CH, 2);
    EXPECT_EQ(r.BLANK_OSC.ARR_IND[1], 5);
    EXPECT_FALSE(r.beams[0].set); // beam 0 has no address
    ASSERT_TRUE(r.beams[1].set);
    EXPECT_EQ(r.beams[1].luch.ADDR_LUTCH, 0xBA11);
    EXPECT_EQ(r.beams[1].luch.NUM_GRAPH, 3);
    EXPECT_EQ(r.beams[1].luch.name(), QStringLiteral("RESULT_B+1")); // the ten bytes stored
    EXPECT_EQ(r.COUNT_LUCH, 2);
    EXPECT_EQ(r.ONE_OSC_WITHOUT_HISTORY, 3591);
    EXPECT_DOUBLE_EQ(r.TD_NCH, 0.0625);
    EXPECT_DOUBLE_EQ(r.WIN.MIN, 10);
    EXPECT_DOUBLE_EQ(r.WIN.MAX, 60);
    // The stored number 1 selects the rectangular style.
    EXPECT_EQ(r.CURRENT_VIEW, TBeamStyle::RECT_STYLE);
    EXPECT_DOUBLE_EQ(r.KMSHT, 1000);
    // The fields the window only keeps come from the record last loaded.
    EXPECT_EQ(BMK_PA_PRM_STATE_OF(r, s).bytes(), s.bytes());
}

// The state goes straight to the recorder without passing the parser, so the recorder side has to
// cope with these values itself.
TEST(BmkPaPrmState, AWindowOutsideItsRangeShowsTheRangeAndAnOrderWithoutChannelsNoBeams)
{
    TBmkPaPrmState s = sample();
    s.MIN = 400;
    s.MAX = 900; // beyond the recorded 0…500 ms
    s.BLANK_OSC[24] = 0;
    TOscRecorder r(OSC_PROFILE(TOscKind::bmk));
    TAKE_BMK_PA_PRM_STATE(s, r);
    // The window is not clipped to 400…500: one bound out of range replaces both, giving the full
    // 0…500.
    EXPECT_DOUBLE_EQ(r.WIN.MIN, 0);
    EXPECT_DOUBLE_EQ(r.WIN.MAX, 500);
    // Beam 1 still has its address; the zero channel count alone keeps it from being set.
    for (const TOscBeam& b : r.beams)
        EXPECT_FALSE(b.set);
    // The stored beams stay in the record.
    const TBmkPaPrmState back = BMK_PA_PRM_STATE_OF(r, s);
    EXPECT_EQ(back.COUNT_LUCH, 2);
    EXPECT_EQ(back.REGISTR_LUCH, s.REGISTR_LUCH);
}

} // namespace

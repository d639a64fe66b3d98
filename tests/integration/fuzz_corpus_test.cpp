// The seed corpus of the fuzz targets: small valid inputs made by the
// program's own writers and the simulator, each checked here against the
// loader its target exercises. With LARGON_FUZZ_CORPUS_OUT set to a folder the
// seeds are also written there, one folder per target (fuzz/corpus/make_corpus.sh).
#include "analysis/gist_page.h"
#include "analysis/osc_files.h"
#include "analysis/osc_setup.h"
#include "auxiliary/bmk_context.h"
#include "auxiliary/bmk_pa_prm_state.h"
#include "events/event.h"
#include "events/event_files.h"
#include "ident/passport.h"
#include "model/archive.h"
#include "model/codes.h"
#include "model/scramble.h"
#include "modules/boi_block.h"
#include "modules/channel_plans.h"
#include "modules/vch_blocks.h"
#include "sim_frames.h"
#include "sim_rig.h"
#include "sim_terminal.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <map>

namespace {

using TSeeds = std::map<QString, QByteArray>; // file name → bytes

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Chunks as the frame receiver's target takes them: a length byte, then that many bytes.
QByteArray chunked(const QByteArray& bytes, int piece)
{
    QByteArray out;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        const QByteArray p = bytes.mid(at, piece);
        out.append(char(p.size())).append(p);
    }
    return out;
}

// The recorder with two beams and a trigger chosen, as the settings dialog leaves it.
TSetOscModel oscSetup(TOscKind kind)
{
    TSetOscModel m(OSC_PROFILE(kind));
    const auto& groups = SIGNAL_GROUPS(kind);
    m.choose(0, &groups[0].entries[0]);
    m.choose(1, &groups[0].entries[1]);
    m.choose(OSC_TRIGGER, &groups[0].entries[2]);
    m.threshold = QStringLiteral("800");
    return m;
}

TEvent event(int32_t number, uint8_t day)
{
    TEvent ev;
    ev.CLOCK = {7, 3, 5, 9, day, 3, 26};
    ev.SOURCE = 23;
    ev.TIP = EV_COM_PA;
    ev.CODE = 1;
    ev.DATA = 7;
    ev.COUNT = 2;
    ev.NUMBER = number;
    ev.KS_VALID = true;
    return ev;
}

class FuzzCorpus : public ::testing::Test {
protected:
    std::map<QString, TSeeds> corpus; // target → seeds
    QTemporaryDir tmp;

    void TearDown() override
    {
        const QByteArray out = qgetenv("LARGON_FUZZ_CORPUS_OUT");
        if (out.isEmpty() || HasFailure())
            return;
        for (const auto& [target, seeds] : corpus) {
            const QString dir = QString::fromLocal8Bit(out) + QLatin1Char('/') + target;
            ASSERT_TRUE(QDir().mkpath(dir));
            for (const auto& [name, bytes] : seeds) {
                QFile f(dir + QLatin1Char('/') + name);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                ASSERT_EQ(f.write(bytes), bytes.size());
            }
        }
    }
};

} // namespace

TEST_F(FuzzCorpus, EveryTargetGetsValidSeeds)
{
    // --- the answer receiver: our framing (TCP, 2-byte address and count), whole and in pieces
    {
        const QByteArray params = ANSWER_FRAME(STATION_BU, READ_DATA_HOST_EEPROM, QByteArray(41, '\x21'));
        const QByteArray ack = ANSWER_FRAME(STATION_BU, WRITE_DATA_HOST_EEPROM, {});
        const QByteArray head("\x10\x02", 2); // mode 16: TCP framing, 2 + 2 bytes; station 2
        corpus["frame_receiver_fuzz"] = {
            {"read_whole", head + char(READ_DATA_HOST_EEPROM) + chunked(params, 255)},
            {"read_pieces", head + char(READ_DATA_HOST_EEPROM) + chunked(params, 7)},
            {"write_ack", head + char(WRITE_DATA_HOST_EEPROM) + chunked(ack, 255)},
        };
    }

    // --- the journal as the terminal sends it, and an event file of its entries
    {
        const qint64 t = simBaseTime();
        TSimTerminal sim([t] { return t; }, t);
        sim.setEventPeriod(0);
        for (int i = 0; i < 6; ++i)
            sim.addEvent({t - (6 - i) * 1000, MOD_PRM_TCH, EV_COM_PA, uint8_t(i % 2 ? 15 : EVENT_ON_PA), uint8_t(1 + i),
                i % 2 ? QByteArray() : QByteArray("\x01\x00", 2)});
        ASSERT_FALSE(sim.journalBytes().isEmpty());
        corpus["event_decoder_fuzz"] = {{"journal", sim.journalBytes()}};

        const QList<TEvent> events = {event(1, 8), event(2, 9), event(3, 10)};
        const QByteArray file = EVENTS_FILE_BYTES(events, 15, QDateTime(QDate(2026, 3, 10), QTime(14, 5), Qt::UTC));
        TEventFile back;
        ASSERT_EQ(PARSE_EVENTS_FILE(file, back), TEventFileStatus::Ok);
        corpus["events_file_fuzz"] = {{"three_events.br", file}};
    }

    // --- a parameter archive of a fresh device image
    {
        TDeviceImage d;
        TListing listing;
        const TArchiveEnv env{tmp.path(), QDateTime(QDate(2026, 3, 10), QTime(14, 5)), QLocale::c(), nullptr};
        const TSaveResult saved = SAVE_PARAM_ARCHIVE(d, listing, env, {});
        ASSERT_TRUE(saved.ok && saved.packed) << saved.failureText().toStdString();
        const QByteArray zip = fileBytes(saved.archive);
        ASSERT_FALSE(zip.isEmpty());
        const TUnpacked u = UNPACK_TO_FRESH_FOLDER(saved.archive, tmp.path());
        ASSERT_TRUE(u.ok());
        EXPECT_TRUE(REMOVE_UNPACKED(u));
        corpus["archive_loader_fuzz"] = {{"fresh_image.zip", zip}};
    }

    // --- the listing file: the version line and two rows of six cells, scrambled
    {
        QStringList lines = {LISTING_FILE_VERSION};
        for (const char* cell : {"Параметр", "Значение", "", "", "", "", "Время рестарта", "10", "с", "", "", ""})
            lines << QString::fromUtf8(cell);
        const QByteArray file = scrambleListing(lines.join(QLatin1Char('\n')).toUtf8());
        EXPECT_EQ(listingLinesToGrid(QString::fromUtf8(scrambleListing(file)).split(QLatin1Char('\n'))).size(), 2);
        corpus["listing_file_fuzz"] = {{"two_rows.3Tp", file}};
    }

    // --- the routing table as the simulated terminal holds it
    {
        TSimTerminal sim;
        const QByteArray table = sim.block(STATION_BU, MOD_ROUTER);
        ASSERT_FALSE(table.isEmpty());
        corpus["router_decoder_fuzz"] = {{"terminal_table", table}};
    }

    // --- the optical block's parts: each whole in one answer, and part 1 in two
    {
        auto seed = [](int part, std::initializer_list<int> pieces) {
            const char idCode[] = {3, 1, 5}; // odd: the start asked; modulo 3: the part's identifier
            QByteArray s;
            s.append(char(part)).append(char(5));
            for (int n : pieces)
                s.append(char(5)).append(char(n)).append(idCode[part]).append(QByteArray(n, char(0x30 + part)));
            return s;
        };
        corpus["boi_parts_fuzz"] = {
            {"port1_whole", seed(0, {int(TParam_boi::PAGE_SIZE)})},
            {"port2_whole", seed(1, {int(TParam_boi::PAGE_SIZE)})},
            {"extra_byte", seed(2, {1})},
            {"port1_in_two", seed(0, {64, 64})},
        };
    }

    // --- histograms of the receiver's page and the transmitter's tone chart
    {
        TGistPrmPage page;
        page.layout(1000);
        const QByteArray state = page.storeState();
        TGistPrmPage back;
        EXPECT_EQ(back.loadState({reinterpret_cast<const uint8_t*>(state.constData()), size_t(state.size())}), 4);
        TGistPrd chart;
        ASSERT_TRUE(chart.SETTONE(0, 1000, 500));
        const QByteArray tones = chart.SAVESERIAL();
        TGistPrd chartBack;
        EXPECT_NE(chartBack.LOADSERIAL({reinterpret_cast<const uint8_t*>(tones.constData()), size_t(tones.size())}), 0);
        corpus["gist_state_fuzz"] = {{"receiver_page", state}, {"tone_chart", tones}};
    }

    // --- the auxiliary receiver analysis window's state
    {
        TBmkPaPrmState s;
        s.MIN = 10;
        s.MAX = 60;
        s.COUNT_LUCH = 2;
        s.HD = 120;
        s.ONE_OSC_WITHOUT_HISTORY = 3591;
        s.KOEF_VIEW = {1.5, 0.5, 1, 1};
        s.BLANK_OSC[24] = 2;
        s.START_INDEX = 128;
        s.TD_NCH = 0.0625;
        s.KMSHT = 1000;
        TBmkPaPrmState back;
        ASSERT_EQ(PARSE_BMK_PA_PRM_STATE(s.bytes(), back), TBmkStateLoad::ok);
        corpus["bmk_pa_prm_state_fuzz"] = {{"two_beams", s.bytes()}};
    }

    // --- the two coefficient files
    {
        const QString vch2 = tmp.filePath(QStringLiteral("vch2.dat"));
        const QString bmk = tmp.filePath(QStringLiteral("bmk_tch.dat"));
        ASSERT_TRUE(SAVE_VCH2_KOEF(vch2, 1.25));
        ASSERT_TRUE(SAVE_BMK_TCH(bmk, 0.5));
        double k = 0;
        EXPECT_EQ(LOAD_VCH2_KOEF(vch2, k), TKoefFileStatus::ok);
        EXPECT_TRUE(LOAD_BMK_TCH(bmk, k));
        corpus["coefficient_files_fuzz"] = {{"vch2_koef", fileBytes(vch2)}, {"bmk_tch_koef", fileBytes(bmk)}};
    }

    // --- the passport's history lists
    corpus["history_list_fuzz"] = {
        {"two_names", HISTORY_BYTES({QStringLiteral("Иванов И.И."), QStringLiteral("Петров П.П.")})},
        {"crlf", QByteArray("Service A\r\nService B\r\n")},
    };

    // --- the frequency plan files: the built-in one, and a site's own
    {
        QFile shipped(QStringLiteral(":/plans/channel_plans.ini"));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        const QByteArray builtIn = shipped.readAll();
        const QByteArray site = "[prm 9]\nrule = 1..4: 120*n + 1020\n"
                                "freq1 = 1 2 3 4 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
                                "freq2 = 4,3,2,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
                                "[prd 7]\nfreq1 = 1140 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
                                "freq2 = 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 660\n";
        for (const QByteArray& text : {builtIn, site}) {
            TChannelPlans plans = shippedChannelPlans();
            EXPECT_TRUE(plans.merge(text, QStringLiteral("seed")).empty());
        }
        corpus["channel_plans_fuzz"] = {{"built_in.ini", builtIn}, {"site.ini", site}};
    }

    // --- recordings and the recorder windows' state files
    {
        TOscRecorder r(OSC_PROFILE(TOscKind::prm));
        const TSetOscModel setup = oscSetup(TOscKind::prm);
        ASSERT_TRUE(setup.accept(r).taken);
        TOscFile f = OSC_FILE_OF(r);
        f.COUNT_RD = 256;
        for (int i = 0; i < f.COUNT_RD; ++i)
            f.WORDS[size_t(i)] = int16_t(i * 37);
        const QByteArray file = f.bytes();
        TOscFile back;
        ASSERT_EQ(PARSE_OSC(file, OSC_PROFILE(TOscKind::prm), back), TOscLoad::ok);
        // The target lays its input over the header, the beams and then the words.
        corpus["osc_file_fuzz"] = {{"two_beams",
            file.left(qsizetype(TOscFile::AT_WORDS)) + file.mid(qsizetype(TOscFile::AT_BEAMS)) +
                file.mid(qsizetype(TOscFile::AT_WORDS), 2 * f.COUNT_RD + 8)}};

        TGistPrmPage page;
        const TPaPrmState prm = PA_PRM_STATE_OF(r, page);
        TPaPrmState prmBack;
        ASSERT_EQ(PARSE_PA_PRM_FILE(PA_PRM_FILE_BYTES(page, prm), page, prmBack), TOscLoad::ok);
        TOscRecorder rd(OSC_PROFILE(TOscKind::prd));
        ASSERT_TRUE(oscSetup(TOscKind::prd).accept(rd).taken);
        TGistPrd chart;
        const TPaPrdState prd = PA_PRD_STATE_OF(rd);
        TPaPrdState prdBack;
        ASSERT_EQ(PARSE_PA_PRD_FILE(PA_PRD_FILE_BYTES(chart, prd), chart, prdBack), TOscLoad::ok);
        const QByteArray settings = setup.toFile().bytes();
        TOscSettingsFile settingsBack;
        ASSERT_EQ(PARSE_OSC_SETTINGS(settings, settingsBack), TOscLoad::ok);
        // The first byte chooses the file; the target puts the front part itself.
        corpus["osc_state_fuzz"] = {
            {"receiver_state", QByteArray(1, '\0') + prm.bytes()},
            {"transmitter_state", QByteArray(1, '\1') + prd.bytes()},
            {"channel_settings", QByteArray(1, '\2') + settings},
        };
    }
}

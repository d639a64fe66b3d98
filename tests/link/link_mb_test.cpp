/*
 * Drives a TLink_mb request queue by hand, one OPERATE_MODBUS call per tick, and checks the frames
 * it sends, the answers it accepts, the callbacks it raises and the lines it logs. In the fixture
 * tests a request goes in through WRITE_REQ, one tick sends it, the scripted wire builds an answer
 * from the sent frame, and later ticks read that answer and run the request's callback, which
 * usually notes its ID in `answered`. The link, the wire and the counters live as long as one
 * test, so a test that loops over cases must reset whatever its checks count. Log checks compare
 * whole lines and depend on the fixed clock set in SetUp. The settings and port tests build links
 * of their own, some on a temporary directory holding serial.ini.
 */
#include "link/crc16.h"
#include "link/link_mb.h"
#include "link/rs232port.h"
#include "link/scripted_transport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Takes ints so that values above 0x7F can be listed without a cast; each one is narrowed to a
// char.
QByteArray bytes(std::initializer_list<int> v)
{
    QByteArray b;
    for (int x : v)
        b.append(char(x));
    return b;
}

// Appends the complemented CRC, high byte first.
QByteArray withCrc(QByteArray body)
{
    // The CRC covers the whole body from the station byte on, and its complement is cut back to 16
    // bits before being split into two bytes.
    const uint16_t c = uint16_t(~CRC16(reinterpret_cast<const uint8_t*>(body.constData()), size_t(body.size())));
    body.append(char(c >> 8));
    body.append(char(c & 0xFF));
    return body;
}

// An answer with a two-byte length field.
QByteArray answer(uint8_t station, uint8_t func, const QByteArray& data)
{
    // The frame is 4 header bytes, the data and 2 CRC bytes, so two data bytes make 8 bytes in
    // all. The length goes high byte first: 300 data bytes are written as 01h 2Ch.
    QByteArray b;
    b.append(char(station));
    b.append(char(func));
    b.append(char(data.size() >> 8));
    b.append(char(data.size() & 0xFF));
    return withCrc(b + data);
}

// Because 7 is odd, the values 3, 10, 17 and so on repeat after 256 bytes and not sooner, so a
// lost, doubled or shifted chunk shows up when the data is compared.
QByteArray patterned(int n)
{
    QByteArray d(n, '\0');
    for (int i = 0; i < n; ++i)
        d[i] = char((i * 7 + 3) & 0xFF);
    return d;
}

// The log's stamp for the time that SetUp gives to link.NOW. Hours, minutes and seconds are not
// padded with zeros, and the two places have to be changed together.
const QString TIME = QStringLiteral("[  time :  9:5:7.42  ]");

// Fixture that joins a link to a scripted wire and counts the link's events. The helpers below
// queue requests, advance the link and search its log.
class LinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        link.SET_TRANSPORT_OVERRIDE(&wire);
        // The answer() helper writes a two-byte length, so the default count width has to be 2 as
        // well. Tests that change the width supply matching answers or keep the wire silent.
        link.SETMODEBYTEADDRESS(2);
        link.SETMODEBYTECOUNT(2);
        link.NOW = [] { return QTime(9, 5, 7, 42); };
        // The answer repeats the station and function of the request. `data` is read when the
        // frame is sent, so a test can replace it after SetUp.
        wire.setResponder([this](const QByteArray& f) { return answer(uint8_t(f[0]), uint8_t(f[1]), data); });
        // `again` is the number of times the handler still asks for the failure to be reported
        // once more. With again = 2 the first two calls set Again and the third clears it.
        link.OnEvent_Err = [this](bool& Again) {
            ++errors;
            errorIds.push_back(link.READ_REQ().ID);
            Again = again > 0;
            if (again > 0)
                --again;
        };
        link.OnEmptyReq = [this] { ++empties; };
        link.OnFullReq = [this] { ++fulls; };
        link.OnTicket = [this] { ++tickets; };
    }

    // Builds a read of 64 bytes from address 0. `repeats` counts the transmissions after the first
    // one, and `wait` sets how long an answer is looked for. The callback ignores its flag and
    // records the ID of the entry being served, so a test that installs its own callback must fill
    // `answered` itself if it waits on it.
    TRequest_bus read(const QString& id, uint8_t station = 1, uint8_t func = 73, int repeats = 2, int wait = 2)
    {
        TRequest_bus r;
        r.ID = id;
        r.MODE = moRead;
        r.ADRESS = station;
        r.CODE_FUNC = func;
        r.BEG_ADRESS = 0;
        r.COUNT_BYTE = 64;
        r.COUNT_REPEAT = repeats;
        r.COUNT_IN_WAITE = wait;
        r.ONEVENT_REQ = [this](bool&) { answered.push_back(link.READ_REQ().ID); };
        return r;
    }

    // Stands in for the polling timer, so the tests need no event loop and can count ticks
    // exactly.
    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            link.OPERATE_MODBUS();
    }

    // Ticks until something was answered, at most `limit` ticks; returns the ticks used.
    int tickUntilAnswered(size_t count = 1, int limit = 50)
    {
        // `count` is compared with the total size of `answered`, not with new answers, so looping
        // tests clear the vector first. On running out of ticks the function just returns `limit`;
        // callers check `answered` to tell the difference.
        int t = 0;
        while (answered.size() < count && t < limit) {
            link.OPERATE_MODBUS();
            ++t;
        }
        return t;
    }

    // Finds the first line equal to the whole text and gives -1 if there is none, which is why
    // callers test for 0 or more.
    int logIndex(const QString& line) const { return int(link.GETSTRLIST().indexOf(line)); }

    TLink_mb link;
    TScriptedTransport wire;
    QByteArray data = bytes({0x11, 0x22});
    std::vector<QString> answered;
    std::vector<QString> errorIds;
    int errors = 0, empties = 0, fulls = 0, tickets = 0, again = 0;
};

// ---------------------------------------------------------------- framing

TEST_F(LinkTest, WorkedExampleFrameAndAnswer)
{
    link.WRITE_REQ(read("rdHostRam"));
    tick();
    ASSERT_EQ(wire.sent().size(), 1u);
    // Station 1, function 73 (49h), start 0000h, count 64 (0040h), then the CRC. The CRC bytes are
    // written out here and in the answer below, because withCrc() calls CRC16 itself and could not
    // reveal a change in it.
    EXPECT_EQ(wire.sent()[0], bytes({0x01, 0x49, 0x00, 0x00, 0x00, 0x40, 0x0B, 0x22}));
    EXPECT_EQ(answer(1, 0x49, data), bytes({0x01, 0x49, 0x00, 0x02, 0x11, 0x22, 0x72, 0x0E}));

    uint8_t got[2] = {};
    uint16_t word = 0;
    // The first request has been sent but not completed, so it is dropped before the same read is
    // queued with a callback that looks into the data.
    link.CLEARREQ();
    TRequest_bus r = read("rdHostRam");
    r.ONEVENT_REQ = [&](bool&) {
        got[0] = link.READDATA(0);
        got[1] = link.READDATA(1);
        word = link.READDATAW(0);
        answered.push_back(link.READ_REQ().ID);
    };
    link.WRITE_REQ(r);
    tickUntilAnswered();
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(got[0], 0x11);
    EXPECT_EQ(got[1], 0x22);
    // Words inside the data are low byte first, so 11h 22h reads as 2211h, while the address and
    // length fields of the header are high byte first.
    EXPECT_EQ(word, 0x2211);
    EXPECT_EQ(link.LENGTH_DATA_PRM(), 2);
    EXPECT_EQ(link.STATE_LINK(), LINK_OK);
    EXPECT_GE(logIndex(QStringLiteral("__________________  Успешный прием кадра _____________________")), 0);
    EXPECT_GE(logIndex(TIME +
                  QStringLiteral("   Прием:   ( Идент. № rdHostRam,  станция № 1,  код функции 49h,"
                                 "    адрес обращения 0000h,    кол-во байт 2,    важность 2 )")),
        0);
    EXPECT_GE(logIndex(QStringLiteral("01h  49h  00h  02h  11h  22h  72h  0Eh  ")), 0);
}

// One pair of field widths with the header it must give. A width of 0 leaves the field out, and a
// width of 1 sends just the low byte, so 0x1234 becomes 34h.
struct HeaderCase {
    uint8_t addressBytes, countBytes;
    std::vector<int> header; // bytes after station and function
};

// Start 0x1234, count 0x0056.
const HeaderCase HEADER_CASES[] = {
    {0, 0, {}},
    {0, 1, {0x56}},
    {1, 0, {0x34}},
    {2, 0, {0x12, 0x34}},
    {1, 1, {0x34, 0x56}},
    {0, 2, {0x00, 0x56}},
    {2, 1, {0x12, 0x34, 0x56}},
    {1, 2, {0x34, 0x00, 0x56}},
    {2, 2, {0x12, 0x34, 0x00, 0x56}},
};

TEST_F(LinkTest, HeaderLayoutForEveryAddressAndCountWidth)
{
    for (const HeaderCase& c : HEADER_CASES) {
        SCOPED_TRACE(testing::Message() << int(c.addressBytes) << "/" << int(c.countBytes));
        link.CLEARREQ();
        wire.clearSent();
        // A silent wire leaves no answers behind, so one case cannot feed bytes to the next; only
        // the frame sent on the first tick matters here.
        wire.setSilent(true);
        link.SETMODEBYTEADDRESS(c.addressBytes);
        link.SETMODEBYTECOUNT(c.countBytes);
        TRequest_bus r = read("hdr", 5, 0x4A);
        r.BEG_ADRESS = 0x1234;
        r.COUNT_BYTE = 0x56;
        link.WRITE_REQ(r);
        tick();
        // The expected frame is station, function, the case's header bytes and the CRC. For widths
        // 1 and 2 that is 05 4A 34 00 56 plus two CRC bytes.
        QByteArray expected = bytes({5, 0x4A});
        for (int b : c.header)
            expected.append(char(b));
        ASSERT_EQ(wire.sent().size(), 1u);
        EXPECT_EQ(wire.sent()[0], withCrc(expected));
    }
}

TEST_F(LinkTest, WriteDataGoesAfterTheHeader)
{
    TRequest_bus w = read("wrRam", 2, 67);
    w.MODE = moWrite;
    w.BEG_ADRESS = 0x10;
    w.COUNT_BYTE = 4;
    // For a write the callback runs before sending, with Ok already true, and fills in the data.
    // It replaces the recording callback from read(), so `answered` stays empty here.
    w.ONEVENT_REQ = [this](bool& Ok) {
        EXPECT_TRUE(Ok);
        link.WRITEDATA(0, 0xAA);
        link.WRITEDATA(1, 0xBB);
        // The index counts words, not bytes: word 1 covers data bytes 2 and 3, and 0x1234 is
        // stored there as 34h 12h, right after AAh BBh.
        link.WRITEDATAW(1, 0x1234);
    };
    link.WRITE_REQ(w);
    tick();
    ASSERT_EQ(wire.sent().size(), 1u);
    EXPECT_EQ(wire.sent()[0], withCrc(bytes({0x02, 0x43, 0x00, 0x10, 0x00, 0x04, 0xAA, 0xBB, 0x34, 0x12})));
    EXPECT_GE(logIndex(TIME +
                  QStringLiteral("    Передача:   ( Идент. № wrRam,  станция № 2,  код функции 43h,"
                                 "    адрес обращения 0010h,    кол-во байт 4,    важность 2 )")),
        0);
    // The end of a write is seen through OnTicket, once its answer has been read.
    tick(2);
    EXPECT_EQ(tickets, 1);
}

// Pairs a function code and a count width with the place in the received frame where the data is
// taken to begin.
struct OffsetCase {
    uint8_t func;
    uint8_t countBytes;
    int offset; // where READDATA(0) reads in the answer
};

// With a two-byte count, functions 73 and 51 read from offset 4 but 50 and 10 from offset 3. With
// a one-byte count, 73 reads from offset 3 too, as its header is one byte shorter.
const OffsetCase OFFSET_CASES[] = {
    {73, 2, 4},
    {51, 2, 4},
    {50, 2, 3},
    {10, 2, 3},
    {73, 1, 3},
};

TEST_F(LinkTest, ReadDataOffsetDependsOnFunction)
{
    for (const OffsetCase& c : OFFSET_CASES) {
        SCOPED_TRACE(int(c.func));
        link.CLEARREQ();
        answered.clear();
        link.SETMODEBYTECOUNT(c.countBytes);
        // With two count bytes the answer is station, function, 00 03 A1 B2 C3 and the CRC. Offset
        // 4 then gives A1h, while offset 3 gives 03h, the low byte of the length.
        wire.setResponder([&](const QByteArray& f) {
            QByteArray b = bytes({f[0], f[1]});
            if (c.countBytes == 2)
                b.append(char(0));
            b.append(char(3));
            return withCrc(b + bytes({0xA1, 0xB2, 0xC3}));
        });
        uint8_t first = 0;
        TRequest_bus r = read("off", 1, c.func);
        r.ONEVENT_REQ = [&](bool&) {
            first = link.READDATA(0);
            answered.push_back(QString());
        };
        link.WRITE_REQ(r);
        tickUntilAnswered();
        ASSERT_EQ(answered.size(), 1u);
        EXPECT_EQ(first, link.KADR_PRM()[c.offset]);
        // The word accessor has to use the same offset as the byte accessor. For function 50 the
        // word is A103h, for function 73 with two count bytes it is B2A1h.
        EXPECT_EQ(link.READDATAW(0), link.KADR_PRM()[c.offset] | (link.KADR_PRM()[c.offset + 1] << 8));
    }
}

// ---------------------------------------------------------------- receiving

TEST_F(LinkTest, AnswerSplitOverTicksIsAssembled)
{
    // 300 data bytes make a frame of 306 bytes. The split lists give the size of successive reads:
    // an empty list delivers the frame at once, 1000 takes whatever is left, and in {7, 100, 100,
    // 100} the last read brings 99 bytes.
    data = patterned(300);
    const std::vector<std::vector<int>> splits = {
        {},
        {2, 3, 1000},
        {4, 1, 1, 1, 1000},
        {7, 100, 100, 100},
        {2, 2, 2, 2, 2, 2, 2, 2, 2, 1000},
    };
    for (const auto& split : splits) {
        link.CLEARREQ();
        wire.clearSent();
        answered.clear();
        wire.setChunks(split);
        // A wait of 20 leaves room for the longest split, ten reads, without a resend, which the
        // check for one sent frame would catch.
        link.WRITE_REQ(read("split", 1, 73, 2, 20));
        const int ticks = tickUntilAnswered();
        ASSERT_EQ(answered.size(), 1u) << split.size();
        const int chunks = split.empty() ? 1 : int(split.size());
        EXPECT_EQ(ticks, 1 + chunks); // the sending tick, then one read per chunk
        EXPECT_EQ(wire.sentCount(), 1);
        EXPECT_EQ(link.LENGTH_DATA_PRM(), 300);
        // The data is compared from offset 4, past station, function and the two length bytes.
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(link.KADR_PRM()) + 4, 300), data);
    }
}

TEST_F(LinkTest, StrayBytesBeforeTheAnswerAreSkipped)
{
    // The last two prefixes end in 01h, the station number itself. The stream then starts 01 01
    // 49, so the receiver has to see that the first 01h is not followed by the function code and
    // move on by a single byte.
    const QByteArray prefixes[] = {bytes({0xFF, 0xFE}), bytes({0x00, 0x00, 0x00}), bytes({0x01}), bytes({0x7F, 0x01})};
    for (const QByteArray& prefix : prefixes) {
        link.CLEARREQ();
        answered.clear();
        uint8_t first = 0;
        wire.setResponder([&](const QByteArray& f) { return prefix + answer(uint8_t(f[0]), uint8_t(f[1]), data); });
        TRequest_bus r = read("stray");
        r.ONEVENT_REQ = [&](bool&) {
            first = link.READDATA(0);
            answered.push_back(QString());
        };
        link.WRITE_REQ(r);
        tickUntilAnswered();
        ASSERT_EQ(answered.size(), 1u) << prefix.toHex().constData();
        EXPECT_EQ(first, 0x11);
        // The stray bytes do not stay in the receive buffer: the frame starts at index 0 with its
        // station byte, which keeps the fixed data offsets valid.
        EXPECT_EQ(link.KADR_PRM()[0], 0x01);
    }
}

// One faulty answer: how it is built from the request, how it is cut into reads, and the error
// text expected between the angle brackets in the log.
struct ReceiveErrorCase {
    const char* name;
    std::function<QByteArray(const QByteArray&)> respond;
    std::vector<int> chunks;
    QString text;
};

TEST_F(LinkTest, FaultyAnswerIsLoggedAndSentAgainOnTheNextTick)
{
    // In the first case the answer itself is good, but the first read delivers one byte of it,
    // which is reported as an error. The split test above starts with reads of two bytes or more,
    // which are accepted.
    const ReceiveErrorCase cases[] = {
        {"lone byte",
            [](const QByteArray& f) {
                return answer(uint8_t(f[0]), uint8_t(f[1]), bytes({0x11, 0x22}));
            },
            {1}, ERRORSTRMODBUS(1)},
        {"other station",
            [](const QByteArray& f) {
                return answer(7, uint8_t(f[1]), bytes({0x11, 0x22}));
            },
            {}, QStringLiteral("Неверный сетевой адрес отвечающего устройсва")},
        {"other function",
            [](const QByteArray& f) {
                return answer(uint8_t(f[0]), 0x30, bytes({0x11, 0x22}));
            },
            {}, QStringLiteral("Неверный код сетевой функции в ответе")},
        {"bad checksum",
            [](const QByteArray& f) {
                QByteArray a = answer(uint8_t(f[0]), uint8_t(f[1]), bytes({0x11, 0x22}));
                // Flipping one bit in the last byte spoils the CRC while station, function and
                // length stay valid, so no earlier check can be the one that fails.
                a[a.size() - 1] = char(a[a.size() - 1] ^ 0x01);
                return a;
            },
            {}, QStringLiteral("Неверная контрольная сумма")},
    };
    for (const ReceiveErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        link.CLEARREQ();
        wire.clearSent();
        // The bytes still waiting on the wire are cleared separately, so that the rest of one
        // case's answer is not read by the next case.
        wire.clearPending();
        answered.clear();
        wire.setResponder(c.respond);
        wire.setChunks(c.chunks);
        // The wait of 5 is longer than the ticks used below, so a second frame on the third tick
        // can come from the error but not from the wait running out.
        link.WRITE_REQ(read("bad", 1, 73, 2, 5));
        tick(2); // send, then the faulty answer
        const QString line = QStringLiteral("!!!  Ошибка приема: < ") + c.text + QStringLiteral(" >");
        EXPECT_GE(logIndex(line), 0);
        EXPECT_EQ(link.PHASE_PRM(), IN_ERROR);
        EXPECT_EQ(wire.sentCount(), 1);
        tick(); // sent again at once, not after the remaining wait
        EXPECT_EQ(wire.sentCount(), 2);
        // The resend uses up one of the two repeats allowed.
        EXPECT_EQ(link.READ_REQ().COUNT_REPEAT, 1);
        EXPECT_TRUE(answered.empty());
        // The rest of the bad answer was dropped; only the new answer waits.
        EXPECT_EQ(wire.pendingBytes(), 8);
    }
}

TEST_F(LinkTest, BadChecksumLogsTheReceivedFrame)
{
    // A complete frame with one data byte and two zero bytes in place of its CRC, so the log of a
    // rejected frame can be checked byte for byte.
    wire.setResponder([](const QByteArray&) { return bytes({0x01, 0x49, 0x00, 0x01, 0x55, 0x00, 0x00}); });
    link.WRITE_REQ(read("ks"));
    tick(2);
    const int at = logIndex(QStringLiteral("!!!  Ошибка приема: < Неверная контрольная сумма >"));
    ASSERT_GE(at, 0);
    const QStringList& log = link.GETSTRLIST();
    // Guards the three lines read after the error line: the description, the byte dump and an
    // empty line. The description gives 1 byte, the length from the answer, not the 64 that were
    // asked for.
    ASSERT_GT(log.size(), at + 3);
    EXPECT_EQ(log[at + 1],
        TIME +
            QStringLiteral("   Прием:   ( Идент. № ks,  станция № 1,  код функции 49h,"
                           "    адрес обращения 0000h,    кол-во байт 1,    важность 2 )"));
    EXPECT_EQ(log[at + 2], QStringLiteral("01h  49h  00h  01h  55h  00h  00h  "));
    EXPECT_EQ(log[at + 3], QString());
}

// 4091 is the largest announced length that is accepted; 4092 is already refused.
TEST_F(LinkTest, AnnouncedLengthMustFitTheReceiveBuffer)
{
    struct Case {
        int length;
        bool fits;
    };
    for (const Case c : {Case{4091, true}, Case{4092, false}, Case{0xFFFF, false}}) {
        SCOPED_TRACE(c.length);
        link.CLEARREQ();
        answered.clear();
        // The data stops at 5000 bytes, so for 0xFFFF the wire announces far more than it holds.
        data = patterned(std::min(c.length, 5000));
        wire.setResponder([&](const QByteArray& f) {
            QByteArray a = answer(uint8_t(f[0]), uint8_t(f[1]), data);
            // This rewrites the length after the CRC was formed. For 4091 and 4092 the bytes do
            // not change; for 0xFFFF the CRC no longer fits, yet the length error is the one
            // expected, so the length must be judged first.
            a[2] = char(c.length >> 8);
            a[3] = char(c.length & 0xFF);
            return a;
        });
        // Without repeats, a refused answer is not followed by another transmission that could add
        // to the result.
        link.WRITE_REQ(read("long", 1, 73, 0, 3));
        tick(3);
        if (c.fits) {
            EXPECT_EQ(answered.size(), 1u);
            EXPECT_EQ(link.LENGTH_DATA_PRM(), 4091);
        } else {
            EXPECT_TRUE(answered.empty());
            EXPECT_GE(logIndex(QStringLiteral(
                          "!!!  Ошибка приема: < Несоответствие длины запрашиваемых и принятых данных >")),
                0);
        }
    }
}

TEST_F(LinkTest, EventDrivenPortBytesAreReceivedWhole)
{
    // Without the scripted wire, received bytes come in through COMREADINGPROCESS, which the test
    // calls itself in place of a port.
    link.SET_TRANSPORT_OVERRIDE(nullptr);
    link.SETMODE_IO(IOEVENTS);
    data = patterned(400);
    std::vector<uint32_t> counts;
    link.OnReadingProcess = [&](uint32_t n, const QByteArray& buf) {
        counts.push_back(n);
        EXPECT_EQ(int(n), buf.size());
    };
    link.WRITE_REQ(read("ev", 1, 73, 2, 5));
    tick(); // nothing is open: the frame goes nowhere, the wait runs
    const QByteArray a = answer(1, 73, data);
    // The answer has 406 bytes and arrives as 255 and then 151. OnReadingProcess reports the
    // running total, 255 and then 406, along with the whole buffer so far.
    link.COMREADINGPROCESS(a.left(255));
    link.COMREADINGPROCESS(a.mid(255));
    EXPECT_EQ(counts, (std::vector<uint32_t>{255, uint32_t(a.size())}));
    // The collected bytes are turned into an answer by the next tick, not by COMREADINGPROCESS;
    // afterwards the collecting buffer is empty again.
    tick();
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(link.LENGTH_DATA_PRM(), 400);
    EXPECT_TRUE(link.S_RSV().isEmpty());
}

// In this mode received frames follow the standard Modbus layout, while sent frames keep the
// link's own CRC form.
TEST_F(LinkTest, StandardModbusLayoutOnReceive)
{
    link.SETMODE_IO(IOSTANDART);
    // Standard answers carry the CRC low byte first and uncomplemented.
    auto standard = [](QByteArray body) {
        const uint16_t c = CRC16(reinterpret_cast<const uint8_t*>(body.constData()), size_t(body.size()));
        body.append(char(c & 0xFF));
        body.append(char(c >> 8));
        return body;
    };
    // A read of registers: one count byte.
    link.SETMODEBYTECOUNT(1);
    wire.setResponder([&](const QByteArray&) { return standard(bytes({0x01, 0x03, 0x04, 0xA, 0xB, 0xC, 0xD})); });
    link.WRITE_REQ(read("std3", 1, 3));
    tickUntilAnswered();
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(link.LENGTH_DATA_PRM(), 4);

    // A single write (code 6): address echo and two data bytes, no length.
    link.SETMODEBYTECOUNT(2);
    answered.clear();
    uint16_t echoed = 0;
    wire.setResponder([&](const QByteArray&) { return standard(bytes({0x01, 0x06, 0x00, 0x10, 0xAB, 0xCD})); });
    TRequest_bus r = read("std6", 1, 6);
    // With moSys the callback runs twice: before sending with Ok true, and after the answer with
    // Ok false. The callback below uses the flag to tell the two calls apart.
    r.MODE = moSys;
    r.COUNT_BYTE = 0;
    r.ONEVENT_REQ = [&](bool& Ok) {
        if (Ok) { // before sending: the value sits where the count would
            const uint8_t value[] = {0xAB, 0xCD};
            // Puts two bytes at offset 4 of the frame, after station, function and the two address
            // bytes. COUNT_BYTE is 0, so the value takes the place of the count and the frame body
            // becomes 01 06 00 00 AB CD.
            link.BLOCKWRITEDATA(value, 2, 4);
            return;
        }
        // The request was queued with address 0, so reading 0010h here shows that the address
        // echoed in the answer was copied into the current entry.
        echoed = link.READ_REQ().BEG_ADRESS;
        answered.push_back(QString());
    };
    link.WRITE_REQ(r);
    tickUntilAnswered();
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(echoed, 0x0010);
    EXPECT_EQ(link.LENGTH_DATA_PRM(), 2);
    // The request still goes out complemented, high byte first.
    EXPECT_EQ(wire.sent().back(), withCrc(bytes({0x01, 0x06, 0x00, 0x00, 0xAB, 0xCD})));
}

// ---------------------------------------------------------------- silence and repeats

TEST_F(LinkTest, SilenceRaisesTheErrorAfterEveryWaitAndRepeat)
{
    // The error comes on tick 1 + (repeats + 1) * (wait + 1), since a resend takes no tick of its
    // own. Two repeats and a wait of 2 give 1 + 3 * 3 = 10; one repeat and a wait of 3 give 1 + 2
    // * 4 = 9.
    struct Case {
        int repeats, wait, errorTick;
    };
    // Sent on tick 1; each transmission is looked for on wait + 1 ticks.
    const Case cases[] = {{0, 0, 2}, {0, 2, 4}, {2, 2, 10}, {1, 3, 9}, {0, 20, 22}};
    wire.setSilent(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.repeats << "/" << c.wait);
        link.CLEARREQ();
        wire.clearSent();
        errors = 0;
        link.WRITE_REQ(read("quiet", 3, 73, c.repeats, c.wait));
        int t = 0;
        // The bound ends the loop if the error is never raised; the tick comparison then fails
        // instead of the test hanging.
        while (errors == 0 && t < 100) {
            tick();
            ++t;
        }
        EXPECT_EQ(t, c.errorTick);
        EXPECT_EQ(wire.sentCount(), c.repeats + 1);
        EXPECT_EQ(link.STATE_LINK(), LINK_ERR);
        const QStringList& log = link.GETSTRLIST();
        ASSERT_GE(log.size(), 2);
        EXPECT_EQ(log[log.size() - 2], QStringLiteral("***  Нет ответа от станции № 3 ***"));
        EXPECT_EQ(log.last(), QStringLiteral("!!!"));
        // Cleared here so that the count covers just the tick that removes the failed entry.
        empties = 0;
        tick(); // the entry is dropped and the queue runs empty
        EXPECT_EQ(link.NUM_REQ(), 0);
        EXPECT_GE(empties, 1);
    }
}

TEST_F(LinkTest, AgainReportsTheFailureOnTheNextTickAgain)
{
    wire.setSilent(true);
    again = 2;
    // With no repeats and no wait, the request is sent on tick 1 and fails on tick 2, so the two
    // extra reports fall on ticks 3 and 4.
    link.WRITE_REQ(read("again", 1, 73, 0, 0));
    link.WRITE_REQ(read("after", 1, 73, 0, 0));
    tick(4); // sent; failure; failure again; failure a third time (Again cleared)
    EXPECT_EQ(errors, 3);
    EXPECT_EQ(errorIds, (std::vector<QString>{"again", "again", "again"}));
    // Again repeats the report, not the transmission, and keeps the entry at the head of the
    // queue, so "after" has not been sent yet.
    EXPECT_EQ(wire.sentCount(), 1);
    tick(2);
    EXPECT_EQ(link.READ_REQ().ID, QStringLiteral("after"));
    EXPECT_EQ(wire.sentCount(), 2);
}

// ---------------------------------------------------------------- queue

TEST_F(LinkTest, FullQueueRefusesAndTheRingWraps)
{
    // Filling all MAX_REQ slots brings the load index round to 0, the slot still held by the
    // oldest entry, so a further request must be refused rather than overwrite it.
    for (int i = 0; i < MAX_REQ; ++i)
        ASSERT_TRUE(link.WRITE_REQ(read(QString::number(i))));
    EXPECT_EQ(link.N_REQ_LOAD(), 0);
    EXPECT_FALSE(link.WRITE_REQ(read("refused")));
    EXPECT_EQ(fulls, 1);
    EXPECT_EQ(link.NUM_REQ(), MAX_REQ);
    const QStringList& log = link.GETSTRLIST();
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log[log.size() - 2], QStringLiteral("!!!  Отказ в регистрации запроса"));
    EXPECT_EQ(log.last(), QString());

    // An answered entry keeps its slot until the following tick, so the extra tick below is needed
    // before a new request fits.
    tickUntilAnswered(1);
    tick();                                   // completes the first entry
    ASSERT_TRUE(link.WRITE_REQ(read("128"))); // stored at index 0
    EXPECT_EQ(link.N_REQ_LOAD(), 1);
    // The default limit of 50 ticks is too small to serve a whole queue.
    tickUntilAnswered(MAX_REQ + 1, 2000);
    tick(2);
    ASSERT_EQ(answered.size(), size_t(MAX_REQ + 1));
    // The names must come back in order, the late one included. That one is compared with the
    // number MAX_REQ, so its literal name "128" has to follow the constant if it changes.
    for (int i = 0; i <= MAX_REQ; ++i)
        EXPECT_EQ(answered[size_t(i)], QString::number(i));
    EXPECT_EQ(link.NUM_REQ(), 0);
    // MAX_REQ + 1 entries were served, one more than a full turn of the ring, so the read index
    // stops at 1.
    EXPECT_EQ(link.N_REQ(), 1);
}

TEST_F(LinkTest, PriorityRepeatRunsTheRefreshedEntryBeforeLaterOnes)
{
    TReq_mb req(&link);
    req.FID = QStringLiteral("rdOsc");
    req.FBEG_ADRESS = 0;
    req.FCOUNT_BYTE = 8;
    int calls = 0;
    req.FDATA_REQ = [&](bool& Ok) {
        answered.push_back(link.READ_REQ().ID);
        // Setting Ok in a read's callback asks for the same request again, ahead of the queue. It
        // is set on the first call alone, or "later" would never get its turn.
        if (++calls == 1) {
            req.FBEG_ADRESS = 0x40;
            Ok = true;
        }
    };
    req.WRITE_REQUEST();
    link.WRITE_REQ(read("later"));
    tickUntilAnswered(3, 30);
    ASSERT_EQ(answered, (std::vector<QString>{"rdOsc", "rdOsc", "later"}));
    ASSERT_EQ(wire.sent().size(), 3u);
    EXPECT_EQ(uint8_t(wire.sent()[0][3]), 0x00);
    // The repeat carries 40h in the low address byte, so the entry was refreshed from the
    // descriptor's changed fields before being sent again.
    EXPECT_EQ(uint8_t(wire.sent()[1][3]), 0x40);
    EXPECT_EQ(uint8_t(wire.sent()[2][1]), 73);
    const int banner = logIndex(
        QStringLiteral("=============================================================== !!!  Приоритетный запрос  !!! "
                       "==========================================================="));
    ASSERT_GE(banner, 0);
    EXPECT_EQ(link.GETSTRLIST()[banner + 1],
        TIME +
            QStringLiteral("    Запрос сетевой ШД:  ( Идент. № rdOsc,  станция № 1,  код функции 49h,"
                           "    адрес обращения 0040h,    кол-во байт 8,    важность 2 )"));
}

TEST_F(LinkTest, WriteCancelledByItsCallbackSendsNothing)
{
    TRequest_bus w = read("wrCancelled", 2, 67);
    w.MODE = moWrite;
    // Clearing Ok before sending drops the write: no frame goes out and no ticket is raised. The
    // copy below has no callback at all and is dropped in the same way.
    w.ONEVENT_REQ = [](bool& Ok) { Ok = false; };
    TRequest_bus noCallback = w;
    noCallback.ID = QStringLiteral("wrNoCallback");
    noCallback.ONEVENT_REQ = nullptr;
    link.WRITE_REQ(w);
    link.WRITE_REQ(noCallback);
    link.WRITE_REQ(read("next"));
    tickUntilAnswered(1, 20);
    ASSERT_EQ(answered, std::vector<QString>{"next"});
    ASSERT_EQ(wire.sent().size(), 1u);
    EXPECT_EQ(uint8_t(wire.sent()[0][1]), 73);
    EXPECT_EQ(tickets, 0);
}

TEST_F(LinkTest, AutoRepeatRequeuesFromTheDescriptor)
{
    TReq_mb req(&link);
    req.FID = QStringLiteral("auto");
    req.FAUTO_REPEAT = true;
    req.FDATA_REQ = [&](bool&) { answered.push_back(link.READ_REQ().ID); };
    req.WRITE_REQUEST();
    link.WRITE_REQ(read("once"));
    req.FBEG_ADRESS = 0x0102; // reaches the re-queued copy only
    tickUntilAnswered(4, 40);
    // A served entry that repeats goes back to the end of the queue, so "once" runs before the
    // second "auto". After that "auto" is alone and follows itself.
    EXPECT_EQ(answered, (std::vector<QString>{"auto", "once", "auto", "auto"}));
    ASSERT_GE(wire.sent().size(), 3u);
    // Bytes 2 and 3 are the start address. The first frame still has the 0000h copied when it was
    // queued; the third has the 0102h set later.
    EXPECT_EQ(wire.sent()[0].mid(2, 2), bytes({0x00, 0x00}));
    EXPECT_EQ(wire.sent()[2].mid(2, 2), bytes({0x01, 0x02}));
}

TEST_F(LinkTest, StationZeroIsDroppedUnsent)
{
    TRequest_bus zero = read("rdNobody", 0);
    // Auto-repeat is switched on to show that a dropped entry is not queued again; with
    // "rdSomebody" served and three more ticks run, the queue has to be empty.
    zero.AUTO_REPEAT = true;
    link.WRITE_REQ(zero);
    link.WRITE_REQ(read("rdSomebody"));
    tickUntilAnswered(1, 20);
    tick(3);
    EXPECT_EQ(answered, std::vector<QString>{"rdSomebody"});
    ASSERT_EQ(wire.sent().size(), 1u);
    EXPECT_EQ(uint8_t(wire.sent()[0][0]), 1);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(link.NUM_REQ(), 0);
    EXPECT_GE(
        logIndex(QStringLiteral("!!!  Запрос снят, нулевой адрес станции:  ( Идент. № rdNobody,  станция № 0,"
                                "  код функции 49h,    адрес обращения 0000h,    кол-во байт 64,    важность 2 )")),
        0);
}

TEST_F(LinkTest, DestroyedDescriptorIsForgottenByQueuedEntries)
{
    int calls = 0;
    auto req = std::make_unique<TReq_mb>(&link);
    req->FDATA_REQ = [&](bool&) { ++calls; };
    req->WRITE_REQUEST();
    // The descriptor goes while its entry is still waiting. The entry stays queued, is sent and
    // completes, but must no longer reach the descriptor's callback.
    req.reset();
    tick(4);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(wire.sentCount(), 1);
    EXPECT_EQ(link.NUM_REQ(), 0);
}

TEST_F(LinkTest, QueueClearedFromACallbackLeavesNoStaleEntry)
{
    TRequest_bus r = read("clears");
    r.ONEVENT_REQ = [this](bool& Ok) {
        link.CLEARREQ();
        Ok = true; // a priority repeat of an entry that no longer exists
    };
    link.WRITE_REQ(r);
    // Six ticks give a wrongly repeated entry time to be sent, which the sent count would show.
    // The "fresh" request then proves that the queue still works after being cleared from inside a
    // tick.
    tick(6);
    EXPECT_EQ(wire.sentCount(), 1);
    EXPECT_EQ(link.NUM_REQ(), 0);
    link.WRITE_REQ(read("fresh"));
    tickUntilAnswered();
    EXPECT_EQ(answered, std::vector<QString>{"fresh"});
}

// An exception from a callback or from the transport has to end as one log line and one
// OnEvent_Err call, with the entry removed.
TEST_F(LinkTest, FaultsInsideTheTickAreReportedNotThrown)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString logged;
    };
    const Case cases[] = {
        {"callback throws",
            [this] {
                TRequest_bus r = read("throws");
                r.ONEVENT_REQ = [](bool&) { throw std::runtime_error("boom"); };
                link.WRITE_REQ(r);
            },
            QStringLiteral("!!!  Ошибка обмена: < boom >")},
        {"send fails",
            [this] {
                // EIO is 5 on Linux, which is the number expected in the logged text.
                wire.failNextSend(EIO);
                link.WRITE_REQ(read("sendfails"));
            },
            QStringLiteral("!!!  Ошибка обмена: < Code= 5 >")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.CLEARREQ();
        errors = 0;
        c.arrange();
        // These requests allow two repeats and a wait of 2, so plain silence would take 10 ticks
        // to be reported. One error and an empty queue after 4 ticks show that such a fault is not
        // retried.
        EXPECT_NO_THROW(tick(4));
        EXPECT_EQ(errors, 1);
        EXPECT_GE(logIndex(c.logged), 0);
        EXPECT_EQ(link.NUM_REQ(), 0);
    }
}

// ---------------------------------------------------------------- one pending read per request

// A descriptor set up as the controller's configuration read; each case
// changes one thing before queueing it a second time.
struct PendingCase {
    const char* what;
    std::function<void(TReq_mb&)> change;
    // When true, the second call is made by another descriptor with equal fields. It gets an entry
    // of its own, since sameness also depends on which descriptor asks.
    bool otherDescriptor = false;
    int entries; // queued after the second call
};

// Sets the identifier, mode, station, function, start and count in one go, so calling it again
// undoes a test's change to one of them.
void setConfigurationRead(TReq_mb& req)
{
    req.FID = QStringLiteral("rdParam");
    req.SETMODE_OP(moRead);
    req.FADRESS = 2;
    req.FCODE_FUNC = 74;
    req.FBEG_ADRESS = 16;
    req.FCOUNT_BYTE = 41;
}

// No tick is run here, so the entries stay waiting. A second read is merged with a waiting one if
// nothing differs; a change of station, start, identifier, count, mode or descriptor gives a
// second entry.
TEST_F(LinkTest, AReadWaitingInTheQueueIsNotQueuedAgain)
{
    const PendingCase cases[] = {
        {"the same read", [](TReq_mb&) {}, false, 1},
        {"another station (slot)", [](TReq_mb& r) { r.FADRESS = 3; }, false, 2},
        {"another start (page)", [](TReq_mb& r) { r.FBEG_ADRESS = 16 + 256; }, false, 2},
        {"another identifier", [](TReq_mb& r) { r.FID = QStringLiteral("rdParamPui"); }, false, 2},
        {"another count", [](TReq_mb& r) { r.FCOUNT_BYTE = 40; }, false, 2},
        {"a write", [](TReq_mb& r) { r.SETMODE_OP(moWrite); }, false, 2},
        {"another descriptor", [](TReq_mb&) {}, true, 2},
    };
    for (const PendingCase& c : cases) {
        SCOPED_TRACE(c.what);
        link.CLEARREQ();
        // Created anew for each case, so a field changed by one case does not carry over to the
        // next.
        TReq_mb req(&link), other(&link);
        setConfigurationRead(req);
        setConfigurationRead(other);
        ASSERT_TRUE(req.WRITE_REQUEST());
        TReq_mb& second = c.otherDescriptor ? other : req;
        // The change reaches the descriptor but not the entry already queued, which keeps the
        // values copied at the first call.
        c.change(second);
        EXPECT_TRUE(second.WRITE_REQUEST()) << "a read already waiting counts as queued";
        EXPECT_EQ(link.NUM_REQ(), c.entries);
    }
}

TEST_F(LinkTest, WritesAreAllQueuedInOrder)
{
    // Three equal writes must give three entries: merging applies to reads, as dropping a write
    // could lose data that its callback supplies.
    TReq_mb req(&link);
    setConfigurationRead(req);
    req.FID = QStringLiteral("wrParam");
    req.SETMODE_OP(moWrite);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(req.WRITE_REQUEST());
    EXPECT_EQ(link.NUM_REQ(), 3);
}

TEST_F(LinkTest, RapidReadsKeepOnePendingEntryEachAndEveryCallerIsAnswered)
{
    // A window switching pages asks its two blocks over and over while the
    // terminal is busy with an earlier read.
    TReq_mb req(&link);
    int answers = 0;
    req.FDATA_REQ = [&](bool&) {
        ++answers;
        // The ID comes from the queued entry, not from req.FID, which has been changed several
        // times by the time the answers arrive.
        answered.push_back(link.READ_REQ().ID);
    };
    setConfigurationRead(req);
    req.FID = QStringLiteral("rdBusy");
    ASSERT_TRUE(req.WRITE_REQUEST());
    tick(); // sent: no longer waiting, it is being answered
    ASSERT_EQ(wire.sentCount(), 1);
    for (int i = 0; i < 10; ++i) {
        setConfigurationRead(req);
        // Even passes ask for "rdParam" and odd ones for "rdParamPui", so ten calls leave two
        // waiting entries.
        if (i % 2)
            req.FID = QStringLiteral("rdParamPui");
        ASSERT_TRUE(req.WRITE_REQUEST());
    }
    req.FID = QStringLiteral("rdBusy"); // the one being served is asked again
    ASSERT_TRUE(req.WRITE_REQUEST());
    // The four are the read being served, one "rdParam", one "rdParamPui" and the new "rdBusy".
    // The last is not merged with the first, because a read already sent no longer counts as
    // waiting.
    EXPECT_EQ(link.NUM_REQ(), 4);
    tickUntilAnswered(4, 60);
    EXPECT_EQ(answered, (std::vector<QString>{"rdBusy", "rdParam", "rdParamPui", "rdBusy"}));
    EXPECT_EQ(wire.sentCount(), 4);
    tick(); // the last one completes
    ASSERT_EQ(link.NUM_REQ(), 0);
    // Once answered, the same read is queued anew.
    setConfigurationRead(req);
    ASSERT_TRUE(req.WRITE_REQUEST());
    EXPECT_EQ(link.NUM_REQ(), 1);
}

// ---------------------------------------------------------------- log

TEST_F(LinkTest, LogIsTrimmedToItsLastLinesOnReachingTheBound)
{
    wire.setSilent(true);
    // The very long wait without an answer keeps a single entry in the waiting state, so the log
    // grows from tick to tick with no error or resend in between.
    link.WRITE_REQ(read("long wait", 1, 73, 0, 10000));
    int maxSize = 0;
    for (int t = 0; t < 3000 && link.GETSTRLIST().size() < MAX_LIST; ++t) {
        tick();
        maxSize = std::max(maxSize, int(link.GETSTRLIST().size()));
    }
    EXPECT_EQ(maxSize, MAX_LIST);
    // This has to be a copy: GETSTRLIST returns the link's own list, which the next tick shortens.
    const QStringList before = link.GETSTRLIST();
    tick();
    const QStringList& after = link.GETSTRLIST();
    // On the tick after the bound is reached, the log is cut to its last MIN_LIST lines and then
    // gets the new waiting line, hence the one extra.
    ASSERT_EQ(after.size(), MIN_LIST + 1);
    EXPECT_EQ(after.mid(0, MIN_LIST), before.mid(MAX_LIST - MIN_LIST));
    EXPECT_TRUE(after.last().startsWith(QStringLiteral("Ожидание приема ответного кадра: ")));
}

// ---------------------------------------------------------------- settings and transports

TEST(LinkSettings, SerialIniDefaultsAndRoundTrip)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        // The directory is still empty, so these are the values used when there is no serial.ini.
        TLink_mb link(dir.path());
        EXPECT_EQ(link.PORTNAME, QStringLiteral("ttyUSB0"));
        EXPECT_EQ(link.BAUD, 9600);
        EXPECT_EQ(link.DATABITS, 8);
        EXPECT_EQ(link.STOPBITS, 2);
        EXPECT_EQ(link.PARITY, 'E');
        EXPECT_FALSE(link.HARDWAREFL);
        EXPECT_FALSE(link.SOFTWAREFL);
        EXPECT_EQ(link.TCPADDR, QStringLiteral("127.0.1.1"));
        EXPECT_EQ(link.TCPPORT, QStringLiteral("7778"));
        EXPECT_EQ(link.TIME_POLLING(), 50);
        link.PORTNAME = QStringLiteral("ttyS3");
        link.BAUD = 57600;
        link.PARITY = 'N';
        link.STOPBITS = 1;
        link.HARDWAREFL = true;
        link.TCPADDR = QStringLiteral("10.1.2.3");
        link.TCPPORT = QStringLiteral("3000");
        link.SETTIMERPOLLING(30);
        // Setting the period also starts polling, so it is stopped again here. The inner block
        // then ends, and the destructor writes the file before it is opened below.
        link.SET_LINK(false);
    } // written back on destruction
    QFile f(dir.filePath(QStringLiteral("serial.ini")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // Flags are written as 1 or 0.
    for (const char* line : {"[serial]", "portname=ttyS3", "Baud=57600", "parity=N", "hardwarefl=1", "softwarefl=0",
             "[tcpip]", "ipaddr=10.1.2.3", "ipport=3000", "[timer]", "timepolling=30"})
        EXPECT_TRUE(text.contains(line)) << line;
    TLink_mb again(dir.path());
    EXPECT_EQ(again.PORTNAME, QStringLiteral("ttyS3"));
    EXPECT_EQ(again.BAUD, 57600);
    EXPECT_EQ(again.PARITY, 'N');
    EXPECT_EQ(again.STOPBITS, 1);
    EXPECT_TRUE(again.HARDWAREFL);
    EXPECT_EQ(again.TCPADDR, QStringLiteral("10.1.2.3"));
    EXPECT_EQ(again.TIME_POLLING(), 30);
}

TEST(LinkSettings, UnreadableValuesFallBackToDefaults)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("serial.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Holds a word where a number belongs, an empty parity and a zero period, which fall back to
    // 9600, 'E' and 50. The flag written as "true" is accepted just like 1.
    f.write("[serial]\nBaud=fast\nparity=\nhardwarefl=true\n[timer]\ntimepolling=0\n");
    // Closing the file writes out its buffer before the link reads it.
    f.close();
    TLink_mb link(dir.path());
    EXPECT_EQ(link.BAUD, 9600);
    EXPECT_EQ(link.PARITY, 'E');
    EXPECT_TRUE(link.HARDWAREFL);
    EXPECT_EQ(link.TIME_POLLING(), 50);
}

TEST(LinkSettings, PollingTimerFollowsSetLinkAndPeriod)
{
    TLink_mb link;
    EXPECT_FALSE(link.WORK());
    link.SETTIMERPOLLING(30); // a new period also starts polling
    EXPECT_TRUE(link.WORK());
    link.SET_LINK(false);
    EXPECT_FALSE(link.WORK());
    // Stopping the polling also marks the link as failed; starting it again below leaves the
    // receiver in the phase that looks for the station address.
    EXPECT_EQ(link.STATE_LINK(), LINK_ERR);
    link.SET_LINK(true);
    EXPECT_TRUE(link.WORK());
    EXPECT_EQ(link.PHASE_PRM(), IN_ADRESS);
}

TEST(LinkSetup, RefusedPortNamesAreErrorValues)
{
    TLink_mb link;
    struct Case {
        TMode_io mode;
        const char* name;
    };
    // The names are refused for different reasons: they leave the device directory, lie outside
    // it, or name no existing device. "/dev/../tmp/port" starts with /dev/ but leads out of it, so
    // comparing the prefix is not enough.
    for (const Case c : {Case{IOEVENTS, "../etc/passwd"}, Case{IOEVENTS, "/tmp/port"},
             Case{IONORMAL, "/dev/../tmp/port"}, Case{IONORMAL, "/tmp/port"}, Case{IONORMAL, "largon_no_such_port"},
             Case{IOEVENTS, "largon_no_such_port"}}) {
        SCOPED_TRACE(c.name);
        link.SETMODE_IO(c.mode);
        // A refusal comes back as false with both a text and a non-zero code in LAST_OPEN_ERROR,
        // and the link stays closed.
        EXPECT_FALSE(link.SETUP_COM(QString::fromLatin1(c.name)));
        EXPECT_FALSE(link.LAST_OPEN_ERROR().TEXT.isEmpty());
        EXPECT_NE(link.LAST_OPEN_ERROR().CODE, 0);
        EXPECT_FALSE(link.ISOPEN());
    }
    link.SETMODE_IO(IOEVENTS);
    link.SETUP_COM(QStringLiteral("../ttyS0"));
    EXPECT_EQ(link.LAST_OPEN_ERROR().CODE, RS232ERRNOTEXIST);
}

} // namespace

// Function codes of 128 and above (the amplifier coefficient requests) have
// bit 7 set in the request itself; their answers must still be accepted.
TEST_F(LinkTest, AnswersToFunctionCodesAbove127AreAccepted)
{
    // These are 90h, 92h and 94h. Standard Modbus sets bit 7 in an answer's function code to
    // report an exception, so testing that bit alone would take these good answers for errors.
    for (int func : {144, 146, 148}) {
        SCOPED_TRACE(func);
        link.CLEARREQ();
        answered.clear();
        link.WRITE_REQ(read("rdCoef", 16, uint8_t(func)));
        tickUntilAnswered();
        EXPECT_EQ(answered.size(), 1u);
        EXPECT_EQ(errors, 0);
    }
}

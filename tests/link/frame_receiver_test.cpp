// The frame builder and the answer receiver on their own, without a link:
// the worked example, chunking, the one bound on the announced length, and
// the standard layout's differences carried by the framing.
#include "link/crc16.h"
#include "link/frame_builder.h"
#include "link/frame_receiver.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <vector>

namespace {

QByteArray bytes(std::initializer_list<int> v)
{
    QByteArray b;
    for (int x : v)
        b.append(char(x));
    return b;
}

QByteArray withCrc(QByteArray body)
{
    // The terminal's framing sends the complement of the CRC, high byte first.
    const uint16_t c = uint16_t(~CRC16(reinterpret_cast<const uint8_t*>(body.constData()), size_t(body.size())));
    body.append(char(c >> 8));
    body.append(char(c & 0xFF));
    return body;
}

QByteArray answer(uint8_t station, uint8_t func, const QByteArray& data)
{
    // The length counts the data only: two data bytes give 00 02 and a frame of 4 + 2 + 2 = 8
    // bytes.
    return withCrc(bytes({station, func, int(data.size() >> 8), int(data.size() & 0xFF)}) + data);
}

const TFraming TERMINAL = FRAMING_FOR(IOTCP, 2, 2);

// Feeds the chunks in order; the result of the last feed.
TFeed feedAll(TFrameReceiver& rx, const QByteArray& all, const std::vector<int>& chunks)
{
    TFeed r = TFeed::More;
    int at = 0;
    for (size_t i = 0; at < all.size(); ++i) {
        // When the listed sizes run out, the rest goes in one piece, so an empty list feeds the
        // whole frame at once. The sizes must not add up to more than the frame, because n is not
        // cut to what is left.
        const int n = i < chunks.size() ? chunks[i] : int(all.size()) - at;
        r = rx.feed(reinterpret_cast<const uint8_t*>(all.constData()) + at, n);
        at += n;
    }
    return r;
}

TEST(FrameBuilder, WorkedExampleAndEveryFramingKeepsTheChecksumHighByteFirst)
{
    uint8_t frame[16] = {};
    const TRequestHeader h{1, 73, 0, 64};
    ASSERT_EQ(BUILD_REQUEST_FRAME(TERMINAL, h, 0, frame), 8);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(frame), 8), bytes({0x01, 0x49, 0x00, 0x00, 0x00, 0x40, 0x0B, 0x22}));
    // The standard framing sends the same frame: only its receive side differs.
    uint8_t standard[16] = {};
    ASSERT_EQ(BUILD_REQUEST_FRAME(FRAMING_FOR(IOSTANDART, 2, 2), h, 0, standard), 8);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(standard), 8), QByteArray(reinterpret_cast<char*>(frame), 8));
}

TEST(FrameReceiver, AnswerInAnyChunkingIsAssembled)
{
    const QByteArray a = answer(1, 0x49, bytes({0x11, 0x22}));
    // Every split begins with at least two bytes, since a lone first byte is an error here, as the
    // next test shows.
    const std::vector<std::vector<int>> splits = {{}, {2, 1, 1, 1, 1, 1, 1}, {3, 5}, {2, 6}};
    for (const auto& split : splits) {
        SCOPED_TRACE(split.size());
        TFrameReceiver rx;
        rx.start(TERMINAL, {1, 0x49, false});
        EXPECT_EQ(feedAll(rx, a, split), TFeed::Complete);
        EXPECT_EQ(rx.count(), 8);
        EXPECT_EQ(rx.length(), 2);
        EXPECT_EQ(rx.func(), 0x49);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(rx.frame()), 8), a);
        EXPECT_FALSE(rx.taking());
        // Bytes after the answer are not taken.
        const uint8_t more[] = {1, 2, 3};
        // Once complete, the receiver repeats its result and keeps the frame until start is called
        // again.
        EXPECT_EQ(rx.feed(more, 3), TFeed::Complete);
        EXPECT_EQ(rx.count(), 8);
    }
}

struct ErrorCase {
    const char* name;
    QByteArray bytes;
    std::vector<int> chunks;
    int phase; // the index of the error's text
};

TEST(FrameReceiver, FaultsAreFoundInTheirPhase)
{
    QByteArray badKs = answer(1, 0x49, bytes({0x11}));
    badKs[badKs.size() - 1] = char(badKs[badKs.size() - 1] ^ 0x40);
    QByteArray tooLong = answer(1, 0x49, {});
    // 0x0FFC is 4092. The frame brings no data at all, so the error has to come from the announced
    // length alone and not from a buffer running full.
    tooLong[2] = char(0x0F);
    tooLong[3] = char(0xFC); // 4092 data bytes cannot fit with the checksum
    const ErrorCase cases[] = {
        {"a lone first byte", answer(1, 0x49, bytes({0x11})), {1}, IN_ADRESS},
        {"no station in the chunk", bytes({7, 7, 7}), {}, IN_ADRESS},
        {"another function", answer(1, 0x30, {}), {}, IN_FUNC},
        {"announced length too long", tooLong, {}, IN_DATA},
        {"checksum", badKs, {}, IN_KS_LO},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFrameReceiver rx;
        rx.start(TERMINAL, {1, 0x49, false});
        EXPECT_EQ(feedAll(rx, c.bytes, c.chunks), TFeed::Error);
        // errorPhase keeps the place of the fault, while phase itself moves to IN_ERROR and the
        // bytes taken are discarded.
        EXPECT_EQ(rx.errorPhase(), c.phase);
        EXPECT_EQ(rx.phase(), IN_ERROR);
        EXPECT_EQ(rx.count(), 0);
        // An error holds until the next start: even a well-formed frame fed now would be answered
        // with Error.
        EXPECT_EQ(rx.feed(reinterpret_cast<const uint8_t*>(c.bytes.constData()), int(c.bytes.size())), TFeed::Error);
    }
}

TEST(FrameReceiver, TheLargestAnswerFillsTheBufferExactly)
{
    // The 4 header bytes and 2 checksum bytes bring SIZEBUF - 5 data bytes to SIZEBUF + 1, the
    // longest frame the receiver accepts.
    const QByteArray a = answer(1, 0x49, QByteArray(SIZEBUF - 5, '\x5A'));
    ASSERT_EQ(a.size(), SIZEBUF + 1);
    TFrameReceiver rx;
    rx.start(TERMINAL, {1, 0x49, false});
    EXPECT_EQ(feedAll(rx, a, {1000, 1000, 1000, 1000}), TFeed::Complete);
    EXPECT_EQ(rx.length(), SIZEBUF - 5);
    EXPECT_EQ(rx.count(), SIZEBUF + 1);
}

TEST(FrameReceiver, StandardFramingTakesTheEchoAndTheChecksumLowByteFirst)
{
    QByteArray body = bytes({0x01, 0x06, 0x00, 0x10, 0xAB, 0xCD});
    // Not complemented and sent low byte first, so withCrc cannot be used for this frame.
    const uint16_t c = CRC16(reinterpret_cast<const uint8_t*>(body.constData()), size_t(body.size()));
    body.append(char(c & 0xFF));
    body.append(char(c >> 8));
    TFrameReceiver rx;
    rx.start(FRAMING_FOR(IOSTANDART, 2, 2), {1, 6, true});
    EXPECT_EQ(feedAll(rx, body, {}), TFeed::Complete);
    ASSERT_TRUE(rx.echo().has_value());
    EXPECT_EQ(*rx.echo(), 0x0010);
    // Bytes 2 and 3 are the echo here and not a length, so length counts just AB CD.
    EXPECT_EQ(rx.length(), 2);
    // The terminal's framing reads the echo as a length of 16 and waits for more.
    rx.start(TERMINAL, {1, 6, true});
    // A length of 16 calls for 4 + 16 + 2 = 22 bytes, and only 8 are fed.
    EXPECT_EQ(feedAll(rx, body, {}), TFeed::More);
    EXPECT_EQ(rx.length(), 16);
}

} // namespace

/*
 * Parses an answer byte by byte with a state machine whose state survives between chunks. feed()
 * copies a chunk into buf_ behind the bytes already accepted and calls step() for each, which
 * updates the running checksum and picks the next phase. takeLength() fixes where the data ends,
 * and fail() records the error and blocks further input. start() must come before each answer,
 * since completion and errors hold until it or stop() is called.
 */
#include "link/frame_receiver.h"

#include "link/crc16.h"

#include <algorithm>
#include <cstring>

void TFrameReceiver::start(const TFraming& framing, const TExpect& expect)
{
    // The framing and expectation are copied, so later changes by the caller do not affect an
    // answer in progress.
    framing_ = framing;
    expect_ = expect;
    phase_ = IN_ADRESS;
    done_ = false;
    count_ = 0;
    length_ = 0;
    func_ = 0;
    echo_.reset();
}

void TFrameReceiver::stop()
{
    // The count, length, function and echo are left as they were and can still be read after
    // stopping.
    phase_ = START_PRM;
    done_ = false;
}

TFeed TFrameReceiver::fail(TPhase_prm_modbus at)
{
    errorPhase_ = at;
    // count_ is the index of the failing byte, so one is added to include it: a failure at index 4
    // shows 5 bytes. A failure at index 0 shows none.
    errorBytes_ = count_ > 0 ? count_ + 1 : 0;
    count_ = 0;
    phase_ = IN_ERROR;
    return TFeed::Error;
}

TFeed TFrameReceiver::feed(const uint8_t* bytes, int n)
{
    if (phase_ == IN_ERROR)
        return TFeed::Error;
    // This needs its own test because the phase remains IN_KS_LO after completion.
    if (done_)
        return TFeed::Complete;
    if (phase_ == START_PRM || n <= 0 || !framing_.CRC_STEP)
        return TFeed::More;
    const int k = std::min(n, room());
    // memmove, because the source may overlap the target when the caller's pointer lies elsewhere
    // in the same buffer.
    if (bytes != buf_.data() + count_) // the link may read straight into the buffer
        std::memmove(buf_.data() + count_, bytes, size_t(k));
    int end = count_ + k;
    while (count_ < end) {
        // step() takes end by reference and lowers it when it drops stray bytes, which keeps this
        // loop within the valid ones.
        const TFeed r = step(end);
        if (r != TFeed::More)
            return r;
        ++count_;
    }
    return TFeed::More;
}

// The answer must fit the buffer: the data after index i, then two checksum
// bytes. This is the one place the announced length is bounded.
TFeed TFrameReceiver::takeLength(int i)
{
    // The second checksum byte lands at i + length_ + 2, which may be at most SIZEBUF, the last
    // index of buf_.
    if (i + length_ + 2 > SIZEBUF)
        return fail(IN_DATA);
    // With the length byte at index 2 and a length of 3, the data is at 3 to 5 and dataEnd_ is 5.
    // A zero length goes straight to the checksum, as IN_DATA would take at least one byte.
    dataEnd_ = i + length_;
    phase_ = length_ == 0 ? IN_KS_HI : IN_DATA;
    return TFeed::More;
}

TFeed TFrameReceiver::step(int& end)
{
    uint8_t* buf = buf_.data();
    const int i = count_;
    // Drops the bytes between i and j: the byte at j moves to i.
    auto skipTo = [&](int j) {
        if (j > i) {
            // Closing the gap keeps count_ equal to the index within the frame. For station 0x11,
            // a chunk 00 11 03 becomes 11 03 and end drops by one.
            std::memmove(buf + i, buf + j, size_t(end - j));
            end -= j - i;
        }
    };
    auto find = [&](uint8_t v) {
        const void* hit = std::memchr(buf + i, v, size_t(end - i));
        return hit ? int(static_cast<const uint8_t*>(hit) - buf) : -1;
    };
    const auto crc = framing_.CRC_STEP;

    switch (phase_) {
    case IN_ADRESS: {
        const int j = end - i >= 2 ? find(expect_.STATION) : -1;
        // A lone first byte fails here as well, even if it is the station.
        if (j < 0)
            return fail(IN_ADRESS);
        skipTo(j);
        crc_ = crc(CRC16_INIT, buf[i]);
        phase_ = IN_FUNC;
        return TFeed::More;
    }
    case IN_FUNC: {
        // When the exact code is absent, byte i is still judged below, so an answer differing just
        // in the exception bit gets through.
        const int j = find(expect_.FUNC);
        if (j > i)
            skipTo(j);
        const uint8_t b = buf[i];
        crc_ = crc(crc_, b);
        // Bit 7 is the exception flag; codes of 128 and above carry it in the
        // request too, so both sides are compared without it.
        if ((b & MASK_FUNC) != (expect_.FUNC & MASK_FUNC) && !expect_.ANY_FUNC)
            return fail(IN_FUNC);
        func_ = b;
        if (!framing_.CARRIES_LENGTH(b & MASK_FUNC)) {
            phase_ = IN_ADR_HI;
        } else if (framing_.COUNT_BYTES == 1) {
            // IN_LENGTH_LO adds to length_, so the missing high byte must count as zero.
            length_ = 0;
            phase_ = IN_LENGTH_LO;
        } else if (framing_.COUNT_BYTES == 2) {
            phase_ = IN_LENGTH_HI;
        } else {
            // Without a count field the answer's length cannot be known.
            return fail(IN_DATA);
        }
        return TFeed::More;
    }
    default:
        break;
    }

    const uint8_t b = buf[i];
    switch (phase_) {
    case IN_ADR_HI:
        crc_ = crc(crc_, b);
        if (framing_.ADDRESS_BYTES == 1) {
            echo_ = b;
            phase_ = IN_LENGTH_HI;
        } else {
            echo_ = uint16_t(b << 8);
            phase_ = IN_ADR_LO;
        }
        return TFeed::More;
    case IN_ADR_LO:
        crc_ = crc(crc_, b);
        // Bytes 0x12 and 0x34 give the echo 0x1234.
        echo_ = uint16_t(echo_.value_or(0) + b);
        if (framing_.CARRIES_LENGTH(func_ & MASK_FUNC)) {
            phase_ = IN_LENGTH_HI;
            return TFeed::More;
        }
        // An echo answer announces no length; two data bytes are assumed after the address.
        length_ = 2;
        return takeLength(i);
    case IN_LENGTH_HI:
        crc_ = crc(crc_, b);
        if (framing_.COUNT_BYTES == 1) {
            length_ = b;
            return takeLength(i);
        }
        length_ = uint16_t(b << 8);
        phase_ = IN_LENGTH_LO;
        return TFeed::More;
    case IN_LENGTH_LO:
        crc_ = crc(crc_, b);
        length_ = uint16_t(length_ + b);
        return takeLength(i);
    case IN_DATA:
        crc_ = crc(crc_, b);
        if (i >= dataEnd_)
            phase_ = IN_KS_HI;
        return TFeed::More;
    case IN_KS_HI:
        ksum_ = framing_.KS_LOW_FIRST ? b : uint16_t(b << 8);
        phase_ = IN_KS_LO;
        return TFeed::More;
    case IN_KS_LO: {
        ksum_ = framing_.KS_LOW_FIRST ? uint16_t(ksum_ + (b << 8)) : uint16_t(ksum_ + b);
        // crc_ covers the station through the last data byte; the checksum bytes themselves are
        // not run through it.
        const uint16_t expected = framing_.KS_COMPLEMENTED ? uint16_t(~crc_) : crc_;
        if (ksum_ != expected)
            return fail(IN_KS_LO);
        // feed() returns without advancing on Complete, so the last byte is counted here and
        // count() becomes the whole frame's length.
        ++count_;
        done_ = true;
        return TFeed::Complete;
    }
    default:
        return TFeed::More;
    }
}

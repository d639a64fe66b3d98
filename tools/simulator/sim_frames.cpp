/*
 * Cuts request frames out of a byte stream, checks them and builds the answers. REQUEST_HAS_DATA
 * settles how long a frame is, both for the assembler and for PARSE_REQUEST, whose checksum test
 * then confirms the cut. A frame from takeFrame has therefore already parsed once and will parse
 * again.
 */
#include "sim_frames.h"
#include "link/crc16.h"
#include "link/link_mb.h"

// A function that carries data must be listed here; otherwise its frame is measured as 8 bytes,
// fails the checksum and is thrown away byte by byte.
bool REQUEST_HAS_DATA(uint8_t func)
{
    switch (func) {
    case WRITE_DATA_DSP_DM:
    case WRITE_DATA_DSP_PM:
    case WRITE_DATA_DSP_IO:
    case WRITE_DATA_HOST_RAM:
    case WRITE_DATA_HOST_EEPROM:
    case WRITE_DATA_HOST_TEST_DUTY:
    case WRITE_HOST_CONTROL_REG:
    case WRITE_HOST_SET_WORK:
    case WRITE_HOST_SET_IDLE:
    case WRITE_HOST_SET_TEST:
    case WRITE_REESTR:
    case WRITE_TAIL_EVENT_BUF:
    case WRITE_REAL_TIME:
    case WRITE_GLOBAL_DATA_HOST:
    case CODE_WRITE_KOEF_UM:
    case CODE_WRITE_KOEF_LF:
    case CODE_CALIBR_LF_WRITE:
        return true;
    default:
        return false;
    }
}

uint16_t FRAME_CRC(const uint8_t* p, int n)
{
    return uint16_t(~CRC16(p, size_t(n)));
}

std::optional<TSimRequest> PARSE_REQUEST(const QByteArray& frame)
{
    if (frame.size() < SIM_HEADER + 2)
        return std::nullopt;
    const auto* p = reinterpret_cast<const uint8_t*>(frame.constData());
    TSimRequest r;
    r.STATION = p[0];
    r.FUNC = p[1];
    r.START = uint16_t(p[2] << 8 | p[3]);
    r.COUNT = uint16_t(p[4] << 8 | p[5]);
    const int n = REQUEST_HAS_DATA(r.FUNC) ? r.COUNT : 0;
    // The size must match exactly, so trailing bytes are refused too. For a read, COUNT is the
    // amount asked for and adds nothing to the length.
    if (frame.size() != SIM_HEADER + n + 2)
        return std::nullopt;
    const uint16_t got = uint16_t(p[SIM_HEADER + n] << 8 | p[SIM_HEADER + n + 1]);
    if (got != FRAME_CRC(p, SIM_HEADER + n))
        return std::nullopt;
    r.DATA = frame.mid(SIM_HEADER, n);
    return r;
}

QByteArray ANSWER_FRAME(uint8_t station, uint8_t func, const QByteArray& data)
{
    // The length field has 16 bits, so data may hold at most 65535 bytes.
    const uint16_t len = uint16_t(data.size());
    QByteArray f;
    f.reserve(4 + data.size() + 2);
    f.append(char(station));
    f.append(char(func));
    f.append(char(len >> 8));
    f.append(char(len & 0xFF));
    f.append(data);
    const uint16_t crc = FRAME_CRC(reinterpret_cast<const uint8_t*>(f.constData()), int(f.size()));
    f.append(char(crc >> 8));
    f.append(char(crc & 0xFF));
    return f;
}

std::optional<QByteArray> TSimFrameAssembler::takeFrame()
{
    while (buf_.size() >= SIM_HEADER) {
        const auto* p = reinterpret_cast<const uint8_t*>(buf_.constData());
        const int count = p[4] << 8 | p[5];
        const bool hasData = REQUEST_HAS_DATA(p[1]);
        if (hasData && count > SIM_MAX_COUNT) { // no master sends that: a stray byte
            buf_.remove(0, 1);
            ++dropped_;
            continue;
        }
        const int total = SIM_HEADER + (hasData ? count : 0) + 2;
        // Nothing is consumed here; the next call measures the same header again with more bytes
        // behind it.
        if (buf_.size() < total)
            return std::nullopt;
        QByteArray frame = buf_.left(total);
        if (!PARSE_REQUEST(frame)) {
            // Only one byte goes, because a genuine frame may begin inside the rejected stretch.
            buf_.remove(0, 1);
            ++dropped_;
            continue;
        }
        buf_.remove(0, total);
        return frame;
    }
    return std::nullopt;
}

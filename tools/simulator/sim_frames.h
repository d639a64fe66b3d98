#pragma once
// Frames as the terminal sees them: the request header the master sends
// (station, function, start and count high byte first, data for writes, CRC)
// and the answer the terminal returns (station, function, data length, data,
// CRC). The CRC is the link's complemented CRC-16, sent high byte first.
#include <QByteArray>
#include <cstdint>
#include <optional>

// A request taken apart.
struct TSimRequest {
    uint8_t STATION = 0;
    uint8_t FUNC = 0;
    uint16_t START = 0;
    uint16_t COUNT = 0;
    QByteArray DATA; // the data of a write; empty for a read
};

// Request header bytes before the data.
inline constexpr int SIM_HEADER = 6;
// The largest byte count a request may carry; the master's frame buffer holds 4096.
inline constexpr int SIM_MAX_COUNT = 4096;

// Whether requests of this function carry COUNT data bytes after the header
// (the writes and commands); reads carry none.
bool REQUEST_HAS_DATA(uint8_t func);

// The checksum word of a frame body: CRC-16 complemented.
uint16_t FRAME_CRC(const uint8_t* p, int n);

// The request in buf, or nothing when its checksum is wrong or it is too short.
std::optional<TSimRequest> PARSE_REQUEST(const QByteArray& frame);

// An answer frame: station, function, 2-byte data length, data, CRC.
QByteArray ANSWER_FRAME(uint8_t station, uint8_t func, const QByteArray& data);

// Cuts request frames out of a byte stream (TCP or a serial line). Bytes are
// appended as they arrive; takeFrame returns each complete frame in order.
// A frame whose checksum fails, or whose header announces an impossible count,
// is resynchronised by dropping its first byte, so stray bytes on the line
// never stall the stream.
class TSimFrameAssembler {
public:
    void append(const QByteArray& bytes) { buf_.append(bytes); }
    std::optional<QByteArray> takeFrame();
    // Bytes thrown away while resynchronising since the start.
    int dropped() const { return dropped_; }
    int pending() const { return int(buf_.size()); }

private:
    QByteArray buf_;
    int dropped_ = 0;
};

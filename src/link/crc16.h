#pragma once
// The frame checksum: the Modbus CRC-16 (reflected polynomial 0xA001, start
// value 0xFFFF), table-driven. Frames carry it complemented, high byte first.
#include <cstddef>
#include <cstdint>

inline constexpr uint16_t CRC16_INIT = 0xFFFF;

// One byte into a running CRC, with the 256-entry word table.
uint16_t CRC16_UPDATE(uint16_t crc, uint8_t b);
// The same CRC through the classic pair of high/low byte tables (used by the
// standard Modbus variant of the link); the result is identical.
uint16_t CRC16_SPLIT_UPDATE(uint16_t crc, uint8_t b);

uint16_t CRC16(const uint8_t* data, size_t n);
uint16_t CRC16_SPLIT(const uint8_t* data, size_t n);

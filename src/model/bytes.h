/*
 * Moves numbers between a caller's buffer and typed variables one byte at a time, low byte first,
 * so the host's byte order and alignment do not matter. Wider reads and writes end in u8, which
 * holds the only bounds check. Neither class owns its buffer, which must outlive it.
 */
#pragma once
// Little-endian readers and writers for the packed device records. Records are
// laid over answer bytes and packed back field by field, never by casting.
#include <cstddef>
#include <cstdint>
#include <cstring>

class TByteReader {
public:
    TByteReader(const uint8_t* data, size_t size) : p_(data), n_(size) { }
    // Past the end this yields 0 and still advances, so a pos() above the size reveals a short
    // record.
    uint8_t u8() { return pos_ < n_ ? p_[pos_++] : (pos_++, 0); }
    uint16_t u16()
    {
        // Read in its own statement, since two u8() calls in one expression may run in either
        // order. Bytes 34 12 give 0x1234.
        uint16_t lo = u8();
        return uint16_t(lo | (uint16_t(u8()) << 8));
    }
    uint32_t u32()
    {
        uint32_t lo = u16();
        return lo | (uint32_t(u16()) << 16);
    }
    int32_t i32() { return int32_t(u32()); }
    float f32()
    {
        uint32_t v = u32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    void bytes(uint8_t* dst, size_t k)
    {
        for (size_t i = 0; i < k; ++i)
            dst[i] = u8();
    }
    size_t pos() const { return pos_; }

private:
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
};

class TByteWriter {
public:
    TByteWriter(uint8_t* data, size_t size) : p_(data), n_(size) { }
    void u8(uint8_t v)
    {
        // Bytes past the end are dropped but still counted.
        if (pos_ < n_)
            p_[pos_] = v;
        ++pos_;
    }
    void u16(uint16_t v)
    {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v)
    {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void f32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    }
    void bytes(const uint8_t* src, size_t k)
    {
        for (size_t i = 0; i < k; ++i)
            u8(src[i]);
    }
    size_t pos() const { return pos_; }

private:
    uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
};

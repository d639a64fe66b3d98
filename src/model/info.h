#pragma once
// The installation's passport: fifteen short texts kept in the parameter
// archive as the block "Info" and partly filled from the terminal.
#include "model/bytes.h"
#include <QString>
#include <array>

// A short string of 255 bytes: byte 0 is the length (0…254), then the UTF-8
// text. Bytes after the text are not significant and may keep the remains of
// an older, longer text; only the length byte says where the text ends.
struct MYSTRING {
    static constexpr size_t SIZE = 255;
    static constexpr size_t MAX_LEN = SIZE - 1;
    std::array<uint8_t, SIZE> B{};

    uint8_t length() const { return B[0] > MAX_LEN ? uint8_t(MAX_LEN) : B[0]; }
    QString text() const;
    // Stores the text, cut to 254 bytes without splitting a UTF-8 character.
    // Returns false when the text had to be cut.
    bool setText(const QString& s);

    void read(TByteReader& r) { r.bytes(B.data(), SIZE); }
    void write(TByteWriter& w) const { w.bytes(B.data(), SIZE); }
    void load(const uint8_t* b)
    {
        TByteReader r(b, SIZE);
        read(r);
    }
    void store(uint8_t* b) const
    {
        TByteWriter w(b, SIZE);
        write(w);
    }
    friend bool operator==(const MYSTRING&, const MYSTRING&) = default;
};

struct TInfo {
    static constexpr size_t N_FIELDS = 15;
    static constexpr size_t SIZE = N_FIELDS * MYSTRING::SIZE; // 3825
    MYSTRING USER;                                            // "Пользователь (НИК или ФИО)"
    MYSTRING PHONE;
    MYSTRING MAIL;
    MYSTRING DEVNUM; // serial number
    MYSTRING DEVDATE;
    MYSTRING PLACEPS;
    MYSTRING PLACEVL;
    MYSTRING PLACEOW;
    MYSTRING COMPLECT;
    MYSTRING PLACEDATE;
    MYSTRING VENDOR;
    MYSTRING FUNC;
    MYSTRING LINE;
    MYSTRING VERDATE;
    MYSTRING CONFDATE;

    // Field by its position 0…14 (the order of STR_COMBO); nullptr outside.
    MYSTRING* field(size_t i);
    const MYSTRING* field(size_t i) const;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    void load(const uint8_t* b)
    {
        TByteReader r(b, SIZE);
        read(r);
    }
    void store(uint8_t* b) const
    {
        TByteWriter w(b, SIZE);
        write(w);
    }
    friend bool operator==(const TInfo&, const TInfo&) = default;
};
static_assert(TInfo::SIZE == 3825);

// History keys of the passport fields, in field order.
inline constexpr std::array<const char*, TInfo::N_FIELDS> STR_COMBO = {"combo_User", "combo_Phone", "combo_Mail",
    "combo_DevNum", "combo_DevDate", "combo_PlacePs", "combo_PlaceVl", "combo_PlaceOw", "combo_Complect",
    "combo_PlaceDate", "combo_Vendor", "combo_Func", "combo_Line", "combo_VerDate", "combo_ConfDate"};

// Empties every passport field (length 0).
void CLEAR_INFO(TInfo& info);

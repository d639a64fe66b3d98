/*
 * Converts the passport texts to and from 255-byte length-prefixed strings and drives all fifteen
 * through one table of member pointers, so that reading, writing, clearing and access by position
 * share a single field order.
 */
#include "model/info.h"
#include <algorithm>

QString MYSTRING::text() const
{
    return QString::fromUtf8(reinterpret_cast<const char*>(B.data() + 1), length());
}

bool MYSTRING::setText(const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    size_t n = size_t(utf8.size());
    const bool cut = n > MAX_LEN;
    // With 253 ASCII bytes and a two-byte character, n drops to 254, byte 254 is a continuation,
    // and 253 bytes are kept.
    if (cut) {
        n = MAX_LEN;
        // Step back over continuation bytes so the character that crosses
        // the limit is dropped whole.
        while (n > 0 && (uint8_t(utf8[qsizetype(n)]) & 0xC0) == 0x80)
            --n;
    }
    B.fill(0);
    B[0] = uint8_t(n);
    std::copy_n(utf8.constData(), n, B.begin() + 1);
    return !cut;
}

namespace {
// This order is the stored layout and must also match STR_COMBO.
constexpr std::array<MYSTRING TInfo::*, TInfo::N_FIELDS> FIELDS = {&TInfo::USER, &TInfo::PHONE, &TInfo::MAIL,
    &TInfo::DEVNUM, &TInfo::DEVDATE, &TInfo::PLACEPS, &TInfo::PLACEVL, &TInfo::PLACEOW, &TInfo::COMPLECT,
    &TInfo::PLACEDATE, &TInfo::VENDOR, &TInfo::FUNC, &TInfo::LINE, &TInfo::VERDATE, &TInfo::CONFDATE};
}

MYSTRING* TInfo::field(size_t i)
{
    return i < N_FIELDS ? &(this->*FIELDS[i]) : nullptr;
}
const MYSTRING* TInfo::field(size_t i) const
{
    return i < N_FIELDS ? &(this->*FIELDS[i]) : nullptr;
}

void TInfo::read(TByteReader& r)
{
    for (auto f : FIELDS)
        (this->*f).read(r);
}

void TInfo::write(TByteWriter& w) const
{
    for (auto f : FIELDS)
        (this->*f).write(w);
}

void CLEAR_INFO(TInfo& info)
{
    for (auto f : FIELDS)
        (info.*f).B[0] = 0;
}

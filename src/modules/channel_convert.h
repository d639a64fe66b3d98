#pragma once
// Numbers of the channel module editors: the units they are shown in (dB
// thresholds, amplitude percent, hertz, firmware version), the parsing of
// what the user types, and the pieces every channel editor shares — an edit
// that remembers the raw value it was shown from, masks as the listings
// write them, and the listing rows an editor hands over.
//
// Typed numbers take "." or "," as the decimal separator (model/entry.h). A
// value that does not fit its field is refused with the field's caption and
// range; an edit left as it was shown writes back the stored raw value.
#include "model/entry.h"
#include "model/listing.h"
#include <QString>
#include <cstdint>
#include <variant>
#include <vector>

// An edit showing a raw integer as decimal.
inline TNumEdit shownInteger(int64_t raw)
{
    return shownEdit(QString::number(raw), raw);
}

using TParsed = std::variant<int64_t, TRefusal>;

// A whole number field: "0…255", a fraction or a non-number refused.
TIntField integerField(const QString& caption, int64_t lo, int64_t hi);
// The raw value of an integer edit (the stored one when untouched).
TParsed parseInteger(const TIntField& f, const TNumEdit& e);

// --- dB thresholds: raw = round(400 · 10^(dB/20)) ---

inline constexpr double DB_MIN = -40.0;
inline const QString DB_RANGE = QStringLiteral("-40.0…44.28 дБ");
int64_t dbToRaw(double db);
// 20 · log10(raw / 400) with one decimal; a stored 0 shows "-40.0".
QString dbText(uint16_t raw);
TNumEdit dbEdit(uint16_t raw);
// From −40 dB up to what a 16-bit threshold holds (44.28 dB).
TParsed parseDb(const QString& caption, const TNumEdit& e);

// --- Amplitudes: raw = round(p · 32767 / 100) ---

inline constexpr int64_t AMPL_FULL = 32767;
int64_t amplToRaw(double percent);
// round(raw · 100 / 32767) percent.
QString amplText(uint16_t raw);
TNumEdit amplEdit(uint16_t raw);
// 0…100 %.
TParsed parseAmpl(const QString& caption, const TNumEdit& e);

// --- Transmitter frequencies: raw = Hz / 10, rounded half to even ---

int64_t hzToRaw(double hz);
// raw · 10 hertz.
QString hzText(uint16_t raw);
TNumEdit hzEdit(uint16_t raw);
// 0…655350 Гц.
TParsed parseHz(const QString& caption, const TNumEdit& e);

// --- Firmware version: raw = round(version · 10) ---

int64_t versionToRaw(double version);
// "%0.1f" of raw / 10 ("2.5"; the decimal separator of the locale).
QString versionText(uint8_t raw);
TNumEdit versionEdit(uint8_t raw);
// 0.0…25.5.
TParsed parseVersion(const QString& caption, const TNumEdit& e);

// --- Masks and listing rows ---

// STRMASK with the numbering starting at `first`: bit 0 is command `first`
// (" [ 33...36, 40 ]" for commands 33…64), "нет" when no bit is set.
QString STRMASK_FROM(uint32_t mask, int first);

// One listing row (ID and IDV empty).
TListParam listRow(const QString& punkt, const QString& name, const QString& value = {}, const QString& prim = {});
// Hands the rows to the listing, in order.
void LISTING_ROWS(const TListRows& rows, TListing& out);

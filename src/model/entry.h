#pragma once
// Numbers typed by the user, the one way every editor takes them: "." or ","
// as the decimal separator, blanks around the number, nothing else. A value
// that does not fit its field is refused with a text that names the field and
// the range it takes; it is never wrapped, cut or replaced by a default.
//
// A field shown with a unit (dB, %, ms, Hz…) keeps the raw value it was shown
// from: when the text the user leaves is the text that was shown, the raw
// value goes back unchanged (TShownValue), so showing a block never changes it.
#include <QString>
#include <cstdint>
#include <optional>
#include <variant>

// Why a write is refused: the field's caption and the range it takes.
struct TRefusal {
    QString field;
    QString range; // "0…255", "-40.0…44.29 дБ"
    bool notANumber = false;
    // "Значение поля «<field>» вне диапазона <range>", or, for a text that is
    // no number, "Значение поля «<field>» не является числом".
    QString text() const;
    friend bool operator==(const TRefusal&, const TRefusal&) = default;
};

// The result of packing an edited block: nothing, or the first refusal.
using TPackResult = std::optional<TRefusal>;

// A decimal number as typed: optional sign, digits with at most one "." or
// "," and optional blanks around it. No exponent, no thousands separator, no
// NaN or infinity.
std::optional<double> parseDecimal(const QString& text);

// Rounds half to even (2.5 → 2, 3.5 → 4, -2.5 → -2).
int64_t roundHalfEven(double v);

// An integer field of a record, entered in the unit the window shows:
// raw = round(value × scale) (half to even when halfEven, else half away from
// zero), accepted when lo ≤ raw ≤ hi. range is the text the refusal shows.
struct TIntField {
    QString caption;
    int64_t lo = 0;
    int64_t hi = 255;
    double scale = 1.0;
    QString range;        // empty: "<lo/scale>…<hi/scale>"
    bool halfEven = true;
    bool integerOnly = false; // a fractional value is refused rather than rounded
};

// The raw value of the typed text, or the refusal naming the field.
std::variant<int64_t, TRefusal> parseField(const TIntField& f, const QString& text);

// A value shown from a raw one: the text as it was put into the control and
// the raw value it came from.
struct TShownValue {
    QString text;
    int64_t raw = 0;
    friend bool operator==(const TShownValue&, const TShownValue&) = default;
};
// The raw value to write: the stored raw value when the text is the one shown
// (ignoring blanks around it), otherwise the parsed text.
std::variant<int64_t, TRefusal> parseEdited(const TIntField& f, const TShownValue& shown, const QString& text);

// A numeric edit as an editor keeps it: the text in the control and what was
// put there from the record. Packing an edit whose text is still the one
// shown writes back the stored raw value (parseEdited).
struct TNumEdit {
    QString text;
    TShownValue shown;
    friend bool operator==(const TNumEdit&, const TNumEdit&) = default;
};
// An edit showing `text` for the stored raw value.
inline TNumEdit shownEdit(const QString& text, int64_t raw)
{
    return {text, {text, raw}};
}

// Convenience for packers that refuse at the first bad field:
//   int64_t v; if (auto r = take(parseField(f, text), v)) return r;
inline TPackResult take(const std::variant<int64_t, TRefusal>& parsed, int64_t& out)
{
    if (const auto* r = std::get_if<TRefusal>(&parsed))
        return *r;
    out = std::get<int64_t>(parsed);
    return std::nullopt;
}

/*
 * Converts the transmitter settings of the input module between the record and the editor's texts,
 * and lists them. unpack keeps each number as it was shown, and pack compares against that to tell
 * a typed duration from an untouched one, so pack expects a state that came from unpack. The
 * methods keep nothing between calls.
 */
#include "modules/vh_editor.h"
#include "model/mask.h"
#include "model/text.h"
#include <algorithm>

TVhState TVhEditor::unpack(const TParamVh& r)
{
    TVhState s;
    s.delayPa = shownInteger(r.DELAY_PA);
    for (size_t i = 0; i < s.tzkPa.size(); ++i)
        s.tzkPa[i] = shownInteger(r.TZKPA[i]);
    s.blockMask = r.blockMask();
    return s;
}

TPackResult TVhEditor::pack(const TVhState& s, TParamVh& r)
{
    // Edits go into a copy, so a refusal at any field leaves r unchanged.
    TParamVh q = r;
    int64_t v = 0;
    // Parsed from 0 rather than 10 so that a record already holding 5 can be written back
    // untouched; the refusal text still names the range meant for typing.
    if (auto bad = take(parseInteger(integerField(VH_DELAY_PA, 0, 255), s.delayPa), v))
        return TRefusal{bad->field, QStringLiteral("10…255"), bad->notANumber};
    // A duration typed below the minimum is stored as the minimum; one left as
    // read goes back as it was.
    const bool edited = s.delayPa.text.trimmed() != s.delayPa.shown.text.trimmed();
    q.DELAY_PA = uint8_t(edited ? std::max<int64_t>(v, VH_DELAY_PA_MIN) : v);
    for (size_t i = 0; i < s.tzkPa.size(); ++i) {
        const QString caption = VH_TZKPA + QStringLiteral(": ") + commandText(int(i) + 1);
        if (auto bad = take(parseInteger(integerField(caption, 0, 255), s.tzkPa[i]), v))
            return bad;
        q.TZKPA[i] = uint8_t(v);
    }
    q.setBlockMask(s.blockMask);
    // Comes after the last field is set, so that it works on the final contents.
    setRecordKs(q);
    r = q;
    return std::nullopt;
}

TListRows TVhEditor::listing(const TParamVh& r)
{
    QString delays;
    for (size_t i = 0; i < r.TZKPA.size(); ++i)
        if (r.TZKPA[i] != 0)
            delays += QStringLiteral(",  Тком. №%1 = %2мС").arg(i + 1).arg(r.TZKPA[i]);
    if (delays.isEmpty())
        delays = QStringLiteral("Tком. 1..32 = 0..0"); // the first letter is a Latin T
    return {
        listRow(QStringLiteral("#PR"), TITLE),
        listRow(QStringLiteral("1"), QStringLiteral("Длительность команды, мс"), QString::number(r.DELAY_PA)),
        listRow(QStringLiteral("2"), QStringLiteral("Блокированные команды"), STRMASK(r.blockMask())),
        listRow(QStringLiteral("3"), QStringLiteral("Время отложенного пуска команды, мс:"), delays),
    };
}

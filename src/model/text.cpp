/*
 * Formats flags, command masks and routing entries as display text, and parses an edited command
 * list back into bytes. The functions keep no state between calls. ARRAYTOEDITSTR and
 * EDITSTRTOARRAY form a round trip in which the parser folds 33…64 down to 1…32, so a list shown
 * with the +32 offset comes back as low numbers.
 */
#include "model/text.h"
#include <QStringList>

QString STRCHECK(bool value, int tp)
{
    switch (tp) {
    case 0:
        return value ? QStringLiteral("Вкл") : QStringLiteral("выкл");
    case 1:
        return value ? QStringLiteral("да") : QStringLiteral("нет");
    default:
        return {};
    }
}

QString STRMASK(uint32_t vol)
{
    if (vol == 0)
        return QStringLiteral("нет");
    QStringList items;
    auto closeRun = [&items](int first, int last) {
        if (last - first >= 2) {
            items << QStringLiteral("%1...%2").arg(first).arg(last);
        } else {
            for (int n = first; n <= last; ++n)
                items << QString::number(n);
        }
    };
    int runStart = 0; // command number starting the current run, 0 when none
    // With 0x34F the clear bits at 5, 8 and 11 close the runs 1 to 4, 7, and 9 to 10, which gives
    // " [ 1...4, 7, 9, 10 ]".
    for (int n = 1; n <= 32; ++n) {
        const bool set = (vol >> (n - 1)) & 1u;
        if (set && runStart == 0)
            runStart = n;
        if (!set && runStart != 0) {
            closeRun(runStart, n - 1);
            runStart = 0;
        }
    }
    // A run that reaches command 32 meets no clear bit after it, so it is closed here; 0x80000000
    // gives " [ 32 ]".
    if (runStart != 0)
        closeRun(runStart, 32);
    return QStringLiteral(" [ ") + items.join(QStringLiteral(", ")) + QStringLiteral(" ]");
}

QString ARRAYTOEDITSTR(std::span<const uint8_t> values, bool flagPrdDop)
{
    QString s;
    for (const uint8_t v : values) {
        int shown = 0;
        if (!flagPrdDop && v >= 1 && v <= 32)
            shown = v;
        else if (flagPrdDop && v >= 1 && v <= 32)
            shown = v + 32;
        else if (flagPrdDop && v >= 33 && v <= 64)
            shown = v;
        else
            break;
        // The prefix comes with the first accepted number, so a list that is empty or starts with
        // 0 gives an empty text.
        s += s.isEmpty() ? QStringLiteral("ПА") : QStringLiteral(",");
        s += QStringLiteral("%1").arg(shown, 2, 10, QLatin1Char('0'));
    }
    return s;
}

TEditStrResult EDITSTRTOARRAY(const QString& s, std::span<uint8_t> buf)
{
    // Large enough to tell "above 64" apart, small enough never to overflow.
    constexpr int CAP = 1000;
    TEditStrResult res;
    int acc = 0;
    bool digits = false;
    auto complete = [&] {
        int v = acc;
        if (v > 32 && v <= 64)
            v -= 32;
        if (v >= 1 && v <= 32 && res.count < buf.size())
            buf[res.count++] = uint8_t(v);
        else
            res.dropped = true;
        acc = 0;
        digits = false;
    };
    for (const QChar c : s) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            acc = std::min(acc * 10 + (c.unicode() - '0'), CAP);
            digits = true;
        } else if (c == QLatin1Char(',')) {
            complete();
        } else {
            acc = 0;
            digits = false;
        }
    }
    // A trailing comma has already completed its number, so "ПА05," stores 5 and does not set
    // dropped.
    if (digits)
        complete();
    return res;
}

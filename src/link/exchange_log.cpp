/*
 * Formats link traffic as text and keeps it in one bounded list. A record is a stamped header line
 * built from fields(), followed by the frame's bytes or just an empty separator line. All lines go
 * in through add(), which is where the bound is kept.
 */
#include "link/exchange_log.h"

#include <utility>

namespace {

const QString LOG_SENT = QStringLiteral("    Передача:   ");
const QString LOG_RECEIVED = QStringLiteral("   Прием:   ");
const QString LOG_NEWREQ = QStringLiteral("    Запрос сетевой ШД:  ( ");

QString hex(unsigned v, int digits)
{
    // The width is a minimum filled with zeros: 0x1A3 in 4 digits gives 01A3, and a wider value is
    // not cut.
    return QStringLiteral("%1").arg(v, digits, 16, QChar(u'0')).toUpper();
}

} // namespace

void TExchangeLog::add(const QString& line)
{
    // Trimming comes before the append: at 2500 lines the oldest 2350 go and the new line becomes
    // number 151. Dropping many at once keeps the costly removal rare.
    if (lines_.size() >= MAX_LIST)
        lines_.remove(0, lines_.size() - MIN_LIST);
    lines_.append(line);
}

QString TExchangeLog::timeStamp() const
{
    const QTime t = CLOCK ? CLOCK() : QTime::currentTime();
    // Parts are not padded, so 9:05:03.007 reads 9:5:3.7.
    return QStringLiteral("[  time :  %1:%2:%3.%4  ]").arg(t.hour()).arg(t.minute()).arg(t.second()).arg(t.msec());
}

QString TExchangeLog::fields(const TRequest_bus& e, uint8_t func, int count)
{
    return QStringLiteral("Идент. № ") + e.ID + QStringLiteral(",  станция № ") + QString::number(e.ADRESS) +
        QStringLiteral(",  код функции ") + hex(func, 2) + QStringLiteral("h,    адрес обращения ") +
        hex(e.BEG_ADRESS, 4) + QStringLiteral("h,    кол-во байт ") + QString::number(count) +
        QStringLiteral(",    важность ") + QString::number(e.COUNT_REPEAT);
}

void TExchangeLog::addBytes(const uint8_t* bytes, int n)
{
    static constexpr char16_t DIGITS[] = u"0123456789ABCDEF";
    constexpr int PER_LINE = 20;
    QString line;
    for (int i = 0; i < n; ++i) {
        if (i % PER_LINE == 0)
            line.reserve(PER_LINE * 5);
        const QChar cell[5] = {
            QChar(DIGITS[bytes[i] >> 4]), QChar(DIGITS[bytes[i] & 0x0F]), QChar(u'h'), QChar(u' '), QChar(u' ')};
        line.append(cell, 5);
        // The last, shorter row is flushed here too: 45 bytes give rows of 20, 20 and 5. The
        // exchange leaves line empty for the next row.
        if ((i + 1) % PER_LINE == 0 || i + 1 == n)
            add(std::exchange(line, QString()));
    }
    add(QString());
}

void TExchangeLog::sentFrame(const TRequest_bus& e, const uint8_t* frame, int n)
{
    add(timeStamp() + LOG_SENT + QStringLiteral("( ") + fields(e, e.CODE_FUNC, e.COUNT_BYTE) + QStringLiteral(" )"));
    addBytes(frame, n);
}

void TExchangeLog::receivedFrame(const TRequest_bus& e, uint8_t func, int length, const uint8_t* frame, int n)
{
    // The function code and length come as arguments because the answer's own may differ from
    // those in the request entry.
    add(timeStamp() + LOG_RECEIVED + QStringLiteral("( ") + fields(e, func, length) + QStringLiteral(" )"));
    addBytes(frame, n);
}

void TExchangeLog::newRequest(const TRequest_bus& e)
{
    // LOG_NEWREQ already ends with the opening bracket, so just the closing one is added.
    add(timeStamp() + LOG_NEWREQ + fields(e, e.CODE_FUNC, e.COUNT_BYTE) + QStringLiteral(" )"));
    add(QString());
}

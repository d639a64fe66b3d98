/*
 * Turns one device image and the raw display bytes into a report, either as a JSON object for
 * programs or as aligned text for people. Both reports take their values from the same view
 * functions and local helpers, so a change in a helper shows in both. They differ in the treatment
 * of gaps: JSON keeps the key and stores null for an unreadable clock or date, while the text
 * prints a message, a dash or a word for "none". Nothing is kept between calls, and the image is
 * only read.
 */
#include "cli_status.h"

#include "exchange/slots.h"
#include "exchange/status_view.h"
#include "model/clock.h"
#include "model/device_image.h"
#include "model/format.h"

#include <QDate>
#include <QJsonArray>

namespace {

// Gray leaves the switch instead of returning, so it shares the final return with any value
// outside the enumeration.
QString lampName(TLed_sost lamp)
{
    switch (lamp) {
    case RED_LED:
        return QStringLiteral("red");
    case GREEN_LED:
        return QStringLiteral("green");
    case BLUE_LED:
        return QStringLiteral("blue");
    case YELLOW_LED:
        return QStringLiteral("yellow");
    case GRAY_LED:
        break;
    }
    return QStringLiteral("gray");
}

// There is no default case, so a compiler that checks switches can point out a newly added state.
// A value outside the enumeration gives a null string.
QString slotStateName(TSlotState s)
{
    switch (s) {
    case SLOT_AS_CONFIGURED:
        return QStringLiteral("as configured");
    case SLOT_WRONG_BLOCK:
        return QStringLiteral("wrong block");
    case SLOT_MISSING:
        return QStringLiteral("missing");
    case SLOT_EMPTY:
        return QStringLiteral("empty");
    case SLOT_NOT_CONFIGURED:
        return QStringLiteral("not configured");
    case SLOT_RESERVED:
        return QStringLiteral("reserved");
    }
    return {};
}

// The items of a check list that a word checks, bit 0 first.
QStringList items(const std::array<const char*, 16>& list, uint16_t word)
{
    // A word of 0x0005 gives the captions at indexes 0 and 2, in that order; a word of 0 gives an
    // empty list.
    QStringList out;
    for (int bit = 0; bit < 16; ++bit)
        if ((word >> bit) & 1u)
            out << QString::fromUtf8(list[size_t(bit)]);
    return out;
}

// An empty result means the clock could not be converted. Callers must test for it: one writes
// null, the other an error text.
QString clockIso(const TClock& clock)
{
    bool ok = false;
    const QDateTime t = CLOCKTODATETIME(clock, &ok);
    return ok ? t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) : QString();
}

// Pairs a caption with a pointer to the lamp's field, so both reports walk one table and a new
// lamp needs a single new row.
struct TLampCaption {
    const char* caption;
    TLed_sost TCommonLamps::*lamp;
};
// The row order sets the order in the text report; in JSON it has no effect, because QJsonObject
// sorts its keys.
const TLampCaption SIGNAL_LAMPS[] = {
    {"ПРЕДУПР.", &TCommonLamps::warn},
    {"НЕИСПР.", &TCommonLamps::alarm},
    {"КЧ", &TCommonLamps::kch},
    {"ПА", &TCommonLamps::pa},
};

} // namespace

QString VERSION_NUMBER(uint8_t version)
{
    // The C locale keeps the point as decimal separator whatever language the user runs, so
    // scripts can parse the number.
    return FORMAT(u"%0.1f", {version / 10.0}, QLocale::c());
}

QString REVISION_NUMBER(const std::array<uint8_t, 4>& rev)
{
    return FORMAT(u"%0.1f", {rev[0] / 10.0}, QLocale::c());
}

QString REVISION_DATE(const std::array<uint8_t, 4>& rev)
{
    // The record holds day, month, year, the reverse of what QDate takes: bytes 21, 3, 4, 15 give
    // 2015-04-03. A day such as 31 April makes the date invalid and the result empty.
    const QDate date(2000 + rev[3], rev[2], rev[1]);
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QJsonObject STATUS_JSON(const TDeviceImage& d, const QByteArray& jki)
{
    const TContext& c = d.CONTEXT;
    QJsonObject o;
    const QString clock = clockIso(c.CLOCK);
    // Null rather than a missing key or an empty string, so a reader finds the key in either case.
    o[QStringLiteral("clock")] = clock.isEmpty() ? QJsonValue() : QJsonValue(clock);

    auto version = [](uint8_t ver, const std::array<uint8_t, 4>& rev, const QString& text) {
        QJsonObject v;
        v[QStringLiteral("version")] = VERSION_NUMBER(ver);
        v[QStringLiteral("revision")] = REVISION_NUMBER(rev);
        const QString date = REVISION_DATE(rev);
        v[QStringLiteral("revisionDate")] = date.isEmpty() ? QJsonValue() : QJsonValue(date);
        v[QStringLiteral("text")] = text + QStringLiteral("   ") + REV_TEXT(rev);
        return v;
    };
    QJsonObject versions;
    // The control unit's version byte comes from the context but its revision from the front
    // panel's record, which carries the revisions of both.
    versions[QStringLiteral("controlUnit")] = version(c.VERSION, d.REVPUI.REV_BU, VER_BU_TEXT(c.VERSION));
    versions[QStringLiteral("frontPanel")] = version(d.REVPUI.VER, d.REVPUI.REV, VER_PUI_TEXT(d.REVPUI.VER));
    o[QStringLiteral("versions")] = versions;

    QJsonArray services, alarms, warnings;
    // The same index picks the panel definition and the TServicePanel value, so the table and that
    // enumeration must keep the same order.
    for (int i = 0; i < N_SERVICE_PANELS; ++i) {
        const TServicePanelDef& def = SERVICE_PANELS[size_t(i)];
        const TServiceView v = SERVICE_VIEW(c, TServicePanel(i));
        const QString name = QString::fromUtf8(def.caption);
        QJsonObject s;
        s[QStringLiteral("name")] = name;
        s[QStringLiteral("mode")] = v.buttonCaption;
        s[QStringLiteral("lamp")] = lampName(v.lamp);
        s[QStringLiteral("condition")] = v.condition;
        const QStringList a = items(def.alarms, v.alarm);
        const QStringList w = items(def.warnings, v.warning);
        s[QStringLiteral("alarms")] = QJsonArray::fromStringList(a);
        s[QStringLiteral("warnings")] = QJsonArray::fromStringList(w);
        services.append(s);
        // The combined lists repeat each item with its service's name in front, since the bare
        // text would no longer tell which service raised it.
        for (const QString& t : a)
            alarms.append(name + QStringLiteral(": ") + t);
        for (const QString& t : w)
            warnings.append(name + QStringLiteral(": ") + t);
    }
    o[QStringLiteral("services")] = services;
    o[QStringLiteral("alarms")] = alarms;
    o[QStringLiteral("warnings")] = warnings;

    const TCommonLamps lamps = COMMON_LAMPS(c);
    QJsonObject signalLamps;
    for (const TLampCaption& l : SIGNAL_LAMPS)
        signalLamps[QString::fromUtf8(l.caption)] = lampName(lamps.*l.lamp);
    o[QStringLiteral("signals")] = signalLamps;

    QJsonArray display;
    for (const QString& line : JKI_LINES(jki))
        display.append(line);
    o[QStringLiteral("display")] = display;

    QJsonArray slotList;
    for (int s = 0; s < int(N_SLOTS); ++s) {
        // Fitted comes from the blocks reported by the rack, configured from the stored
        // parameters; SLOT_STATE takes them in this order, and swapping them would change the
        // verdict.
        const uint8_t fitted = d.GETFORMULARS[size_t(s)].TIP;
        const uint8_t configured = d.GETPARAMFORMULAR(s).TIP;
        QJsonObject slot;
        // Slots count from 0 in the arrays and from 1 in the output.
        slot[QStringLiteral("slot")] = s + 1;
        slot[QStringLiteral("configured")] = SLOT_NAME(configured, s);
        slot[QStringLiteral("fitted")] = SLOT_NAME(fitted, s);
        slot[QStringLiteral("state")] = slotStateName(SLOT_STATE(fitted, configured));
        slotList.append(slot);
    }
    o[QStringLiteral("slots")] = slotList;
    return o;
}

QString STATUS_TEXT(const TDeviceImage& d, const QByteArray& jki, const QLocale& locale)
{
    const TContext& c = d.CONTEXT;
    QStringList lines;
    // leftJustified pads but does not cut, so a caption longer than 16 characters pushes its value
    // to the right instead of losing letters.
    auto row = [&lines](const QString& caption, const QString& value) {
        lines << caption.leftJustified(16) + QLatin1Char(' ') + value;
    };
    const QString clock = clockIso(c.CLOCK);
    row(QStringLiteral("Часы"),
        clock.isEmpty() ? CLOCK_ERROR_TEXT(c.CLOCK) : QString(clock).replace(QLatin1Char('T'), QLatin1Char(' ')));
    row(QStringLiteral("Версия БУ"),
        VER_BU_TEXT(c.VERSION, locale) + QStringLiteral("   ") + REV_TEXT(d.REVPUI.REV_BU, locale));
    row(QStringLiteral("Версия ПУИ"),
        VER_PUI_TEXT(d.REVPUI.VER, locale) + QStringLiteral("   ") + REV_TEXT(d.REVPUI.REV, locale));
    lines << QString();

    // The widths 16, 1 and 6 must match those of the service rows below, or the headings drift
    // away from their columns.
    lines << QStringLiteral("Служба").leftJustified(16) + QLatin1Char(' ') + QStringLiteral("Режим").leftJustified(6) +
            QStringLiteral("Состояние");
    QStringList alarms, warnings;
    for (int i = 0; i < N_SERVICE_PANELS; ++i) {
        const TServicePanelDef& def = SERVICE_PANELS[size_t(i)];
        const TServiceView v = SERVICE_VIEW(c, TServicePanel(i));
        const QString name = QString::fromUtf8(def.caption);
        lines << name.leftJustified(16) + QLatin1Char(' ') + v.buttonCaption.leftJustified(6) + v.condition;
        for (const QString& t : items(def.alarms, v.alarm))
            alarms << name + QStringLiteral(": ") + t;
        for (const QString& t : items(def.warnings, v.warning))
            warnings << name + QStringLiteral(": ") + t;
    }
    lines << QString();
    row(QStringLiteral("Неисправности"), alarms.isEmpty() ? QStringLiteral("нет") : alarms.join(QStringLiteral("; ")));
    row(QStringLiteral("Предупреждения"),
        warnings.isEmpty() ? QStringLiteral("нет") : warnings.join(QStringLiteral("; ")));
    const TCommonLamps lamps = COMMON_LAMPS(c);
    // Gray counts as unlit and is left out here, whereas the JSON report lists every lamp of the
    // table with its colour.
    QStringList lit;
    for (const TLampCaption& l : SIGNAL_LAMPS)
        if (lamps.*l.lamp != GRAY_LED)
            lit << QString::fromUtf8(l.caption);
    row(QStringLiteral("Сигнализация"), lit.isEmpty() ? QStringLiteral("нет") : lit.join(QStringLiteral(", ")));
    lines << QString();

    // The bars on both sides make leading and trailing blanks of the display visible; 20 is the
    // padded width of a line.
    lines << QStringLiteral("Дисплей ПУИ");
    for (const QString& line : JKI_LINES(jki))
        lines << QStringLiteral("  |") + line.leftJustified(20) + QLatin1Char('|');
    lines << QString();

    // The first heading with its blanks takes 6 characters and the second 17, the same widths the
    // rows below are padded to.
    lines << QStringLiteral("Слот  Сконфигурирован  Установлен");
    for (int s = 0; s < int(N_SLOTS); ++s) {
        const QString configured = SLOT_NAME(d.GETPARAMFORMULAR(s).TIP, s);
        const QString fitted = SLOT_NAME(d.GETFORMULARS[size_t(s)].TIP, s);
        lines << QString::number(s + 1).leftJustified(6) +
                (configured.isEmpty() ? QStringLiteral("-") : configured).leftJustified(17) +
                (fitted.isEmpty() ? QStringLiteral("-") : fitted);
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

#pragma once
// The texts of a journal entry as the journal window lists them and the text
// export writes them: number, date, time, source and description, plus the index
// of the row's icon. Supervisor and front-panel entries may give several rows.
#include "events/event.h"
#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <array>

struct TEventText {
    QString TEXT;
    int IMAGE = 0;
};

struct TEventRow {
    QString NUMBER;
    QString DATE;
    QString TIME;
    QString SOURCE;
    QString DESCRIPTION;
    int IMAGE = 0;
    // The row as a line of the text export: the five texts joined by "; ".
    QString LINE() const;
};

// The kind of block (TIP) configured in each of the 8 rack slots; names the
// blocks that stopped answering in a supervisor alarm.
using TSlotTips = std::array<uint8_t, 8>;

struct TEventTextEnv {
    QLocale LOCALE;        // decimal separator of the durations
    TSlotTips SLOT_TIPS{}; // configured slot contents
};

// Decimal, at least four digits: 7 -> "0007".
QString GET_EV_NUMBER(int n);
// "dd \ mm \ yy", day first.
QString GET_EV_DATE(const TEvent& ev);
// "hh : mm : ss,mmm".
QString GET_EV_TIME(const TEvent& ev);
QString GET_EV_SOURCE(const TEvent& ev);

// Description and image of a module entry (any source but 16 and 31).
TEventText STREVENT(const TEvent& ev, const QLocale& locale);
// The command list of a mask: " ПА" and the numbers of its set bits joined by
// ","; empty for no bit.
QString STRCOMMANDS(uint32_t mask);
// Description and image of a single supervisor or front-panel entry (mode and
// system events).
TEventText SUPER_EVENT_TEXT(const TEvent& ev);
// Rows of a supervisor or front-panel entry: one for a mode or system event,
// one per changed bit for an alarm or warning event, none for another type.
QList<TEventRow> SHOW_EV_SUPER(const TEvent& ev, const TSlotTips& slotTips);
// The rows of any entry.
QList<TEventRow> EVENT_ROWS(const TEvent& ev, const TEventTextEnv& env);

// Name of mode 0..4 as a mode event shows it; another mode reads "код N".
QString EV_MODE_NAME(int32_t mode);
// Name of module 0..31 in a parameter-saving event; another index reads "код N".
QString MODULE_NAME(int32_t index);
// Name of a configured block kind in a supervisor alarm; empty when it has none.
QString BLOCK_NAME(int32_t tip);

// The journal window's date filter. True when the entry's clock fails CHECKTIME
// against currentYear; otherwise compares calendar
// days: relation 1 same day, 2 the same day or later, 3 strictly earlier, any
// other relation true.
bool COMPARE_DATE(const TEvent& ev, const QDate& date, int relation, int currentYear);

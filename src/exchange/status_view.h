#pragma once
// What the control unit's status panel shows, computed from the terminal's
// context and the front panel's answers: the clock text, the lamps, the four
// service panels with their alarm and warning lists, the front-panel display
// lines, and how the exchange log is coloured when it is opened over the
// window. The panel only applies these results to its controls.
#include "exchange/forms.h"
#include "exchange/slots.h"
#include "link/link_stats.h"
#include "model/records.h"
#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

// The round button that puts every service into work.
inline const QString TXT_ON_ALL = QStringLiteral("ПУСК");
inline const QString TXT_ON_ALL_HINT = QStringLiteral("Ввести");
inline constexpr TBgr ON_ALL_COLOR = BGR_RED;
// Initial caption of the condition labels.
inline const QString TXT_CONDITION = QStringLiteral("Состояние");

// Clock: a new text for lblDataTime when the clock is a valid date and time
// that differs from OLD_TIME in more than its milliseconds; OLD_TIME then
// takes the clock. Otherwise nothing changes and the label keeps its text.
std::optional<QString> CLOCK_UPDATE(const TClock& clock, TClock& OLD_TIME);

// The four service panels, in the order they are refreshed.
enum TServicePanel : int { PANEL_SUPER = 0, PANEL_PRM = 1, PANEL_PRD = 2, PANEL_KD = 3 };
inline constexpr int N_SERVICE_PANELS = 4;

struct TServicePanelDef {
    const char* caption;
    int tag;                            // the on/off button's service number (MODE_BTN)
    std::array<const char*, 16> alarms; // check-list items, bit 0 first
    std::array<const char*, 16> warnings;
};
extern const std::array<TServicePanelDef, N_SERVICE_PANELS> SERVICE_PANELS;

// One service panel's state from the context.
struct TServiceView {
    TLed_sost lamp = GRAY_LED;
    bool on = false;       // the on/off button is down (mode "in work")
    QString buttonCaption; // "ON" down, "OFF" up
    QString condition;     // "ПА", "КЧ", "ИНИЦ.", "ГОТОВ" or "СТОП"
    uint16_t alarm = 0;    // list visible while not 0; item i checked for bit i
    uint16_t warning = 0;
    friend bool operator==(const TServiceView&, const TServiceView&) = default;
};
TServiceView SERVICE_VIEW(const TContext& c, TServicePanel panel);

TLed_sost MODE_LAMP(uint8_t mode);
QString CONDITION_TEXT(uint8_t condition);
QString ON_OFF_CAPTION(bool down);

// The "Сигнализация" lamps. Only the supervisor, receiver and transmitter
// services count; a supervisor that is not in work is an alarm by itself.
struct TCommonLamps {
    TLed_sost warn = GRAY_LED;
    TLed_sost alarm = GRAY_LED;
    TLed_sost kch = GRAY_LED;
    TLed_sost pa = GRAY_LED;
    friend bool operator==(const TCommonLamps&, const TCommonLamps&) = default;
};
TCommonLamps COMMON_LAMPS(const TContext& c);

// The front panel's four display lines of 20 characters from the first 80
// bytes of the answer (Windows-1251). A short answer gives short lines.
std::array<QString, 4> JKI_LINES(const QByteArray& bytes);

// Font of one exchange-log line.
struct TLogStyle {
    TBgr color = BGR_BLACK;
    bool bold = false;
    friend bool operator==(const TLogStyle&, const TLogStyle&) = default;
};
// The style of every line, worked out in order: colour rules keep the weight
// the line before left, the "===" and "важность 1" rules keep its colour.
// Computing them once for the whole list makes a line look the same however
// the list is scrolled or repainted.
std::vector<TLogStyle> LOG_STYLES(const QStringList& lines);
// The line selected when the log is opened: the first one that starts with
// "!!!", "***" or "===" or contains "важность 1"; the last line when there is
// none or it is the first line; -1 for an empty log.
int LOG_SELECT_LINE(const QStringList& lines);

// Writes the log lines to a file (UTF-8, one line each), replacing it.
// False when the file cannot be written; the caller says so.
bool SAVE_LOG(const QString& path, const QStringList& lines);

// The link's health as the status bar shows it: frames sent this session,
// loss and median round trip over the last minute ("Обмен: 12345 / потери
// 0.4 % / 18 мс"), and the details of both periods for its tooltip.
QString LINK_COUNTERS_TEXT(const TLinkCounters& c, const QLocale& loc);
QString LINK_COUNTERS_DETAILS(const TLinkCounters& c, const QLocale& loc);

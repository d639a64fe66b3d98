#pragma once
// The passport window's rules: the fifteen fields with their labels and
// combo boxes, the value lists each box offers (one history file per field,
// "Files/" + key + ".br", one value per line), and copying between the boxes
// and the passport. The window only mirrors TComboHistory into its combo
// boxes and back.
#include "model/info.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

inline const QString TXT_PASSPORT_CAPTION = QStringLiteral("Паспортизация");
inline const QString TXT_PASSPORT_NEXT = QStringLiteral("Далее");
inline const QString TXT_PASSPORT_FILE_MENU = QStringLiteral("Файл");
inline const QString TXT_PASSPORT_CONTROL_MENU = QStringLiteral("Управление");
inline const QString TXT_PASSPORT_CLOSE = QStringLiteral("Закрыть окно");
inline const QString TXT_PASSPORT_CLEAR = QStringLiteral("Очистить инфо");
inline const QString TXT_PASSPORT_LEGEND = QStringLiteral("поля, обязательные для заполнения в автономном режиме");
inline const QString TXT_PASSPORT_DEVICE_HEADING = QStringLiteral("Данные об устройстве (оборудовании)");
inline const QString TXT_WRITE_ERROR = QStringLiteral("Ошибка записи файла ");

// One passport field as the window shows it.
struct TPassportFieldDef {
    const char* combo; // the combo box's name
    const char* label;
    bool required; // marked with a red "*" (informative only: nothing checks it)
};

// In field order (the order of TInfo and STR_COMBO).
inline constexpr std::array<TPassportFieldDef, TInfo::N_FIELDS> PASSPORT_FIELDS = {{
    {"cbUser", "Пользователь (НИК или ФИО)", false},
    {"cbPhone", "Телефон пользователя", false},
    {"cbMail", "E-mail пользователя", false},
    {"cbDevNum", "Серийный (заводской) номер", false},
    {"cbDevDate", "Дата изготовления", false},
    {"cbPlacePs", "Наименование ПС", true},
    {"cbPlaceVl", "Наименование ВЛ", true},
    {"cbPlaceOw", "Энергосистема / собственник", true},
    {"cbComplect", "Вариант исполнения(комплектация,состав)", false},
    {"cbPlaceDate", "Дата ввода в эксплуатацию", false},
    {"cbVendor", "Изготовитель (контакты)", false},
    {"cbFunc", "Функциональность (число команд, функции)", false},
    {"cbLine", "Тип и параметры линейных интерфейсов", false},
    {"cbVerDate", "Версия ВПО и дата обновления", false},
    {"cbConfDate", "Дата обновления  параметров", false},
}};

// The device fields below the heading, top to bottom, by field position:
// serial number, manufacturing date, vendor, variant, functionality, line
// interfaces, commissioning date, firmware version, parameter date.
inline constexpr std::array<size_t, 9> PASSPORT_DEVICE_ORDER = {3, 4, 10, 8, 11, 12, 9, 13, 14};

// A combo box as the rules see it: the values it offers and its edit text.
struct TComboHistory {
    QStringList items;
    QString text;
    friend bool operator==(const TComboHistory&, const TComboHistory&) = default;
};
using TPassportCombos = std::array<TComboHistory, TInfo::N_FIELDS>;
using THistoryLists = std::array<QStringList, TInfo::N_FIELDS>;

// A value is one line: every line break (CR, LF, vertical tab, form feed,
// NEL, line and paragraph separators) becomes a blank, so a pasted value can
// never split into two entries of a history file.
QString ONE_LINE(const QString& text);

// Offers a value in the box. The candidate is the text when it is not blank,
// else the box's own text; either made one line and trimmed. An empty
// candidate changes nothing. When no entry equals the candidate after
// trimming, the candidate is appended and becomes the box's text. True when
// an equal entry was found.
bool ADD_USER_NAME(TComboHistory& box, const QString& text = {});
// Sets the box's text (one line, trimmed) and offers it in the list.
void STR_TO_CB(const QString& text, TComboHistory& box);
// The box's text as the passport stores it: one line, trimmed.
QString CB_TO_STR(const TComboHistory& box);

// Shows the passport in the boxes, adding every non-empty text to its list.
void REFRESH_INFO(const TInfo& info, TPassportCombos& boxes);
// Stores the boxes into the passport; each text is cut to its first 254
// bytes without splitting a character.
void SET_INFO(const TPassportCombos& boxes, TInfo& info);
// "Очистить инфо": empties all fifteen fields, zeroing every byte so that no
// remains of the cleared texts travel on in the next archive's "Info" block
// (readers use the length byte only, so this reads as before).
void CLEAR_PASSPORT(TInfo& info);

// --- History files -----------------------------------------------------------

// A history file larger than this is read up to its last whole line within it.
inline constexpr qsizetype HISTORY_MAX_BYTES = 1 << 20;

// The lines of a history file: LF or CRLF line ends, empty and blank lines dropped.
QStringList PARSE_HISTORY(const QByteArray& bytes);
// The file's bytes: one value per line, each ending in LF; blank values left out.
QByteArray HISTORY_BYTES(const QStringList& items);
// "<filesDir>/<key>.br" of the field at position i.
QString HISTORY_PATH(const QString& filesDir, size_t i);

// The fifteen history files under one "Files/" folder. Remembers what each
// file holds, so that only lists that changed are written.
class THistoryFiles {
public:
    explicit THistoryFiles(QString filesDir);

    // Reads every list; a missing or unreadable file gives an empty list.
    THistoryLists load();
    // Writes each list that differs from what was last read or written,
    // through QSaveFile, creating the folder first. Nothing is written when
    // the folder cannot be created. Returns the paths that could not be
    // written (they are tried again by the next save).
    QStringList save(const THistoryLists& lists);

private:
    QString dir_;
    THistoryLists stored_;
};

#pragma once
// Who is working and on which terminal: the user name and serial number of
// the current run, their prompts, and filling the passport from the terminal.
// The input boxes belong to the windows and are handed in as callbacks.
#include "model/info.h"
#include "model/records.h"
#include <QLocale>
#include <QString>
#include <functional>
#include <optional>

inline const QString TXT_ASK_SERIAL = QStringLiteral("Введите серийный номер");
inline const QString TXT_ASK_USER = QStringLiteral("Введите имя пользователя");
inline const QString TXT_NO_SERIAL = QStringLiteral("Не задан серийный номер");
inline const QString TXT_SERIAL_PROPOSAL = QStringLiteral("serial_number");
inline const QString TXT_CHANGE_USER_ACTION = QStringLiteral("Изменить имя пользователя");
inline const QString TXT_CHANGE_SERIAL_ACTION = QStringLiteral("Изменить номер аппарата");
inline const QString TXT_SAVE_ALL_QUESTION = QStringLiteral("Сохранить параметры и события в ZIP файл?");
inline const QString INFO_VENDOR = QStringLiteral(" ТЕРВАЛИНСКОМЕТ");
inline const QString INFO_COMPLECT = QStringLiteral("BUK_LARGON");

// One input box: its title, question and the text it proposes.
struct TPrompt {
    QString title;
    QString question;
    QString proposal;
    friend bool operator==(const TPrompt&, const TPrompt&) = default;
};

// Shows an input box; no answer when it was cancelled.
using TAskText = std::function<std::optional<QString>(const TPrompt&)>;

// The answer, or the proposed text when the box was cancelled.
QString runPrompt(const TPrompt& prompt, const TAskText& ask);

// aUserName: "Изменение имени пользователя : " + SUSERNAME, proposing the passport's user.
TPrompt userNamePrompt(const QString& SUSERNAME, const TInfo& info);
// aSerNum: "Изменение серийного номера : " + SDEVNUM, proposing the passport's serial number.
TPrompt serialNumberPrompt(const QString& SDEVNUM, const TInfo& info);
// The first connection of a run asks for the serial number only while it is blank.
bool needsFirstConnectionSerial(const QString& SDEVNUM);
TPrompt firstConnectionSerialPrompt(const QString& SUSERNAME, const TInfo& info);
// Title of the save-everything question after the first-connection prompt
// (its first letter is a Latin "C").
QString saveEverythingTitle(const QString& SDEVNUM);

// The run keeps the answer as typed; the passport gets it trimmed.
void applyUserName(const QString& answer, QString& SUSERNAME, TInfo& info);
void applySerialNumber(const QString& answer, QString& SDEVNUM, TInfo& info);

// The firmware version as the passport shows it: VERSION / 10 with one
// decimal, in the locale's decimal separator.
QString versionText(uint8_t VERSION, const QLocale& locale);

// Fills the passport's user, serial number, maker, firmware version and
// build variant from the run and the terminal's context; asks for the
// serial number when the run has none and says so when it stays empty.
void INFO_FROM_CONTEXT(TInfo& info, QString& SDEVNUM, const QString& SUSERNAME, const TContext& context,
    const QLocale& locale, const TAskText& ask, const std::function<void(const QString&)>& showMessage);

// Makes a text safe as one component of a folder or file name: path
// separators, "..", control characters and leading dots become "_", so a
// serial number or user text can never leave the folder it is meant for.
QString sanitizePathPart(const QString& text);

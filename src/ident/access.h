#pragma once
// The one access lock of the program: a code of up to four digits that
// switches on the extended-access (developer) mode and lets the operator take
// the terminal out of work. The code is an installation setting kept in
// "config.ini" as a salted SHA-256 hash; it is never stored or logged in the
// clear. The dialogs themselves belong to the windows, which hand them in as
// callbacks so that the decisions here can be driven and tested alone.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

inline constexpr uint16_t PASSWORD_EXT_DEFAULT = 6285;

// Texts of the access dialogs.
inline const QString TXT_UNAUTHORIZED_USER = QStringLiteral("Неавторизованный пользователь");
inline const QString TXT_USER = QStringLiteral("Пользователь");
inline const QString TXT_DEVELOPER = QStringLiteral("Разработчик");
inline const QString TXT_WRONG_PASSWORD = QStringLiteral("Введён неправильный пароль");
inline const QString TXT_TAKE_OUT_QUESTION = QStringLiteral("<Аппарат в работе. Вывести?");
inline const QString TXT_TAKE_OUT_ACTION = QStringLiteral("Вывести из работы");
// The password dialog (Tpassword_form).
inline const QString TXT_PASSWORD_NAME_LABEL = QStringLiteral("Имя пользователя");
inline const QString TXT_PASSWORD_CODE_LABEL = QStringLiteral("Пароль (4 цифры)");
inline const QString TXT_PASSWORD_BUTTON = QStringLiteral("Применить и закрыть");
inline const QString TXT_PASSWORD_BUTTON_HINT = QStringLiteral("Закрыть окно");

// Image indexes of aExtend in the main window's image list.
inline constexpr int EXTEND_IMAGE_OFF = 13;
inline constexpr int EXTEND_IMAGE_ON = 14;

// The typed code as a number: one to four ASCII digits and nothing else
// (no blanks, signs or other digits). Anything else is no code at all, so a
// longer number can never wrap round onto the right one.
std::optional<uint16_t> parseAccessCode(const QString& text);

// The initial name of the password dialog: the given name, or
// "Неавторизованный пользователь" when it is empty.
QString passwordInitialText(const QString& name);

class TAccess {
public:
    // settingsFile is the installation's "config.ini".
    explicit TAccess(QString settingsFile);
    // For tests: a fixed salt source instead of the system's random bytes.
    TAccess(QString settingsFile, std::function<QByteArray()> makeSalt);

    // True when the text is the extended-access code (the default while no
    // code has been set).
    bool checkCode(const QString& text) const;

    enum class Change { OK, WRONG_CURRENT, INVALID_NEW, NOT_SAVED };
    // Replaces the code; the current one must be given.
    Change changeCode(const QString& current, const QString& next);

    // The take-out dialog's lock: once the right code was typed there, it
    // stays open for the rest of the run (for the terminal and the auxiliary
    // module alike). The code itself is not kept.
    bool passed() const { return passed_; }
    void setPassed() { passed_ = true; }

private:
    QString file_;
    std::function<QByteArray()> makeSalt_;
    bool passed_ = false;
};

// What the password dialog (RUNPASSWORDFORM) gave back.
struct TPasswordAnswer {
    QString userName;            // the name field as left, whatever closed the dialog
    std::optional<QString> code; // typed code; none when closed without the button
};

// The operator's side of the access decisions, supplied by the windows.
struct TAccessUi {
    std::function<bool(const QString& question)> askYesNo; // true: Yes (No is preselected)
    std::function<TPasswordAnswer(const QString& initialName)> askPassword;
    std::function<void(const QString& text)> showMessage;
};

enum class TTakeOut { ALREADY_OUT, QUEUED, DECLINED, WRONG_CODE };

// Taking out of work: nothing when the supervisor is already out of work
// (MODE_VIVEDEN); at once when the code was given before in this run;
// otherwise ask, then ask the code, then queue the request or say the code
// is wrong. SUSERNAME takes the name from the password dialog.
TTakeOut takeOutOfWork(TAccess& access, uint8_t superMode, const QString& initialName, QString& SUSERNAME,
    const TAccessUi& ui, const std::function<void()>& queueSetIdle);

// The control unit's take-out dialog: the password dialog proposes SUSERNAME.
TTakeOut VIVOD_DLG(TAccess& access, uint8_t superMode, QString& SUSERNAME, const TAccessUi& ui,
    const std::function<void()>& queueSetIdle);

// aExtend: switching the extended-access mode on asks the code each time,
// switching it off asks nothing. Returns the new mode.
bool switchExtendedMode(bool on, const TAccess& access, QString& SUSERNAME, const TAccessUi& ui);

// Caption and hint of aExtend, and its image.
QString extendedModeCaption(bool on);
int extendedModeImage(bool on);

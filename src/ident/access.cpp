/*
 * Checks and changes a numeric access code that is kept as a salted hash in an INI file, and asks
 * for it before a device is taken out of work or extended mode is switched on. Both flows reach
 * the user only through the callbacks of TAccessUi, and the take-out itself is the callback
 * queueSetIdle. The settings are opened anew for each check.
 */
#include "ident/access.h"
#include "model/records.h"
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSettings>

namespace {

const QString KEY_HASH = QStringLiteral("access/code_hash");
const QString KEY_SALT = QStringLiteral("access/code_salt");
constexpr int SALT_BYTES = 16;
// SHA-256 gives 32 bytes, and toHex writes two characters for each, hence 64. checkCode tells a
// stored hash by this length.
constexpr qsizetype HASH_HEX_CHARS = 64;

QByteArray systemSalt()
{
    QByteArray salt(SALT_BYTES, '\0');
    for (char& c : salt)
        c = char(QRandomGenerator::system()->bounded(256));
    return salt;
}

// The code is hashed in its plain decimal form, so "0042" and "42" are one code.
QByteArray codeHash(const QByteArray& salt, uint16_t code)
{
    return QCryptographicHash::hash(salt + QByteArray::number(code), QCryptographicHash::Sha256).toHex();
}

} // namespace

std::optional<uint16_t> parseAccessCode(const QString& text)
{
    if (text.isEmpty() || text.size() > 4)
        return std::nullopt;
    uint16_t v = 0;
    for (QChar c : text) {
        // Compared with the ASCII digits on purpose: QChar::isDigit also accepts digits of other
        // scripts, for which the subtraction below gives wrong values.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        // "42" gives 4 and then 4 * 10 + 2 = 42. Four digits reach 9999 at most, so uint16_t
        // cannot overflow.
        v = uint16_t(v * 10 + (c.unicode() - '0'));
    }
    return v;
}

QString passwordInitialText(const QString& name)
{
    return name.isEmpty() ? TXT_UNAUTHORIZED_USER : name;
}

TAccess::TAccess(QString settingsFile) : TAccess(std::move(settingsFile), systemSalt) { }

TAccess::TAccess(QString settingsFile, std::function<QByteArray()> makeSalt)
    : file_(std::move(settingsFile)), makeSalt_(std::move(makeSalt))
{ }

bool TAccess::checkCode(const QString& text) const
{
    const std::optional<uint16_t> code = parseAccessCode(text);
    if (!code)
        return false;
    QSettings s(file_, QSettings::IniFormat);
    const QByteArray hash = s.value(KEY_HASH).toString().toLatin1();
    const QByteArray salt = QByteArray::fromHex(s.value(KEY_SALT).toString().toLatin1());
    // No code set (or an unreadable entry): the installation's default applies.
    if (hash.size() != HASH_HEX_CHARS || salt.isEmpty())
        return *code == PASSWORD_EXT_DEFAULT;
    // toHex writes lower case, so a stored hash in upper case is brought to the same form first.
    return codeHash(salt, *code) == hash.toLower();
}

TAccess::Change TAccess::changeCode(const QString& current, const QString& next)
{
    // The current code is checked first, so WRONG_CURRENT is returned even when the new code is
    // invalid too. Nothing is written in either case.
    if (!checkCode(current))
        return Change::WRONG_CURRENT;
    const std::optional<uint16_t> code = parseAccessCode(next);
    if (!code)
        return Change::INVALID_NEW;
    const QByteArray salt = makeSalt_();
    QSettings s(file_, QSettings::IniFormat);
    s.setValue(KEY_SALT, QString::fromLatin1(salt.toHex()));
    s.setValue(KEY_HASH, QString::fromLatin1(codeHash(salt, *code)));
    // setValue alone may leave the values in memory; sync writes them, so that status can report a
    // failure.
    s.sync();
    return s.status() == QSettings::NoError ? Change::OK : Change::NOT_SAVED;
}

TTakeOut takeOutOfWork(TAccess& access, uint8_t superMode, const QString& initialName, QString& SUSERNAME,
    const TAccessUi& ui, const std::function<void()>& queueSetIdle)
{
    if (superMode == MODE_VIVEDEN)
        return TTakeOut::ALREADY_OUT;
    if (access.passed()) {
        queueSetIdle();
        return TTakeOut::QUEUED;
    }
    if (!ui.askYesNo(TXT_TAKE_OUT_QUESTION))
        return TTakeOut::DECLINED;
    const TPasswordAnswer answer = ui.askPassword(initialName);
    SUSERNAME = answer.userName;
    // A dialog closed without its button is no code, whatever its field holds.
    if (!answer.code || !access.checkCode(*answer.code)) {
        ui.showMessage(TXT_WRONG_PASSWORD);
        return TTakeOut::WRONG_CODE;
    }
    access.setPassed();
    queueSetIdle();
    return TTakeOut::QUEUED;
}

TTakeOut VIVOD_DLG(TAccess& access, uint8_t superMode, QString& SUSERNAME, const TAccessUi& ui,
    const std::function<void()>& queueSetIdle)
{
    // The initial text is a separate string, so it does not change when SUSERNAME is assigned
    // during the call.
    return takeOutOfWork(access, superMode, passwordInitialText(SUSERNAME), SUSERNAME, ui, queueSetIdle);
}

bool switchExtendedMode(bool on, const TAccess& access, QString& SUSERNAME, const TAccessUi& ui)
{
    // on is the present mode and the result is the new one: leaving needs no code, entering asks
    // for it each time.
    if (on)
        return false;
    const TPasswordAnswer answer = ui.askPassword(passwordInitialText(SUSERNAME));
    SUSERNAME = answer.userName;
    if (!answer.code || !access.checkCode(*answer.code)) {
        ui.showMessage(TXT_WRONG_PASSWORD);
        return false;
    }
    return true;
}

QString extendedModeCaption(bool on)
{
    return on ? TXT_DEVELOPER : TXT_USER;
}

int extendedModeImage(bool on)
{
    return on ? EXTEND_IMAGE_ON : EXTEND_IMAGE_OFF;
}

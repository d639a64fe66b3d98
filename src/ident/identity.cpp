/*
 * Turns the run's user name and serial number into input-box prompts, puts the answers back into
 * the run and the passport, and cleans texts for use in paths. The prompt builders only assemble a
 * TPrompt, which runPrompt shows through the caller's callback. The run's strings and the passport
 * are held by the caller; nothing is kept here between calls.
 */
#include "ident/identity.h"
#include "ident/access.h"
#include "model/format.h"

QString runPrompt(const TPrompt& prompt, const TAskText& ask)
{
    return ask(prompt).value_or(prompt.proposal);
}

TPrompt userNamePrompt(const QString& SUSERNAME, const TInfo& info)
{
    return {QStringLiteral("Изменение имени пользователя : ") + SUSERNAME, TXT_ASK_USER, info.USER.text()};
}

TPrompt serialNumberPrompt(const QString& SDEVNUM, const TInfo& info)
{
    return {QStringLiteral("Изменение серийного номера : ") + SDEVNUM, TXT_ASK_SERIAL, info.DEVNUM.text()};
}

bool needsFirstConnectionSerial(const QString& SDEVNUM)
{
    return SDEVNUM.trimmed().isEmpty();
}

TPrompt firstConnectionSerialPrompt(const QString& SUSERNAME, const TInfo& info)
{
    return {QStringLiteral("Пользователь ") + SUSERNAME, TXT_ASK_SERIAL, info.DEVNUM.text()};
}

QString saveEverythingTitle(const QString& SDEVNUM)
{
    return QStringLiteral("Cерийный номер : ") + SDEVNUM;
}

void applyUserName(const QString& answer, QString& SUSERNAME, TInfo& info)
{
    SUSERNAME = answer;
    info.USER.setText(answer.trimmed());
}

void applySerialNumber(const QString& answer, QString& SDEVNUM, TInfo& info)
{
    SDEVNUM = answer;
    info.DEVNUM.setText(answer.trimmed());
}

QString versionText(uint8_t VERSION, const QLocale& locale)
{
    // Dividing by 10.0 keeps the decimal: 25 gives 2.5, where an integer division would give 2.
    return FORMAT(u"%0.1f", {VERSION / 10.0}, locale);
}

void INFO_FROM_CONTEXT(TInfo& info, QString& SDEVNUM, const QString& SUSERNAME, const TContext& context,
    const QLocale& locale, const TAskText& ask, const std::function<void(const QString&)>& showMessage)
{
    const QString user = SUSERNAME.trimmed();
    info.USER.setText(user.isEmpty() ? TXT_UNAUTHORIZED_USER : user);
    // Tested untrimmed: a number of blanks only asks nothing and ends as an empty passport field,
    // which brings the message below. A cancelled box makes the proposal the run's serial number.
    if (SDEVNUM.isEmpty())
        SDEVNUM = runPrompt({info.USER.text(), TXT_ASK_SERIAL, TXT_SERIAL_PROPOSAL}, ask);
    info.DEVNUM.setText(SDEVNUM.trimmed());
    if (info.DEVNUM.length() == 0)
        showMessage(TXT_NO_SERIAL);
    info.VENDOR.setText(INFO_VENDOR);
    info.VERDATE.setText(versionText(context.VERSION, locale));
    info.COMPLECT.setText(INFO_COMPLECT);
}

QString sanitizePathPart(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const bool unsafe = c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control;
        out += unsafe ? QLatin1Char('_') : c;
    }
    // Runs after the separators are replaced: "../12" is ".._12" here and becomes "__12". Pairs
    // are taken from the left, so "..." becomes "_.".
    out.replace(QLatin1String(".."), QLatin1String("_"));
    // A leading dot would hide the folder.
    for (qsizetype i = 0; i < out.size() && out[i] == QLatin1Char('.'); ++i)
        out[i] = QLatin1Char('_');
    return out;
}

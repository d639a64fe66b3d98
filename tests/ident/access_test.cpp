/*
 * Exercises the access code and the decisions that depend on it: changing the code, taking a
 * device out of work and switching the extended mode. Each fixture test gets its own temporary
 * directory, so it starts with no stored code and the default applies. The dialogs are replaced by
 * a scripted object that logs what it is asked, which lets the tables compare the order of
 * questions as well as the result. A right code in the take-out path is remembered in the TAccess
 * object and not asked for again, so tests that need a locked state use a new object.
 */
#include "ident/access.h"
#include "model/records.h"
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A fixed salt keeps the stored texts the same on every run.
QByteArray fixedSalt()
{
    // The same hex text is expected word for word in StoresASaltedHashNeverTheCode, so both places
    // change together.
    return QByteArray::fromHex("00112233445566778899aabbccddeeff");
}

class AccessCode : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Members are initialized in the order they are declared: ini needs dir, and access needs ini,
    // so these three cannot be reordered.
    QString ini = dir.filePath("config.ini");
    TAccess access{ini, fixedSalt};

    // A file that cannot be opened gives the same empty array as an empty one. Check that the
    // result is not empty before asserting that something is absent from it.
    QByteArray fileText()
    {
        QFile f(ini);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

struct CodeCase {
    const char* typed;
    bool accepted;
};

// With no code set the default 6285 applies.
const CodeCase DEFAULT_CODE_CASES[] = {
    {"6285", true},
    {"71821", false}, // 71821 wraps to 6285 in 16 bits: five digits are no code
    {"06285", false},
    {"", false},
    {" 6285", false},
    {"6285 ", false},
    {"62 85", false},
    {"+6285", false},
    {"-6285", false},
    {"62a5", false},
    {"6285\n", false},
    {"0", false},
    {"6284", false},
    {"٦٢٨٥", false},     // Arabic-Indic digits
    {"６２８５", false}, // full-width digits
    {"Неавторизованный пользователь", false},
};

} // namespace

// Zero is a valid code, so a caller has to test whether there is a value and not whether the value
// is nonzero. Leading zeros are accepted within the four digits: "0042" gives 42.
TEST(AccessCodeParse, AcceptsOneToFourAsciiDigitsOnly)
{
    struct Case {
        const char* text;
        std::optional<uint16_t> code;
    };
    const Case cases[] = {
        {"0", 0},
        {"7", 7},
        {"0042", 42},
        {"9999", 9999},
        {"6285", 6285},
        {"10000", std::nullopt},
        {"71821", std::nullopt},
        {"", std::nullopt},
        {" 1", std::nullopt},
        {"1.0", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseAccessCode(QString::fromUtf8(c.text)), c.code) << "'" << c.text << "'";
}

// The refused texts each miss in their own way: 06285 has the right value but five digits, the
// padded ones show that typed text is not trimmed, and the last digits have the right value in
// Unicode without being ASCII.
TEST_F(AccessCode, DefaultCodeAcceptsOnlyItsOwnDigits)
{
    for (const CodeCase& c : DEFAULT_CODE_CASES)
        EXPECT_EQ(access.checkCode(QString::fromUtf8(c.typed)), c.accepted) << "'" << c.typed << "'";
}

// Codes are compared as numbers once the text is valid. After "0042" is set, "42" and "042" match
// it too, while "00042" has the same value but one digit too many.
TEST_F(AccessCode, ChangedCodeReplacesTheDefault)
{
    ASSERT_EQ(access.changeCode("6285", "0042"), TAccess::Change::OK);
    const CodeCase cases[] = {
        {"42", true}, {"042", true}, {"0042", true}, {"6285", false}, {"00042", false}, {"4", false}};
    for (const CodeCase& c : cases)
        EXPECT_EQ(access.checkCode(c.typed), c.accepted) << c.typed;
    // Another object on the same file sees the new code.
    EXPECT_TRUE(TAccess(ini).checkCode("42"));
}

// Each call has a single fault, so the test does not settle which answer is given when both the
// current and the new code are bad.
TEST_F(AccessCode, ChangeNeedsTheCurrentCodeAndAValidNewOne)
{
    EXPECT_EQ(access.changeCode("1234", "1111"), TAccess::Change::WRONG_CURRENT);
    EXPECT_EQ(access.changeCode("6285", "12345"), TAccess::Change::INVALID_NEW);
    EXPECT_EQ(access.changeCode("6285", ""), TAccess::Change::INVALID_NEW);
    EXPECT_FALSE(QFile::exists(ini)) << "nothing is written for a refused change";
    EXPECT_TRUE(access.checkCode("6285"));
}

TEST_F(AccessCode, StoresASaltedHashNeverTheCode)
{
    // Setting the default code again looks idle, but it is what puts an entry into the file; until
    // a change succeeds nothing is stored.
    ASSERT_EQ(access.changeCode("6285", "6285"), TAccess::Change::OK);
    const QByteArray text = fileText();
    ASSERT_FALSE(text.isEmpty());
    EXPECT_FALSE(text.contains("6285")) << text.toStdString();

    QSettings s(ini, QSettings::IniFormat);
    const QString hash = s.value("access/code_hash").toString();
    EXPECT_EQ(hash.size(), 64);
    EXPECT_NE(hash, "6285");
    EXPECT_EQ(s.value("access/code_salt").toString(), "00112233445566778899aabbccddeeff");

    // The same code under another salt is stored differently.
    QTemporaryDir other;
    // Only the salt differs from the first object, so a different hash can come from nothing else.
    TAccess salted(other.filePath("config.ini"), [] { return QByteArray(16, '\x5A'); });
    ASSERT_EQ(salted.changeCode("6285", "6285"), TAccess::Change::OK);
    EXPECT_NE(QSettings(other.filePath("config.ini"), QSettings::IniFormat).value("access/code_hash"), hash);
}

TEST_F(AccessCode, KeepsTheOtherSettingsOfTheFile)
{
    {
        // The inner block matters: the destructor of QSettings writes pending values, so the entry
        // is on disk before the code is changed.
        QSettings s(ini, QSettings::IniFormat);
        s.setValue("main_form/ext_view", true);
    }
    ASSERT_EQ(access.changeCode("6285", "1"), TAccess::Change::OK);
    EXPECT_TRUE(QSettings(ini, QSettings::IniFormat).value("main_form/ext_view").toBool());
}

TEST_F(AccessCode, DamagedEntriesFallBackToTheDefault)
{
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue("access/code_hash", "not a hash");
        s.setValue("access/code_salt", "00");
    }
    EXPECT_TRUE(access.checkCode("6285"));
    // A hash that cannot be read must not end up as code 0 either.
    EXPECT_FALSE(access.checkCode("0"));
}

TEST_F(AccessCode, UnwritableSettingsAreReported)
{
    // A plain file stands where the settings path needs a directory, so saving fails whatever
    // rights the test runs with.
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    TAccess nowhere(dir.filePath("plain/config.ini"), fixedSalt);
    EXPECT_EQ(nowhere.changeCode("6285", "1111"), TAccess::Change::NOT_SAVED);
}

// ---- take-out and extended mode decisions ----

namespace {

// A scripted operator: answers from the script and records every question.
struct FakeUi {
    bool yes = true;
    // No value stands for a dialog that was closed without an answer.
    std::optional<QString> code;
    QString typedName = "Иванов";
    QStringList log;

    // The callbacks hold a pointer to this object, so it must outlive them and stay in place. They
    // read the fields when called, so the script may be changed between calls.
    TAccessUi ui()
    {
        return {
            [this](const QString& q) {
                log << "ask " + q;
                return yes;
            },
            [this](const QString& initial) {
                log << "password " + initial;
                return TPasswordAnswer{typedName, code};
            },
            [this](const QString& t) { log << "message " + t; },
        };
    }
};

// The fields up to code are the input, those from result on the expectation. Rows that should ask
// nothing still carry answers, and their empty log proves the answers were not used.
struct TakeOutCase {
    const char* name;
    uint8_t superMode;
    bool passedBefore;
    bool yes;
    std::optional<QString> code;
    TTakeOut result;
    QStringList log;
    bool queued;
    bool passedAfter;
};

} // namespace

// The rows fix the order of the decisions. A device already out ends the call first, even if the
// code was passed before. A passed code then skips every question: that row scripts No and a
// closed dialog and is still queued. Otherwise the question comes first, then the password, and
// the message only after a wrong code.
TEST_F(AccessCode, TakeOutDecisions)
{
    const QString ask = "ask <Аппарат в работе. Вывести?";
    const QString pwd = "password Неавторизованный пользователь";
    const QString wrong = "message Введён неправильный пароль";
    const TakeOutCase cases[] = {
        {"already out", MODE_VIVEDEN, false, true, "6285", TTakeOut::ALREADY_OUT, {}, false, false},
        {"already out, passed", MODE_VIVEDEN, true, true, "6285", TTakeOut::ALREADY_OUT, {}, false, true},
        {"passed before", MODE_VVEDEN, true, false, std::nullopt, TTakeOut::QUEUED, {}, true, true},
        {"answered No", MODE_VVEDEN, false, false, "6285", TTakeOut::DECLINED, {ask}, false, false},
        {"dialog closed", MODE_VVEDEN, false, true, std::nullopt, TTakeOut::WRONG_CODE, {ask, pwd, wrong}, false,
            false},
        {"wrong code", MODE_VVEDEN, false, true, "1234", TTakeOut::WRONG_CODE, {ask, pwd, wrong}, false, false},
        {"wrapping code", MODE_GOTOV, false, true, "71821", TTakeOut::WRONG_CODE, {ask, pwd, wrong}, false, false},
        {"right code", MODE_VVEDEN, false, true, "6285", TTakeOut::QUEUED, {ask, pwd}, true, true},
        {"right code, stopped", MODE_STOP, false, true, "6285", TTakeOut::QUEUED, {ask, pwd}, true, true},
    };
    for (const TakeOutCase& c : cases) {
        // The passed state would leak from row to row in a shared object. Sharing the file does no
        // harm, since no row changes the code.
        TAccess a(ini, fixedSalt);
        if (c.passedBefore)
            a.setPassed();
        FakeUi fake;
        fake.yes = c.yes;
        fake.code = c.code;
        QString userName;
        int queued = 0;
        // The callback only counts, so queuing twice fails as surely as not queuing.
        EXPECT_EQ(VIVOD_DLG(a, c.superMode, userName, fake.ui(), [&] { ++queued; }), c.result) << c.name;
        EXPECT_EQ(fake.log, c.log) << c.name;
        EXPECT_EQ(queued, c.queued ? 1 : 0) << c.name;
        EXPECT_EQ(a.passed(), c.passedAfter) << c.name;
    }
}

TEST_F(AccessCode, RightCodeOnceServesEveryLaterTakeOut)
{
    FakeUi fake;
    fake.code = "6285";
    QString userName;
    int queued = 0;
    const auto queue = [&] { ++queued; };
    ASSERT_EQ(VIVOD_DLG(access, MODE_VVEDEN, userName, fake.ui(), queue), TTakeOut::QUEUED);
    EXPECT_EQ(userName, "Иванов") << "the dialog's name becomes the run's user name";
    fake.log.clear();
    // From here on a dialog would yield no code, so the later calls can succeed only through the
    // remembered pass.
    fake.code = std::nullopt;
    // The terminal again, then the auxiliary module with its own initial name.
    EXPECT_EQ(VIVOD_DLG(access, MODE_VVEDEN, userName, fake.ui(), queue), TTakeOut::QUEUED);
    EXPECT_EQ(takeOutOfWork(access, MODE_VVEDEN, "bmk", userName, fake.ui(), queue), TTakeOut::QUEUED);
    EXPECT_TRUE(fake.log.isEmpty()) << fake.log.join('|').toStdString();
    EXPECT_EQ(queued, 3);
}

TEST_F(AccessCode, PasswordDialogProposesTheKnownName)
{
    FakeUi fake;
    fake.code = "1";
    QString userName = "Петров";
    // The code is wrong on purpose: a right one would open the lock, and the second call below
    // would show no dialog.
    VIVOD_DLG(access, MODE_VVEDEN, userName, fake.ui(), [] {});
    // Entry 0 is the question and entry 1 the password dialog. value() gives an empty string for a
    // missing entry, so a short log fails the comparison without reading out of range.
    EXPECT_EQ(fake.log.value(1), "password Петров");
    EXPECT_EQ(userName, "Иванов") << "a wrong code still keeps the typed name";

    fake.log.clear();
    // The initial text passed here wins over userName, which holds "Иванов" by now.
    takeOutOfWork(access, MODE_VVEDEN, passwordInitialText(""), userName, fake.ui(), [] {});
    EXPECT_EQ(fake.log.value(1), "password Неавторизованный пользователь");
}

// The flag passed in is the present mode and the result is the new one. All rows share one
// TAccess, and the row after the right code is asked again, so success here is not remembered.
TEST_F(AccessCode, ExtendedModeSwitching)
{
    struct Case {
        const char* name;
        bool on;
        std::optional<QString> code;
        bool result;
        QStringList log;
    };
    const Case cases[] = {
        {"off asks nothing", true, std::nullopt, false, {}},
        {"on with the code", false, "6285", true, {"password Неавторизованный пользователь"}},
        {"wrong code", false, "6286", false,
            {"password Неавторизованный пользователь", "message Введён неправильный пароль"}},
        {"closed dialog", false, std::nullopt, false,
            {"password Неавторизованный пользователь", "message Введён неправильный пароль"}},
    };
    for (const Case& c : cases) {
        FakeUi fake;
        fake.code = c.code;
        QString userName;
        EXPECT_EQ(switchExtendedMode(c.on, access, userName, fake.ui()), c.result) << c.name;
        EXPECT_EQ(fake.log, c.log) << c.name;
    }
    // The extended mode never opens the take-out lock.
    EXPECT_FALSE(access.passed());
}

TEST(ExtendedModeLook, CaptionAndImage)
{
    EXPECT_EQ(extendedModeCaption(true), "Разработчик");
    EXPECT_EQ(extendedModeCaption(false), "Пользователь");
    EXPECT_EQ(extendedModeImage(true), 14);
    EXPECT_EQ(extendedModeImage(false), 13);
}

/*
 * Checks how the user name, serial number and version get into the passport record, which
 * questions are put to the operator on the way, and how a text is made fit to be part of a path.
 * The run's own variables keep a text as typed while the passport receives a trimmed copy, so
 * several tests compare both. Input boxes are replaced by a scripted function, where no value
 * means cancelled and differs from an empty answer.
 */
#include "ident/identity.h"
#include <gtest/gtest.h>

namespace {

// The locales are named explicitly so that the decimal sign does not depend on the machine: a
// comma here, a point with QLocale::c().
const QLocale RU(QLocale::Russian, QLocale::Russia);

// An input box that answers from a script and remembers what it was asked.
struct FakePrompt {
    std::optional<QString> answer;
    QList<TPrompt> asked;
    // The returned function points back to this object, which must therefore outlive it.
    TAskText ask()
    {
        return [this](const TPrompt& p) {
            asked << p;
            return answer;
        };
    }
};

} // namespace

TEST(InfoFromContext, FillsTheTerminalFields)
{
    struct Case {
        const char* name;
        QString userName;
        QString serial;
        std::optional<QString> answer; // of the serial-number box, when asked
        uint8_t version;
        QLocale locale;
        // expected
        QString user;
        QString serialAfter;
        QString devnum;
        QString verdate;
        bool asked;
        QStringList messages;
    };
    const QString noName = "Неавторизованный пользователь";
    // The version is shown in tenths, so 25 becomes 2.5 and the largest value, 255, becomes 25.5.
    // The box appears only for a truly empty serial. Cancelling it takes over the proposed
    // "serial_number", whereas an empty answer is kept and reported. A serial of blanks is not
    // asked for, but trims to nothing and is reported as well.
    const Case cases[] = {
        {"known user and serial", "Иванов", "A-17", std::nullopt, 25, RU, "Иванов", "A-17", "A-17", "2,5", false, {}},
        {"point separator", "Иванов", "A-17", std::nullopt, 25, QLocale::c(), "Иванов", "A-17", "A-17", "2.5", false,
            {}},
        {"names are trimmed", "  Иванов ", " 042 ", std::nullopt, 0, RU, "Иванов", " 042 ", "042", "0,0", false, {}},
        {"blank user", "   ", "1", std::nullopt, 255, QLocale::c(), noName, "1", "1", "25.5", false, {}},
        {"no serial, cancelled", "", "", std::nullopt, 10, RU, noName, "serial_number", "serial_number", "1,0", true,
            {}},
        {"no serial, answered", "Петров", "", " 9 ", 10, RU, "Петров", " 9 ", "9", "1,0", true, {}},
        {"no serial, left empty", "Петров", "", "", 10, RU, "Петров", "", "", "1,0", true, {"Не задан серийный номер"}},
        {"blank serial is not asked again", "Петров", "  ", std::nullopt, 10, RU, "Петров", "  ", "", "1,0", false,
            {"Не задан серийный номер"}},
    };
    for (const Case& c : cases) {
        TInfo info;
        // These two fields are none of the function's business; they are filled beforehand so that
        // overwriting or clearing them would show.
        info.PHONE.setText("555");
        info.CONFDATE.setText("kept");
        QString serial = c.serial;
        TContext ctx;
        ctx.VERSION = c.version;
        FakePrompt prompt;
        prompt.answer = c.answer;
        QStringList messages;
        INFO_FROM_CONTEXT(
            info, serial, c.userName, ctx, c.locale, prompt.ask(), [&](const QString& m) { messages << m; });
        EXPECT_EQ(info.USER.text(), c.user) << c.name;
        EXPECT_EQ(serial, c.serialAfter) << c.name;
        EXPECT_EQ(info.DEVNUM.text(), c.devnum) << c.name;
        EXPECT_EQ(info.VERDATE.text(), c.verdate) << c.name;
        // The leading blank belongs to the expected text; only the user and the serial are
        // trimmed.
        EXPECT_EQ(info.VENDOR.text(), " ТЕРВАЛИНСКОМЕТ") << c.name;
        EXPECT_EQ(info.COMPLECT.text(), "BUK_LARGON") << c.name;
        EXPECT_EQ(info.PHONE.text(), "555") << c.name;
        EXPECT_EQ(info.CONFDATE.text(), "kept") << c.name;
        EXPECT_EQ(messages, c.messages) << c.name;
        // This has to be an ASSERT because asked[0] is read next. A failure leaves the whole test,
        // so later rows are not run.
        ASSERT_EQ(prompt.asked.size(), c.asked ? 1 : 0) << c.name;
        if (c.asked) {
            // Titled with the passport's user, proposing "serial_number".
            EXPECT_EQ(prompt.asked[0], (TPrompt{c.user, "Введите серийный номер", "serial_number"})) << c.name;
        }
    }
}

// Titles show the run's text untouched, including the blank after "0815 ", while the proposals
// come from the passport.
TEST(IdentityPrompts, TitlesQuestionsAndProposals)
{
    TInfo info;
    info.USER.setText("Иванов И.И.");
    info.DEVNUM.setText("0815");
    EXPECT_EQ(userNamePrompt("ivanov", info),
        (TPrompt{"Изменение имени пользователя : ivanov", "Введите имя пользователя", "Иванов И.И."}));
    EXPECT_EQ(serialNumberPrompt("0815 ", info),
        (TPrompt{"Изменение серийного номера : 0815 ", "Введите серийный номер", "0815"}));
    EXPECT_EQ(firstConnectionSerialPrompt("ivanov", info),
        (TPrompt{"Пользователь ivanov", "Введите серийный номер", "0815"}));
    // The first letter is a Latin C, as the program has always shown it.
    EXPECT_EQ(saveEverythingTitle("0815"), QString::fromUtf8("C\u0435рийный номер : 0815"));
    // The Latin and the Cyrillic letter look alike on screen, so the character itself is compared
    // to catch a retyped title.
    EXPECT_EQ(saveEverythingTitle("x").at(0), QLatin1Char('C'));
}

TEST(IdentityPrompts, CancelKeepsTheProposal)
{
    FakePrompt prompt;
    const TPrompt p{"t", "q", "proposed"};
    EXPECT_EQ(runPrompt(p, prompt.ask()), "proposed");
    // An empty answer is an answer: it must not be replaced by the proposal.
    prompt.answer = "";
    EXPECT_EQ(runPrompt(p, prompt.ask()), "");
    prompt.answer = "typed";
    EXPECT_EQ(runPrompt(p, prompt.ask()), "typed");
}

TEST(IdentityPrompts, AnswersGoToTheRunAsTypedAndToThePassportTrimmed)
{
    TInfo info;
    QString name;
    QString serial;
    applyUserName("  Сидоров  ", name, info);
    applySerialNumber("\t77 ", serial, info);
    EXPECT_EQ(name, "  Сидоров  ");
    EXPECT_EQ(info.USER.text(), "Сидоров");
    EXPECT_EQ(serial, "\t77 ");
    EXPECT_EQ(info.DEVNUM.text(), "77");

    // Blanks count as missing here, unlike in INFO_FROM_CONTEXT, which asks only when the serial
    // is really empty.
    const struct {
        const char* serial;
        bool ask;
    } first[] = {{"", true}, {"   ", true}, {"1", false}, {" 1 ", false}};
    for (const auto& c : first)
        EXPECT_EQ(needsFirstConnectionSerial(c.serial), c.ask) << "'" << c.serial << "'";
}

// Separators and control characters become one underscore each, a pair of dots becomes a single
// one, and so does a leading dot. Pairs go before the leading dot: "..." turns into "_." and not
// "__". Different inputs may give the same result, as "a/b" and "a..b" do.
TEST(SanitizePathPart, KeepsTextsInsideTheirFolder)
{
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {"", ""},
        {"A-1234", "A-1234"},
        {"Серийный 5", "Серийный 5"},
        {"a/b", "a_b"},
        {"a\\b", "a_b"},
        {"../../etc", "____etc"},
        {"..", "_"},
        {"...", "_."},
        {"a..b", "a_b"},
        {".hidden", "_hidden"},
        {"v1.2", "v1.2"},
        {QString("a\nb\tc") + QChar(0) + "d", "a_b_c_d"},
        {QString("x") + QChar(0x7F), "x_"},
        {"/", "_"},
    };
    for (const Case& c : cases) {
        const QString got = sanitizePathPart(c.in);
        // These two checks do not rely on the table, so a wrong expected text cannot hide a
        // separator or a dot pair.
        EXPECT_FALSE(got.contains('/')) << c.in.toStdString();
        EXPECT_FALSE(got.contains("..")) << c.in.toStdString();
        EXPECT_EQ(got, c.out) << c.in.toStdString();
    }
}

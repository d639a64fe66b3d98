/*
 * Checks which ways of closing the password dialog yield a code, what its code field accepts, and
 * how answers travel through TDialogPrompter and the ACCESS_UI callbacks. The blocking calls
 * create their dialogs themselves, so each test first queues an action with onModal, which finds
 * the open window, casts it to the expected class and closes it.
 */
#include "ident/windows/password_form.h"
#include "ident/windows/prompter.h"
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs `act` on the modal dialog as soon as the event loop of exec() shows it.
void onModal(std::function<void(QWidget*)> act)
{
    // Nothing runs until the blocking call starts its event loop, so the order is onModal first,
    // then the call.
    QTimer::singleShot(0, [act = std::move(act)] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        act(w);
    });
}

TEST(PasswordForm, OnlyTheButtonGivesACode)
{
    struct Case {
        const char* how;
        std::function<void(Tpassword_form&)> close;
        bool hasCode;
    };
    const Case cases[] = {
        {"button", [](Tpassword_form& f) { f.btnApply->click(); }, true},
        {"Escape / cancel", [](Tpassword_form& f) { f.reject(); }, false},
        {"window closed", [](Tpassword_form& f) { f.close(); }, false},
    };
    for (const Case& c : cases) {
        onModal([&c](QWidget* w) {
            auto* f = qobject_cast<Tpassword_form*>(w);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->edName->text(), QStringLiteral("Неавторизованный пользователь"));
            f->edName->setText(QStringLiteral("Иванов"));
            // The code is filled in for every case, so a missing code can only come from the way
            // the dialog was closed.
            f->edPassword->setText(QStringLiteral("6285"));
            c.close(*f);
        });
        // Each round opens a new dialog, which is why the name field again starts with the given
        // text.
        const TPrompter::Password p = RUNPASSWORDFORM(QStringLiteral("Неавторизованный пользователь"));
        // The name counts whatever closed the dialog; the code only with the button.
        EXPECT_EQ(p.userName, QStringLiteral("Иванов")) << c.how;
        EXPECT_EQ(p.code.has_value(), c.hasCode) << c.how;
        if (c.hasCode)
            EXPECT_EQ(*p.code, QStringLiteral("6285"));
    }
}

TEST(PasswordForm, CodeFieldTakesFourHiddenDigits)
{
    Tpassword_form f(QStringLiteral("x"));
    EXPECT_EQ(f.size(), QSize(492, 159));
    EXPECT_EQ(f.edPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f.btnApply->text(), QStringLiteral("Применить и закрыть"));
    EXPECT_EQ(f.btnApply->toolTip(), QStringLiteral("Закрыть окно"));
    struct Case {
        const char* typed;
        const char* kept;
    };
    // The fifth and later digits are dropped, and a refused character does not stop the ones after
    // it: "12a4" leaves 124.
    const Case cases[] = {{"1234", "1234"}, {"123456", "1234"}, {"12a4", "124"}, {"-1", "1"}};
    for (const Case& c : cases) {
        f.edPassword->clear();
        f.edPassword->setFocus();
        // Inserted one character at a time, as keys arrive. A whole string would be validated as
        // one piece, and a single bad character could reject all of it.
        for (const QChar ch : QString::fromLatin1(c.typed))
            f.edPassword->insert(ch);
        EXPECT_EQ(f.edPassword->text(), QString::fromLatin1(c.kept)) << c.typed;
    }
}

TEST(DialogPrompter, YesNoQuestionPreselectsNo)
{
    TDialogPrompter prompter;
    onModal([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("<Аппарат в работе. Вывести?"));
        // defaultButton() is null when no button is preselected, and the lines below use it.
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->standardButton(box->defaultButton()), QMessageBox::No);
        // Enter takes the preselected button.
        box->defaultButton()->click();
    });
    EXPECT_FALSE(prompter.askYesNo(QStringLiteral("Вывести из работы"), QStringLiteral("<Аппарат в работе. Вывести?")));
}

TEST(DialogPrompter, PasswordThroughTheAccessCallbacks)
{
    TDialogPrompter prompter;
    const TAccessUi ui = ACCESS_UI(prompter);
    onModal([](QWidget* w) { qobject_cast<Tpassword_form*>(w)->reject(); });
    const TPasswordAnswer a = ui.askPassword(QStringLiteral("Петров"));
    // A cancelled dialog still hands back the name it was opened with, only without a code.
    EXPECT_EQ(a.userName, QStringLiteral("Петров"));
    EXPECT_FALSE(a.code.has_value());
}

} // namespace

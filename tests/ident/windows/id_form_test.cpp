/*
 * Drives the passport dialog, the main window's way into it, the about box and Qt's stock dialogs
 * through real widgets, then compares what is shown, what lands in TInfo and what is written to
 * the history files. Modal cases keep one order: onModal queues an action, exec(), EXECUTE() or a
 * triggered QAction blocks, and the queued action checks the window and closes it. The IdForm
 * cases share a fixture with a temporary folder and one TInfo that the form reads and writes in
 * place. Values enter the history lists when focus leaves a box, which typeAndLeave reproduces.
 */
#include "exchange/system.h"
#include "exchange/windows/main_form.h"
#include "exchange/windows/program.h"
#include "ident/translations.h"
#include "ident/windows/about_form.h"
#include "ident/windows/id_form.h"
#include <QAction>
#include <QApplication>
#include <QBitmap>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QTranslator>
#include <functional>
#include <gtest/gtest.h>

// Readable failure messages for texts and lists of texts.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Runs `act` on the modal dialog as soon as the event loop of exec() shows it.
void onModal(std::function<void(QWidget*)> act)
{
    // The zero timer fires only inside a running event loop, so onModal must be called before the
    // blocking call. `act` also has to close the dialog, or that call does not return.
    QTimer::singleShot(0, [act = std::move(act)] {
        QWidget* w = QApplication::activeModalWidget();
        // A failed ASSERT leaves only this lambda: `act` is not called with null, but the test
        // body goes on.
        ASSERT_NE(w, nullptr);
        act(w);
    });
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives the same result as an empty one. The callers compare with
    // non-empty contents, so a missing file still fails them.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList items(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// The operator types into a box and leaves it with Tab for another one.
void typeAndLeave(QComboBox* c, const QString& text)
{
    QWidget* window = c->window();
    if (!window->isVisible())
        window->show();
    // Focus moves only within a visible, active window. Without this, setFocus() would merely be
    // remembered and no box would see its focus leave.
    QApplication::setActiveWindow(window);
    c->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(c->hasFocus());
    // Selecting first makes insert() replace the old text, as typing over it does.
    c->lineEdit()->selectAll();
    c->lineEdit()->insert(text);
    // The text is still raw at this point: outer blanks and line breaks stay until the focus
    // leaves the box.
    ASSERT_EQ(c->currentText(), text);
    const auto boxes = window->findChildren<QComboBox*>();
    // The modulo sends the last box to the first, so there is a next box to take the focus for
    // whichever one was typed into.
    QComboBox* next = boxes.value((boxes.indexOf(c) + 1) % boxes.size());
    next->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(next->hasFocus());
}

// Each test gets a new fixture object, so the folder, the history and the passport start fresh.
class IdForm : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // Only the path is set, the folder is not made. One test creates it to seed a history,
        // another puts a plain file in its place.
        files = home.filePath(QStringLiteral("Files"));
    }
    QString historyFile(size_t i) const { return HISTORY_PATH(files, i); }

    QTemporaryDir home;
    QString files;
    // The form works on this object rather than on a copy, so it has to outlive the form.
    TInfo info;
};

TEST_F(IdForm, ShowsTheFifteenLabelledBoxesMenusAndTools)
{
    Tid_form f(info, files);
    EXPECT_EQ(f.size(), QSize(1002, 636));
    EXPECT_TRUE(f.isModal());
    // One index ties together the box, its row in PASSPORT_FIELDS, the TInfo field and the history
    // file. The other tests rely on it when they pair cb[5] with historyFile(5).
    for (size_t i = 0; i < TInfo::N_FIELDS; ++i) {
        const QString name = QString::fromLatin1(PASSPORT_FIELDS[i].combo);
        EXPECT_EQ(f.cb[i]->objectName(), name);
        EXPECT_EQ(f.findChild<QComboBox*>(name), f.cb[i]);
        EXPECT_TRUE(f.cb[i]->isEditable()) << i;
    }
    QStringList labels;
    for (const QLabel* l : f.findChildren<QLabel*>())
        labels << l->text();
    for (const TPassportFieldDef& d : PASSPORT_FIELDS)
        EXPECT_TRUE(labels.contains(QString::fromUtf8(d.label))) << d.label;
    EXPECT_TRUE(labels.contains(QStringLiteral("Дата обновления  параметров")));
    EXPECT_TRUE(labels.contains(QStringLiteral("поля, обязательные для заполнения в автономном режиме")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Данные об устройстве (оборудовании)")));
    EXPECT_EQ(labels.count(QStringLiteral("*")), 4); // the legend and the three places

    QStringList menus;
    // Each entry joins the menu's title with its first item only, so items further down are not
    // compared.
    for (QAction* m : f.menuBar->actions())
        menus << m->text() + QStringLiteral(": ") + m->menu()->actions().value(0)->text();
    EXPECT_EQ(menus, (QStringList{"Файл: Закрыть окно", "Управление: Очистить инфо"}));
    EXPECT_EQ(f.ToolBar1->actions(), QList<QAction*>{f.aNext});
    EXPECT_EQ(f.aNext->text(), QStringLiteral("Далее"));

    // Offscreen smoke: it shows and draws.
    f.show();
    EXPECT_FALSE(f.grab().isNull());
    f.hide();
}

TEST_F(IdForm, OffersTheValuesUsedBeforeAndAddsEachLeftValueOnce)
{
    ASSERT_TRUE(QDir().mkpath(files));
    {
        // The inner scope closes the file, so its bytes are on disk before the form is made and
        // loads its lists.
        QFile f(historyFile(5));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Three CRLF lines with an empty one in the middle must load as two items, without stray
        // carriage returns.
        f.write("ПС Южная\r\n\r\nПС Северная\r\n");
    }
    auto f = std::make_unique<Tid_form>(info, files);
    EXPECT_EQ(items(f->cb[5]), (QStringList{"ПС Южная", "ПС Северная"}));
    EXPECT_TRUE(items(f->cb[0]).isEmpty());

    QComboBox* user = f->cb[0];
    typeAndLeave(user, QStringLiteral("  Иванов  "));
    EXPECT_EQ(items(user), QStringList{"Иванов"});
    EXPECT_EQ(user->currentText(), QStringLiteral("Иванов"));
    // Both entries equal the stored "Иванов" once trimmed, so neither may add a second item.
    typeAndLeave(user, QStringLiteral("Иванов"));
    typeAndLeave(user, QStringLiteral(" Иванов"));
    EXPECT_EQ(items(user), QStringList{"Иванов"});
    // Opening the box's own list does not count as leaving it.
    user->setFocus();
    user->setEditText(QStringLiteral("Петров"));
    user->showPopup();
    user->hidePopup();
    EXPECT_EQ(items(user), QStringList{"Иванов"});
    // Puts back a value the list already has. If "Петров" stayed in the box, the next focus change
    // would add it and the file check below would find two names.
    user->setEditText(QStringLiteral("Иванов"));
    // A pasted value with line breaks becomes one line.
    typeAndLeave(f->cb[6], QStringLiteral("ВЛ-110\nЮжная"));
    EXPECT_EQ(items(f->cb[6]), QStringList{"ВЛ-110 Южная"});

    // Closing writes the changed lists, one value per line, and leaves the unchanged file alone.
    f->reject();
    EXPECT_EQ(readAll(historyFile(0)), QByteArray("Иванов\n"));
    EXPECT_EQ(readAll(historyFile(6)), QByteArray("ВЛ-110 Южная\n"));
    // The CRLF endings and the blank line prove that this file was not rewritten: a rewrite would
    // end lines with a bare line feed and drop the blank one.
    EXPECT_EQ(readAll(historyFile(5)), QByteArray("ПС Южная\r\n\r\nПС Северная\r\n"));
    // Files 0 and 6 were written now and file 5 was seeded; boxes without values leave no file.
    EXPECT_EQ(QDir(files).entryList(QDir::Files).size(), 3);

    // The next start offers them.
    f = std::make_unique<Tid_form>(info, files);
    EXPECT_EQ(items(f->cb[0]), QStringList{"Иванов"});
}

TEST_F(IdForm, NextStoresThePassportAndCloseKeepsIt)
{
    info.USER.setText(QStringLiteral("Петров"));
    info.DEVNUM.setText(QStringLiteral(" 1234 "));
    // The copy keeps the blanks around 1234, so the comparison after "Закрыть окно" also shows
    // that trimming for display does not reach the passport.
    const TInfo before = info;
    Tid_form f(info, files);

    struct Case {
        const char* how;
        QAction* close;
        bool accepted;
    };
    // The rejected run goes first on the same form. The passport is then still unchanged, so the
    // second run must show the same starting values again.
    for (const Case& c : {Case{"Закрыть окно", f.aCloseId, false}, Case{"Далее", f.aNext, true}}) {
        onModal([&f, &c](QWidget* w) {
            ASSERT_EQ(w, &f);
            EXPECT_EQ(f.cb[0]->currentText(), QStringLiteral("Петров"));
            EXPECT_EQ(f.cb[3]->currentText(), QStringLiteral("1234"));
            typeAndLeave(f.cb[1], QStringLiteral("+7 900 000-00-00"));
            // This box keeps the focus when the dialog closes. Closing has to take its text as if
            // it had been left, trimmed to "ОЭС Юга", for both the history and the passport.
            f.cb[7]->setEditText(QStringLiteral("  ОЭС Юга  ")); // still being edited
            f.cb[7]->setFocus();
            c.close->trigger();
        });
        EXPECT_EQ(f.EXECUTE(), c.accepted) << c.how;
        if (!c.accepted) {
            EXPECT_EQ(info, before);
            // The values added to the lists are kept and written.
            EXPECT_EQ(items(f.cb[1]), QStringList{"+7 900 000-00-00"});
            EXPECT_EQ(readAll(historyFile(1)), QByteArray("+7 900 000-00-00\n"));
            EXPECT_EQ(readAll(historyFile(7)), QByteArray("ОЭС Юга\n"));
        }
    }
    EXPECT_EQ(info.USER.text(), QStringLiteral("Петров"));
    EXPECT_EQ(info.DEVNUM.text(), QStringLiteral("1234"));
    EXPECT_EQ(info.PHONE.text(), QStringLiteral("+7 900 000-00-00"));
    EXPECT_EQ(info.PLACEOW.text(), QStringLiteral("ОЭС Юга"));
}

TEST_F(IdForm, ClearInfoEmptiesTheBoxesAndThePassportKeepingTheLists)
{
    // A different text in each field makes a mix-up between boxes visible.
    for (size_t i = 0; i < TInfo::N_FIELDS; ++i)
        info.field(i)->setText(QStringLiteral("значение %1").arg(i));
    Tid_form f(info, files);
    onModal([&f](QWidget*) {
        f.aClearInfo->trigger();
        for (size_t i = 0; i < TInfo::N_FIELDS; ++i) {
            EXPECT_TRUE(f.cb[i]->currentText().isEmpty()) << i;
            // The passport's own value is in the list although nobody typed it, and clearing the
            // box does not remove it.
            EXPECT_EQ(items(f.cb[i]), QStringList{QStringLiteral("значение %1").arg(i)}) << i;
        }
        f.aCloseId->trigger();
    });
    // Clearing acts on the passport at once: the dialog ends as not accepted, yet TInfo is empty.
    EXPECT_FALSE(f.EXECUTE());
    EXPECT_EQ(info, TInfo{}); // every byte, not only the lengths
}

TEST_F(IdForm, ARefreshShowsThePassportAsItIsNow)
{
    Tid_form f(info, files);
    // Set after the form was made, so only REFRESH_INFO can bring it into the box.
    info.VENDOR.setText(QStringLiteral(" ТЕРВАЛИНСКОМЕТ"));
    f.REFRESH_INFO();
    EXPECT_EQ(f.cb[10]->currentText(), QStringLiteral("ТЕРВАЛИНСКОМЕТ"));
}

TEST_F(IdForm, HistoryWriteFailureIsReportedWithTheFileName)
{
    // "Files" is a plain file: the folder cannot be made.
    {
        QFile blocker(files);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    Tid_form f(info, files);
    // Only changed lists are written, so a new value is needed to make reject() attempt a write.
    typeAndLeave(f.cb[0], QStringLiteral("Иванов"));
    f.reject();
    EXPECT_TRUE(f.StatusBar1->currentMessage().startsWith(QStringLiteral("Ошибка записи файла ")));
    EXPECT_TRUE(f.StatusBar1->currentMessage().contains(QStringLiteral("combo_User.br")));
}

// Answers no to every question and keeps the messages.
class QuietPrompter : public TPrompter {
public:
    bool askYesNo(const QString&, const QString&) override { return false; }
    bool askOkCancel(const QString&, const QString&) override { return false; }
    std::optional<QString> askText(const QString&, const QString&, const QString&) override { return std::nullopt; }
    Password askPassword(const QString& name) override { return {name, std::nullopt}; }
    void error(const QString& text) override { messages << text; }
    void information(const QString& text) override { messages << text; }
    // Errors and information share one list, so a single emptiness check covers both kinds.
    QStringList messages;
};

TEST(MainWindowPassport, OpensModallyFilledFromTheTerminalFirstAndTheAboutBox)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    TSystem sys(home.path());
    QuietPrompter prompter;
    // The program is given both objects above. Locals are destroyed in reverse order, so it goes
    // before them.
    TProgram program(sys, prompter);
    Tmain_form& main = program.mainForm();
    Tid_form& passport = program.idForm();
    TDeviceImage& d = sys.image;
    sys.exchange.setLinked(true);
    d.SUSERNAME = QStringLiteral("Сидоров");
    d.SDEVNUM = QStringLiteral("5678");
    main.updateActions();

    QAction* view = main.action(QStringLiteral("aViewId"));
    // trigger() does nothing on a disabled action, so the state is asserted first. updateActions()
    // must follow the change of link for it to be current.
    ASSERT_TRUE(view->isEnabled());
    // Shows that the queued checks ran. If no window opened, trigger() would return at once and
    // they would be skipped silently.
    bool shown = false;
    onModal([&](QWidget* w) {
        shown = true;
        ASSERT_EQ(w, &passport);
        EXPECT_EQ(passport.cb[0]->currentText(), QStringLiteral("Сидоров"));
        EXPECT_EQ(passport.cb[3]->currentText(), QStringLiteral("5678"));
        // This and the next value were not set by the test; they are there without any input from
        // it.
        EXPECT_EQ(passport.cb[10]->currentText(), QStringLiteral("ТЕРВАЛИНСКОМЕТ"));
        EXPECT_EQ(passport.cb[8]->currentText(), QStringLiteral("BUK_LARGON"));
        passport.cb[1]->setEditText(QStringLiteral("+7 900 000-00-01"));
        passport.aNext->trigger();
    });
    view->trigger(); // returns once the modal window is closed
    EXPECT_TRUE(shown);
    EXPECT_FALSE(passport.isVisible());
    EXPECT_EQ(d.INFO.PHONE.text(), QStringLiteral("+7 900 000-00-01"));
    // "Далее" stores every box trimmed, the maker's leading blank too.
    EXPECT_EQ(d.INFO.VENDOR.text(), QStringLiteral("ТЕРВАЛИНСКОМЕТ"));
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(", ").toStdString();

    QAction* about = main.action(QStringLiteral("aAbout"));
    ASSERT_TRUE(about->isEnabled());
    shown = false;
    onModal([&shown](QWidget* w) {
        shown = true;
        auto* box = qobject_cast<Tabout_form*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->lblName->text(), QStringLiteral("LargonLinux"));
        box->btnOk->click();
    });
    about->trigger();
    EXPECT_TRUE(shown);
}

TEST(AboutForm, PaleGreenEllipseWithRoundOk)
{
    EXPECT_TRUE(ABOUT_TEXT().startsWith(QStringLiteral("LargonLinux\nВерсия ")));
    EXPECT_TRUE(ABOUT_TEXT().contains(QStringLiteral("\nРевизия ")));
    // The first line goes to lblName and the rest, line break included, to lblLines.
    Tabout_form f(QStringLiteral("LargonLinux\nВерсия 0.1\nРевизия abc"));
    EXPECT_EQ(f.size(), QSize(369, 250));
    EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(f.palette().color(QPalette::Window), QColor(0xC0, 0xDC, 0xC0));
    EXPECT_EQ(f.lblName->text(), QStringLiteral("LargonLinux"));
    EXPECT_EQ(f.lblLines->text(), QStringLiteral("Версия 0.1\nРевизия abc"));
    EXPECT_EQ(f.btnOk->text(), QStringLiteral("OK"));
    EXPECT_EQ(f.btnOk->width(), f.btnOk->height());

    onModal([&f](QWidget* w) {
        ASSERT_EQ(w, &f);
        // Shaped as the ellipse: the centre is inside, the corners are not.
        const QRegion shape = f.mask();
        // For 369 by 250 the centre is about (184, 125). The point (2, 125) lies on the long axis
        // just inside the edge, while for (2, 2) the squared ratios add up to about 0.98 + 0.97,
        // well over 1, so it is outside.
        EXPECT_TRUE(shape.contains(QPoint(184, 125)));
        EXPECT_TRUE(shape.contains(QPoint(2, 125)));
        EXPECT_FALSE(shape.contains(QPoint(2, 2)));
        EXPECT_FALSE(shape.contains(QPoint(366, 247)));
        EXPECT_TRUE(shape.contains(f.btnOk->geometry().center()));
        f.btnOk->click();
    });
    EXPECT_EQ(f.exec(), QDialog::Accepted);
}

TEST(StockDialogs, SpeakRussianWhateverTheSystemLocale)
{
    const QLocale saved;
    // With an English default locale, the Russian texts below can come only from the installed
    // translator.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTranslator* ru = INSTALL_RUSSIAN_TRANSLATIONS(*qApp);
    ASSERT_NE(ru, nullptr) << "qtbase_ru.qm not found in " << QT_TRANSLATION_DIRS().join(", ").toStdString();

    QMessageBox box(QMessageBox::Question, QStringLiteral("Cерийный номер : 1"),
        QStringLiteral("Сохранить параметры и события в ZIP файл?"), QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("OK"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Отмена"));
    QDialogButtonBox yesNo(QDialogButtonBox::Yes | QDialogButtonBox::No);
    // The mnemonic mark is removed, so "&Да" and "Да" compare equal.
    EXPECT_EQ(yesNo.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Да"));
    EXPECT_EQ(yesNo.button(QDialogButtonBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Нет"));
    // An edit field's context menu.
    QLineEdit edit(QStringLiteral("текст"));
    // createStandardContextMenu() hands the menu over to the caller, which must delete it.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    // An action's text may carry its shortcut after a tab: "&Копировать\tCtrl+C" is reduced to
    // "Копировать".
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    EXPECT_TRUE(texts.contains(QStringLiteral("Копировать"))) << texts.join(", ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Вставить"))) << texts.join(", ").toStdString();

    // The application object is shared with the tests that follow, so the translator and the
    // default locale are both put back.
    QCoreApplication::removeTranslator(ru);
    delete ru;
    QLocale::setDefault(saved);
}

} // namespace

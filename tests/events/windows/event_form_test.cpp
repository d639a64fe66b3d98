/*
 * Drives the event window against a real TSystem whose files live in a temporary folder. Events go
 * into sys.events, reach the table model through the refresh hook or REFRESH_EVENT, and are read
 * back as the texts of the number column. Clicks on headers, buttons and date controls then change
 * order and filters, and archives are saved and loaded through the same form. Clock, locale and
 * dialogs are replaced, so no test waits for a user or depends on the day it runs.
 */
#include "events/event_store.h"
#include "events/windows/event_form.h"
#include "exchange/system.h"
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QLocale RU(QLocale::Russian, QLocale::Russia);
const QDateTime NOW(QDate(2026, 3, 12), QTime(10, 0, 0), Qt::UTC);

// Declines every question and keeps messages in lists, so a test can assert both what was reported
// and that nothing else was.
class FakePrompter : public TPrompter {
public:
    bool askYesNo(const QString&, const QString&) override { return false; }
    bool askOkCancel(const QString&, const QString&) override { return false; }
    std::optional<QString> askText(const QString&, const QString&, const QString&) override { return {}; }
    Password askPassword(const QString& name) override { return {name, {}}; }
    void error(const QString& text) override { errors << text; }
    void information(const QString& text) override { infos << text; }
    QStringList errors;
    QStringList infos;
};

// All events fall in March 2026 at the same hour, so the day alone decides date order and
// filtering.
TEvent event(int32_t number, uint8_t day, int32_t source = 23, int32_t code = 1)
{
    TEvent ev;
    ev.CLOCK = {0, 0, 0, 12, day, 3, 26};
    ev.SOURCE = source;
    ev.TIP = EV_COM_PA;
    ev.CODE = code;
    ev.DATA = 7;
    ev.COUNT = 2;
    ev.NUMBER = number;
    ev.KS_VALID = true;
    return ev;
}

class EventForm : public ::testing::Test {
protected:
    EventForm() : sys(home.path()), form(sys)
    {
        // The archive's creation time comes from this clock, and the load test expects it in the
        // status line as 2026\03\12  10:00:00.
        form.now = [] { return NOW; };
        form.locale = RU;
        form.setPrompter(&prompter);
        // The reference day for the date filters, with one event of fillStore before it, one on it
        // and one after it.
        form.DateTimePicker1->setDate(QDate(2026, 3, 10));
        sys.image.SDEVNUM = QStringLiteral("77");
        sys.image.INFO.VENDOR.setText(QStringLiteral("x"));
    }

    void fillStore()
    {
        // Insertion order matches neither number order nor date order, so each sort gives a
        // recognisable sequence.
        for (const TEvent& ev : {event(9999, 9), event(12345, 11, 21), event(100, 10)})
            sys.events.ADD_EVENT(ev);
    }
    QStringList numbers() const
    {
        QStringList out;
        for (int r = 0; r < form.model().rowCount(); ++r)
            out << form.model().TEXT(r, 0);
        return out;
    }
    void clickHeader(int section)
    {
        // Mouse events go to the header's viewport, the widget that receives them in a Qt scroll
        // area. Ten pixels in keeps the press off the section's left edge, where Qt would start a
        // resize instead of a click.
        QHeaderView* h = form.ListEv->horizontalHeader();
        const QPoint at(h->sectionViewportPosition(section) + 10, h->height() / 2);
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // On release the set of held buttons no longer contains the left one, as Qt reports it
            // for a real mouse.
            QMouseEvent e(t, at, h->viewport()->mapToGlobal(at), Qt::LeftButton,
                t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(h->viewport(), &e);
        }
    }

    // Order matters: members are destroyed in reverse, so the form goes first, while the system
    // whose hooks it clears and the prompter it points to still exist. The folder is removed last.
    QTemporaryDir home;
    TSystem sys;
    FakePrompter prompter;
    Tevent_form form;
};

} // namespace

TEST_F(EventForm, LayoutAndActions)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("События"));
    EXPECT_EQ(form.size(), QSize(1280, 511));
    EXPECT_TRUE(sys.exchange.pumpEvents);
    const std::pair<const char*, const char*> actions[] = {{"aCloseEvent", "Закрыть окно"},
        {"aFileLoadEvent", "Загрузить события из файла"}, {"aReadEventAll", "Сохранить события в файл"},
        {"aResetEvent", "Очистить события"}};
    for (const auto& [name, caption] : actions) {
        ASSERT_NE(form.action(QString::fromLatin1(name)), nullptr) << name;
        EXPECT_EQ(form.action(QString::fromLatin1(name))->text(), QString::fromUtf8(caption));
    }
    EXPECT_FALSE(form.action("aResetEvent")->isEnabled()) << "nothing to clear";
    EXPECT_FALSE(form.action("aReadEventAll")->isEnabled()) << "not connected";
    // The form has not been shown yet, so isVisible would be false in any case; isVisibleTo tells
    // whether the group would appear with the form.
    EXPECT_FALSE(form.rgBufEv->isVisibleTo(&form)) << "shown only while connected";
    EXPECT_EQ(form.sortChoice->checkedId(), 0);
    EXPECT_FALSE(form.progressShown());

    form.setEventChoice(1);
    EXPECT_EQ(form.bufChoice->checkedId(), 1);
}

TEST_F(EventForm, FillsFromTheStoreSortsByHeaderClicksAndSearches)
{
    fillStore();
    form.show();
    sys.exchange.refreshEventList();
    // Highest number first, compared as numbers: as text 9999 would come before 12345.
    EXPECT_EQ(numbers(), (QStringList{"12345", "9999", "0100"}));
    EXPECT_EQ(form.statusText(0), QStringLiteral("Получено 3 событий "));
    EXPECT_TRUE(form.action("aResetEvent")->isEnabled());
    EXPECT_FALSE(form.progressShown());
    EXPECT_FALSE(form.model().index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());

    // The first click on a column sorts ascending and marks its caption with [v]; a second one
    // reverses it. Moving to another column starts ascending again.
    clickHeader(1);
    EXPECT_EQ(numbers(), (QStringList{"9999", "0100", "12345"})) << "9, 10 and 11 March";
    EXPECT_EQ(form.model().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("[v] Дата"));
    clickHeader(1);
    EXPECT_EQ(numbers(), (QStringList{"12345", "0100", "9999"}));
    clickHeader(0);
    EXPECT_EQ(numbers(), (QStringList{"0100", "9999", "12345"})) << "numbers in numeric order";

    // Lower case on purpose: the search must still find Модуль ПРД ЦК, the source of event 12345.
    // The reported column counts from one, and the match is row 2 because the list is now in
    // ascending number order.
    form.edFindText->setText(QStringLiteral("цк"));
    form.btnFindText->click();
    EXPECT_EQ(form.statusText(0), QStringLiteral("Совпадений: 1, колонка №4"));
    const QModelIndexList selected = form.ListEv->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), 2);

    form.edFindText->setText(QStringLiteral("нет такого"));
    form.btnFindText->click();
    EXPECT_EQ(form.statusText(0), QStringLiteral("Нет найдено совпадений текста : нет такого"));
    // A failed search also drops the selection left by the previous one.
    EXPECT_TRUE(form.ListEv->selectionModel()->selectedRows().isEmpty());
}

TEST_F(EventForm, FiltersFromTheControls)
{
    fillStore();
    form.show();
    form.REFRESH_EVENT(false);

    form.sortChoice->button(3)->click(); // "Раньше" 10 March
    EXPECT_EQ(numbers(), QStringList{"9999"});
    EXPECT_EQ(form.statusText(0), QStringLiteral("Получено 1 событий c учетом фильтрации"));
    // Changing the date alone must filter again, with no further click: all three events are
    // earlier than 12 March.
    form.DateTimePicker1->setDate(QDate(2026, 3, 12));
    EXPECT_EQ(numbers(), (QStringList{"12345", "9999", "0100"}));
    form.sortChoice->button(0)->click();
    form.chkGoodDate->setChecked(true);
    EXPECT_EQ(numbers().size(), 3);
    // The status mentions filtering because the check box is on, although it removed nothing.
    EXPECT_EQ(form.statusText(0), QStringLiteral("Получено 3 событий c учетом фильтрации"));
}

TEST_F(EventForm, HiddenWindowCatchesUpWhenShown)
{
    fillStore();
    sys.exchange.refreshEventList();
    EXPECT_EQ(form.model().rowCount(), 0) << "no work for a hidden list";
    form.show();
    // Lets events posted by showing the window run before the rows are counted.
    QApplication::processEvents();
    EXPECT_EQ(form.model().rowCount(), 3);
}

TEST_F(EventForm, SavesAndLoadsBackAnArchiveThatStaysThroughFilterChanges)
{
    fillStore();
    // A serial number with path parts must neither carry the archive out of Files nor create
    // subfolders, so the checks below look for exactly one file directly in that folder.
    sys.image.SDEVNUM = QStringLiteral("../../77");
    form.show();
    form.REFRESH_EVENT(false);
    ASSERT_TRUE(sys.exchange.saveEvents());
    const QString files = QDir(home.path()).filePath(QStringLiteral("Files"));
    const QStringList archives = QDir(files).entryList(QDir::Files);
    ASSERT_EQ(archives.size(), 1);
    EXPECT_TRUE(archives[0].startsWith(QStringLiteral("Event_"))) << archives[0].toStdString();
    EXPECT_FALSE(archives[0].contains(QLatin1String(".."))) << "the serial number is made safe";
    EXPECT_EQ(QDir(files).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{}) << "the folder is removed";
    ASSERT_EQ(prompter.infos.size(), 1);
    EXPECT_TRUE(prompter.infos[0].startsWith(QStringLiteral("Окончена запись файла\n")));

    // The store changes; the loaded file is what the list shows.
    form.aResetEvent();
    EXPECT_EQ(form.model().rowCount(), 0);
    EXPECT_EQ(sys.events.COUNT_EVENT(), 0);
    EXPECT_FALSE(form.action("aResetEvent")->isEnabled());
    // If the list read the store after loading, it would show 0001 instead of the three archived
    // numbers.
    sys.events.ADD_EVENT(event(1, 10));

    ASSERT_TRUE(form.LOAD_EVENT_ARCHIVE_FILE(QDir(files).filePath(archives[0])));
    EXPECT_EQ(numbers(), (QStringList{"12345", "9999", "0100"}));
    EXPECT_EQ(form.statusText(1), QStringLiteral("Файл событий от : 2026\\03\\12  10:00:00, вер. 0,0"));
    EXPECT_TRUE(sys.image.FLAG_LOAD_EVENT);
    // One message from saving and one from loading; clearing the list adds none.
    EXPECT_EQ(prompter.infos.size(), 2);
    EXPECT_EQ(QDir(files).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{}) << "unpacked folder removed";

    form.sortChoice->button(3)->click();
    EXPECT_EQ(numbers(), QStringList{"9999"}) << "the file's records, filtered";
    form.chkGoodDate->setChecked(true);
    form.sortChoice->button(0)->click();
    EXPECT_EQ(numbers().size(), 3) << "still the file, not the store's one event";
    EXPECT_TRUE(form.model().VIEW_FROM_FILE());
}

TEST_F(EventForm, LoadFailuresAreShown)
{
    const QString files = QDir(home.path()).filePath(QStringLiteral("Files"));
    ASSERT_TRUE(QDir().mkpath(files));
    // This file does not exist either, yet the error is about its content, so the name is judged
    // before any unpacking. The next name starts with Event_, passes that check and fails at the
    // unpacking step.
    EXPECT_FALSE(form.LOAD_EVENT_ARCHIVE_FILE(QDir(files).filePath(QStringLiteral("Params_1_x.zip"))));
    EXPECT_EQ(prompter.errors, QStringList{QStringLiteral("Файл не содержит событий")});
    EXPECT_FALSE(form.LOAD_EVENT_ARCHIVE_FILE(QDir(files).filePath(QStringLiteral("Event_1_missing.zip"))));
    EXPECT_EQ(prompter.errors.last(), QStringLiteral("Ошибка распаковки файла в окна ППО."));
    // The folder exists but holds no Events.br, which the second status field names.
    EXPECT_FALSE(form.LOAD_EVENTS_FROM_FOLDER(files));
    EXPECT_EQ(prompter.errors.last(), QStringLiteral("файл событий отсутствует!"));
    EXPECT_EQ(form.statusText(1), QStringLiteral("Ошибка загрузки файла : Events.br"));
    EXPECT_TRUE(prompter.infos.isEmpty());
}

TEST_F(EventForm, HooksAreRemovedWithTheWindow)
{
    {
        // The fixture's own form lives throughout, yet both hooks are empty once the second window
        // is gone: they are not handed back to the earlier form.
        Tevent_form second(sys);
        EXPECT_TRUE(bool(sys.exchange.saveEvents));
    }
    EXPECT_FALSE(bool(sys.exchange.saveEvents));
    EXPECT_FALSE(bool(sys.exchange.refreshEventList));
}

TEST_F(EventForm, AllEventsChoiceRereadsTheJournalOnlyWhenConnected)
{
    // Only choice 1 on a live link empties store and list and sets TAILEVENT to 1; offline the
    // stored events must survive, since nothing could replace them.
    const struct {
        bool linked;
        int item;
        bool emptied;
    } cases[] = {{false, 1, false}, {true, 0, false}, {true, 1, true}};
    form.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "linked " << c.linked << " item " << c.item);
        sys.events.CLEAR();
        fillStore();
        // Starts from 0 so that a 1 afterwards can only come from the click in this round.
        sys.exchange.state().TAILEVENT = 0;
        sys.exchange.setLinked(c.linked);
        form.REFRESH_EVENT(false);
        form.bufChoice->button(c.item)->click();
        EXPECT_EQ(sys.events.COUNT_EVENT() == 0, c.emptied);
        EXPECT_EQ(form.model().rowCount() == 0, c.emptied);
        EXPECT_EQ(sys.exchange.state().TAILEVENT, c.emptied ? 1 : 0);
    }
    sys.exchange.setLinked(false);
}

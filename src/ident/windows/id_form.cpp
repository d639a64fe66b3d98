/*
 * Shows the passport in editable combo boxes, stores the edited texts back and keeps the lists of
 * values used before. The constructor builds the widgets and fills the lists from files_; EXECUTE
 * then loads the passport into the boxes, runs the dialog and writes the texts back only when it
 * was accepted. box and setBox translate between a QComboBox and a TComboHistory, on which the
 * free passport functions work. Closing by either action goes through done, which offers the text
 * being edited and saves the lists.
 */
#include "ident/windows/id_form.h"
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The red mark of the fields an autonomous installation must fill.
QLabel* redStar(QWidget* parent)
{
    auto* l = new QLabel(QStringLiteral("*"), parent);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    l->setPalette(p);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

Tid_form::Tid_form(TInfo& info, const QString& filesDir, TPrompter* prompter, QWidget* parent)
    : QDialog(parent), info_(info), files_(filesDir), prompter_(prompter)
{
    setObjectName(QStringLiteral("id_form"));
    setWindowTitle(TXT_PASSPORT_CAPTION);
    setModal(true);

    aNext = new QAction(TXT_PASSPORT_NEXT, this);
    aNext->setObjectName(QStringLiteral("aNext"));
    connect(aNext, &QAction::triggered, this, &QDialog::accept);
    aCloseId = new QAction(TXT_PASSPORT_CLOSE, this);
    aCloseId->setObjectName(QStringLiteral("aCloseId"));
    connect(aCloseId, &QAction::triggered, this, &QDialog::reject);
    aClearInfo = new QAction(TXT_PASSPORT_CLEAR, this);
    aClearInfo->setObjectName(QStringLiteral("aClearInfo"));
    // Clears info_ itself and not only the boxes, so closing without accepting does not bring the
    // texts back. The lists of offered values stay.
    connect(aClearInfo, &QAction::triggered, this, [this] {
        CLEAR_PASSPORT(info_);
        REFRESH_INFO();
    });

    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("MainMenu1"));
    menuBar->addMenu(TXT_PASSPORT_FILE_MENU)->addAction(aCloseId);
    menuBar->addMenu(TXT_PASSPORT_CONTROL_MENU)->addAction(aClearInfo);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar1->addAction(aNext);
    QFont bold = ToolBar1->font();
    bold.setBold(true);
    ToolBar1->setFont(bold);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBox1"));
    scroll->setWidgetResizable(true);
    scroll->setWidget(createFields());

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setMenuBar(menuBar);
    column->addWidget(ToolBar1);
    column->addWidget(scroll, 1);
    column->addWidget(StatusBar1);

    resize(1002, 636);

    // The values used before, as the history files hold them.
    const THistoryLists lists = files_.load();
    for (size_t i = 0; i < TInfo::N_FIELDS; ++i)
        setBox(i, {lists[i], QString()});
}

QWidget* Tid_form::createFields()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("fields"));
    // All boxes are made first, because the layout below takes them in another order than that of
    // the fields. Each moves from page to its field's own widget when that widget's layout adds
    // it.
    for (size_t i = 0; i < TInfo::N_FIELDS; ++i) {
        auto* c = new QComboBox(page);
        c->setObjectName(QString::fromLatin1(PASSPORT_FIELDS[i].combo));
        c->setEditable(true);
        // The list grows by the rules of ADD_USER_NAME only.
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The box takes the focus events of its edit field and hands them on
        // past any filter, so leaving is seen on the box itself.
        c->installEventFilter(this);
        cb[i] = c;
    }
    // A field: its label (with the red mark where the field is required) above its box.
    const auto field = [this, page](size_t i) {
        auto* w = new QWidget(page);
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        auto* head = new QHBoxLayout;
        head->setSpacing(4);
        if (PASSPORT_FIELDS[i].required)
            head->addWidget(redStar(w));
        auto* label = new QLabel(QString::fromUtf8(PASSPORT_FIELDS[i].label), w);
        label->setBuddy(cb[i]);
        head->addWidget(label);
        head->addStretch(1);
        v->addLayout(head);
        v->addWidget(cb[i]);
        return w;
    };

    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(12, 8, 12, 8);
    v->setSpacing(8);
    v->addWidget(field(0));
    auto* contacts = new QHBoxLayout;
    contacts->setSpacing(12);
    contacts->addWidget(field(1));
    contacts->addWidget(field(2));
    v->addLayout(contacts);

    auto* legend = new QHBoxLayout;
    legend->setSpacing(4);
    legend->addWidget(redStar(page));
    auto* legendText = new QLabel(TXT_PASSPORT_LEGEND, page);
    legendText->setObjectName(QStringLiteral("lblLegend"));
    legend->addWidget(legendText);
    legend->addStretch(1);
    v->addLayout(legend);
    for (size_t i : {5, 6, 7})
        v->addWidget(field(i));

    auto* heading = new QLabel(TXT_PASSPORT_DEVICE_HEADING, page);
    heading->setObjectName(QStringLiteral("lblDevice"));
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    v->addSpacing(6);
    v->addWidget(heading);
    // Positions 0 to 2 and 5 to 7 are placed above; these nine complete the fifteen. A position
    // missing here would leave its box without a label and outside the layout.
    for (size_t i : PASSPORT_DEVICE_ORDER)
        v->addWidget(field(i));
    v->addStretch(1);
    return page;
}

// ---------------------------------------------------------------- boxes

TComboHistory Tid_form::box(size_t i) const
{
    TComboHistory h;
    for (int k = 0; k < cb[i]->count(); ++k)
        h.items << cb[i]->itemText(k);
    h.text = cb[i]->currentText();
    return h;
}

void Tid_form::setBox(size_t i, const TComboHistory& h)
{
    QComboBox* c = cb[i];
    const QSignalBlocker quiet(c);
    if (box(i).items != h.items) {
        c->clear();
        c->addItems(h.items);
    }
    // The index is -1 for a text that is not listed, which undoes the choice of the first entry
    // that QComboBox makes by itself when an empty list is filled. With "A" and "B" listed and the
    // text "C", no entry is current and setEditText below puts "C" into the field.
    c->setCurrentIndex(int(h.items.lastIndexOf(h.text)));
    if (c->currentText() != h.text)
        c->setEditText(h.text);
}

TPassportCombos Tid_form::boxes() const
{
    TPassportCombos all;
    for (size_t i = 0; i < TInfo::N_FIELDS; ++i)
        all[i] = box(i);
    return all;
}

void Tid_form::setBoxes(const TPassportCombos& all)
{
    for (size_t i = 0; i < TInfo::N_FIELDS; ++i)
        setBox(i, all[i]);
}

// Offers what was typed as a value of the list. A new " 12 " is added as "12" and the field shows
// "12"; when "12" is already listed nothing changes, and the field keeps its blanks until
// CB_TO_STR trims them for the passport.
void Tid_form::leaveBox(size_t i)
{
    TComboHistory h = box(i);
    ADD_USER_NAME(h);
    if (h != box(i))
        setBox(i, h);
}

bool Tid_form::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusOut) {
        // Opening the box's own list (the focus goes into it) or switching
        // to another program does not leave the box.
        const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
        if (why != Qt::PopupFocusReason && why != Qt::ActiveWindowFocusReason)
            for (size_t i = 0; i < TInfo::N_FIELDS; ++i)
                if (watched == cb[i] && !cb[i]->view()->isVisible())
                    leaveBox(i);
    }
    // The event is only observed: passing on the base class's result lets the box handle the focus
    // loss itself.
    return QDialog::eventFilter(watched, e);
}

// ---------------------------------------------------------------- passport

void Tid_form::REFRESH_INFO()
{
    // Starts from the boxes as they are, so the lists already offered are kept and only extended.
    // The :: below is needed because this method hides the free function of the same name.
    TPassportCombos all = boxes();
    ::REFRESH_INFO(info_, all);
    setBoxes(all);
}

void Tid_form::SET_INFO()
{
    ::SET_INFO(boxes(), info_);
}

bool Tid_form::EXECUTE()
{
    REFRESH_INFO();
    // By the time exec returns, done has offered the last text and saved the lists, whatever the
    // result; only the copying into the passport depends on acceptance.
    if (exec() != QDialog::Accepted)
        return false;
    SET_INFO();
    return true;
}

// An action can close the dialog without the edit field losing the focus, so the leaving step is
// made here, before the lists are saved. Repeating it does no harm, as ADD_USER_NAME then finds
// the entry.
void Tid_form::done(int r)
{
    // Closing leaves the box being edited.
    for (size_t i = 0; i < TInfo::N_FIELDS; ++i)
        if (cb[i]->isAncestorOf(focusWidget()) || cb[i] == focusWidget())
            leaveBox(i);
    QDialog::done(r);
    saveHistories();
}

void Tid_form::saveHistories()
{
    THistoryLists lists;
    for (size_t i = 0; i < TInfo::N_FIELDS; ++i)
        lists[i] = box(i).items;
    const QStringList failed = files_.save(lists);
    if (failed.isEmpty())
        return;
    const QString text = TXT_WRITE_ERROR + failed.join(QStringLiteral(", "));
    StatusBar1->showMessage(text);
    // prompter_ may be null; the status bar is then the only place for the message.
    if (prompter_)
        prompter_->error(text);
}

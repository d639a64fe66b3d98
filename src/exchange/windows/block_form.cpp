/*
 * Builds the common frame of a block window (menus, tool bar, status panels, progress bar) and
 * keeps track of which blocks hold edits the terminal has not confirmed. Reads and writes go to
 * the exchange with the window's slot; texts, progress and changed records come back through the
 * callbacks set on link_, and a changed record reaches the controls only while its block has no
 * edit. A user's change enters a block in edited_, a queued write stamps that entry, and the
 * exchange's blockWritten signal removes it if nothing changed since. Changing the slot or closing
 * the window first settles what is left in edited_.
 */
#include "exchange/windows/block_form.h"

#include "auxiliary/configuration_diff.h"

#include "exchange/exchange.h"
#include "exchange/slots.h"
#include "model/entry.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>

namespace {

const QString TXT_MODIFIED = QStringLiteral("Изменения не записаны в терминал");
const QString TXT_READ_AGAIN = QStringLiteral("Прочитан заново; ваши изменения сохранены");
const QString TXT_WRITE_EDITS = QStringLiteral("В окне «%1» есть изменения, не записанные в терминал. Записать их?");
const QString TXT_DISCARD_EDITS =
    QStringLiteral("В окне есть изменения, не записанные в терминал. Прочитать блок из терминала и отменить их?");
// Qt's placeholder in a window title: drawn as an asterisk while the window is marked modified and
// left out otherwise. It is stripped wherever the title is quoted in a question.
const QString MODIFIED_MARK = QStringLiteral("[*]");
const QString TXT_READ_BACK_DIFFERS = QStringLiteral("Прочитанное после записи отличается от записанного:");
constexpr int MAX_LISTED_DIFFERENCES = 20;

} // namespace

TBlockForm::TBlockForm(TExchange& ex, TFormId form, const QString& caption, const QString& closeName, QWidget* parent)
    : QMainWindow(parent), ex_(ex), link_(new TFormLink(ex, form, this))
{
    setWindowTitle(caption);
    // Closing this window does not count towards Qt's rule that the application ends with its last
    // window.
    setAttribute(Qt::WA_QuitOnClose, false);

    toolBar_ = addToolBar(QStringLiteral("Панель"));
    toolBar_->setMovable(false);
    fileMenu_ = menuBar()->addMenu(QStringLiteral("Файл"));
    controlMenu_ = menuBar()->addMenu(QStringLiteral("Управление"));

    auto* close =
        new QAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Закрыть окно"), this);
    close->setObjectName(closeName);
    close->setToolTip(QStringLiteral("Закрыть окно"));
    connect(close, &QAction::triggered, this, &QWidget::close);
    fileMenu_->addAction(close);
    toolBar_->addAction(close);
    toolBar_->addSeparator();
    // The empty condition makes updateActions() pass this entry over, so closing stays possible in
    // any state of the link.
    actions_.push_back({close, {}});

    QStatusBar* bar = statusBar();
    for (size_t i = 0; i < 2; ++i) {
        status_.push_back(new QLabel(this));
        status_[i]->setMinimumWidth(i == 0 ? 250 : 300);
        bar->addWidget(status_[i], i == 0 ? 1 : 2);
    }
    progress_ = new QProgressBar(this);
    progress_->setFixedWidth(200);
    progress_->setTextVisible(false);
    // It goes onto the tool bar with the first transfer; until then it must
    // not sit over the menu bar as a loose child of the window.
    progress_->hide();

    link_->onText = [this](int panel, const QString& text) { setStatusText(panel, text); };
    link_->onProgress = [this](int pos, int max) {
        if (max <= 0)
            hideProgress();
        else
            setProgress(pos, max);
    };
    // An answer never overwrites controls holding the engineer's edits.
    link_->onRecord = [this](TBlockId block, int slot) {
        if (edited(block)) {
            setStatusText(0, TXT_READ_AGAIN);
            return;
        }
        recordChanged(block, slot);
    };
    // The signal comes for any slot, so foreign ones are dropped here. No check of the form is
    // needed: a block without an entry in edited_ leaves editWritten() with nothing to remove.
    connect(&ex, &TExchange::blockWritten, this, [this](TBlockId block, int slot) {
        if (link_->mine(slot))
            editWritten(block);
    });
    connect(&ex, &TExchange::writeVerified, this,
        [this](TBlockId block, int slot, const QByteArray& sent, const QByteArray& got) {
            if (sent != got && BLOCK(block).form == formId() && link_->mine(slot))
                showReadBackDifferences(block, slot, sent, got);
        });
    link_->onStateChanged = [this] { updateActions(); };
    link_->onPoll = [this] {
        if (isVisible() || pollsWhenHidden())
            queueOwnPolls();
    };
}

// Returns false, with the old slot still shown, when the user cancels or a write of the edits
// could not be queued.
bool TBlockForm::setSlot(int slot)
{
    if (slot != link_->slot() && modified()) {
        // The edits belong to the slot shown; they are written or dropped first.
        if (!settleEdits())
            return false;
        // After the answer "write" the entries are still here, because the confirmation comes
        // later and will name the old slot, which the filter on blockWritten then rejects. Left in
        // place they would hold back the new slot's records for good.
        edited_.clear();
        setModifiedState();
    }
    link_->setSlot(slot);
    updateActions();
    return true;
}

// Without a link, or during a save run, nothing is read and the stored records are shown, unless
// that would overwrite edits. The reading branch needs no such test, as onRecord holds back
// answers for edited blocks.
void TBlockForm::opened()
{
    updateActions();
    if (!linked() || saveRunActive()) {
        if (!modified())
            showStored();
        return;
    }
    for (TBlockId block : openReads())
        readBlock(block);
}

// A panel number out of range is ignored, so a text for panel 2 is dropped until addMarkerPanels()
// has been called.
void TBlockForm::setStatusText(int panel, const QString& text)
{
    if (panel >= 0 && size_t(panel) < status_.size())
        status_[size_t(panel)]->setText(text);
}

void TBlockForm::addMarkerPanels()
{
    for (const int width : {120, 140}) {
        status_.push_back(new QLabel(this));
        status_.back()->setMinimumWidth(width);
        statusBar()->addWidget(status_.back());
    }
}

QString TBlockForm::statusText(int panel) const
{
    return panel >= 0 && size_t(panel) < status_.size() ? status_[size_t(panel)]->text() : QString();
}

void TBlockForm::setProgress(int pos, int max)
{
    // A widget placed on a QToolBar is shown and hidden through the action addWidget() returns, so
    // that action is kept and the bar itself is no longer touched for this.
    if (!progressAction_) {
        toolBar_->addSeparator();
        progressAction_ = toolBar_->addWidget(progress_);
    }
    // The upper limit is at least 1 because Qt draws a range of 0 to 0 as an endless busy bar. The
    // position is held inside the range: 7 of 5 is shown as 5 of 5.
    progress_->setRange(0, std::max(max, 1));
    progress_->setValue(std::clamp(pos, 0, std::max(max, 1)));
    progressAction_->setVisible(true);
}

void TBlockForm::hideProgress()
{
    if (progressAction_)
        progressAction_->setVisible(false);
}

bool TBlockForm::progressShown() const
{
    return progressAction_ && progressAction_->isVisible();
}

void TBlockForm::showRefusal(const TRefusal& r)
{
    setStatusText(0, r.text());
}

QAction* TBlockForm::addBlockAction(const QString& name, const QString& caption, QStyle::StandardPixmap icon,
    std::function<void()> run, std::function<bool()> enabled, QMenu* menu)
{
    auto* a = new QAction(style()->standardIcon(icon), caption, this);
    a->setObjectName(name);
    a->setToolTip(caption);
    // The block reads of the window's tool bar ask before edits are thrown away.
    const TBlockDef* read = BLOCK_BY_ACTION(name);
    // Besides the general "aRdParam", only the read action of a block that can also be written (it
    // has a wrId) asks. The name is compared with readAction so that an action found for the block
    // in another role does not.
    const bool asks = name == QLatin1String("aRdParam") ||
        (read && read->readAction && name == QLatin1String(read->readAction) && read->wrId);
    connect(a, &QAction::triggered, this, [this, asks, run = std::move(run)] {
        if (asks && modified()) {
            TPrompter* p = ex_.prompter();
            if (p && !p->askYesNo(windowTitle().remove(MODIFIED_MARK), TXT_DISCARD_EDITS))
                return;
            // Edits must go before the read starts: while a block is listed as edited, onRecord
            // would keep its answer out of the controls. The edits of all the window's blocks are
            // dropped, not just those of the block being read.
            discardEdits();
        }
        if (run)
            run();
    });
    toolBar_->addAction(a);
    (menu ? menu : controlMenu_)->addAction(a);
    actions_.push_back({a, std::move(enabled)});
    // The condition is taken from actions_ because the parameter was moved away in the line above.
    // An action without a condition starts enabled.
    a->setEnabled(!actions_.back().enabled || actions_.back().enabled());
    return a;
}

QAction* TBlockForm::action(const QString& name) const
{
    for (const TAction& a : actions_)
        if (a.action->objectName() == name)
            return a.action;
    return nullptr;
}

void TBlockForm::updateActions()
{
    for (const TAction& a : actions_)
        if (a.enabled)
            a.action->setEnabled(a.enabled());
}

bool TBlockForm::readBlock(TBlockId block)
{
    return ex_.readBlock(block, slot());
}

// For reads started outside the tool bar's actions. It asks only if this very block is edited, but
// agreeing drops the edits of the whole window. Without a prompter they are dropped unasked.
bool TBlockForm::readAsked(TBlockId block)
{
    if (edited(block)) {
        TPrompter* p = ex_.prompter();
        if (p && !p->askYesNo(windowTitle().remove(MODIFIED_MARK), TXT_DISCARD_EDITS))
            return false;
        discardEdits();
    }
    return readBlock(block);
}

bool TBlockForm::writeBlock(TBlockId block, const QByteArray& payload)
{
    if (!ex_.writeBlock(block, slot(), payload))
        return false;
    // Tells writeEdits(), which triggers an action and gets no result from it, that a write really
    // was queued.
    writeQueued_ = true;
    // The edit is done when the terminal confirms these bytes, unless the
    // engineer changes the block again before that.
    for (TEdit& e : edited_)
        if (e.block == block)
            e.writtenAt = e.generation;
    return true;
}

// ---------------------------------------------------------------- edits

void TBlockForm::watchEdits(QWidget* area, TBlockId block)
{
    if (!area)
        return;
    QList<QWidget*> widgets = area->findChildren<QWidget*>();
    // findChildren() does not return the area itself, which may be the very control to watch.
    widgets.prepend(area);
    const auto edit = [this, block] { markEdited(block); };
    for (QWidget* w : widgets) {
        // Only the signals a user's own change sends; fills block the rest.
        if (auto* ed = qobject_cast<QLineEdit*>(w)) {
            // The line edit inside a spin box is skipped, since the spin box has its own branch
            // below. The one inside an editable combo box is not, and so typed text counts as an
            // edit there.
            if (!qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
                connect(ed, &QLineEdit::textEdited, this, edit);
        } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
            connect(cb, &QComboBox::activated, this, edit);
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            // clicked is not sent by setChecked(), unlike toggled, so filling the window marks
            // nothing.
            if (b->isCheckable())
                connect(b, &QAbstractButton::clicked, this, edit);
        } else if (auto* sb = qobject_cast<QSpinBox*>(w)) {
            // valueChanged is also sent when code sets the value; keyboard focus is what tells the
            // user's change apart.
            connect(sb, &QSpinBox::valueChanged, this, [sb, edit] {
                if (sb->hasFocus())
                    edit();
            });
        } else if (auto* sl = qobject_cast<QAbstractSlider*>(w)) {
            connect(sl, &QAbstractSlider::actionTriggered, this, edit);
        } else if (auto* lw = qobject_cast<QListWidget*>(w)) {
            // itemChanged, here and for tables, is sent for changes made by code too. Code that
            // fills the items has to block the signals, or the block counts as edited.
            connect(lw, &QListWidget::itemChanged, this, edit);
        } else if (auto* tw = qobject_cast<QTableWidget*>(w)) {
            connect(tw, &QTableWidget::itemChanged, this, edit);
        }
    }
}

// Keeps one entry per block, with the number of its latest change. A new entry has writtenAt -1,
// meaning not sent yet; a later change raises only generation, so an earlier write no longer
// matches.
void TBlockForm::markEdited(TBlockId block)
{
    ++generation_;
    auto it = std::find_if(edited_.begin(), edited_.end(), [block](const TEdit& e) { return e.block == block; });
    if (it == edited_.end())
        edited_.push_back({block, generation_, -1});
    else
        it->generation = generation_;
    setModifiedState();
}

bool TBlockForm::edited(TBlockId block) const
{
    return std::any_of(edited_.begin(), edited_.end(), [block](const TEdit& e) { return e.block == block; });
}

void TBlockForm::discardEdits()
{
    if (!modified())
        return;
    edited_.clear();
    setModifiedState();
    showStored();
}

// True means the caller may go on. For "write" that is when a write was queued for every edited
// block, not when the terminal has confirmed it.
bool TBlockForm::settleEdits()
{
    if (!modified())
        return true;
    TPrompter* p = ex_.prompter();
    if (!p)
        return true; // nobody to ask: the edits stay in the window
    const QString title = windowTitle().remove(MODIFIED_MARK);
    switch (p->askWriteEdits(title, TXT_WRITE_EDITS.arg(title))) {
    case TPrompter::EditChoice::Write: {
        bool all = true;
        // The blocks are copied first because writing works on edited_ itself.
        std::vector<TBlockId> blocks;
        for (const TEdit& e : edited_)
            blocks.push_back(e.block);
        // writeEdits() stands to the left of && so that one refused block does not keep the others
        // from being written.
        for (TBlockId b : blocks)
            all = writeEdits(b) && all;
        return all;
    }
    case TPrompter::EditChoice::Discard:
        discardEdits();
        return true;
    case TPrompter::EditChoice::Cancel:
        break;
    }
    return false;
}

// Writes by triggering the window's own write action, the block's if the window has it, else
// "aWrParam", so the payload is built just as for a click. A missing or disabled action counts as
// a refusal.
bool TBlockForm::writeEdits(TBlockId block)
{
    const TBlockDef& b = BLOCK(block);
    QAction* write = b.writeAction ? action(QLatin1String(b.writeAction)) : nullptr;
    if (!write)
        write = action(QStringLiteral("aWrParam"));
    if (!write || !write->isEnabled())
        return false;
    // Cleared first, as an earlier write leaves it true. The action's handler runs inside
    // trigger(), so the flag is settled when it returns.
    writeQueued_ = false;
    write->trigger();
    return writeQueued_;
}

// Example: a change numbered 5 is written, so writtenAt is 5. If the confirmation finds generation
// still 5, the entry goes; if the user has since made change 6, it stays and the window remains
// modified.
void TBlockForm::editWritten(TBlockId block)
{
    const auto done = [block](const TEdit& e) { return e.block == block && e.writtenAt == e.generation; };
    if (std::erase_if(edited_, done) > 0)
        setModifiedState();
}

void TBlockForm::showReadBackDifferences(TBlockId block, int slot, const QByteArray& sent, const QByteArray& got)
{
    const std::vector<TListingDiff> diffs = writeDifferences(ex_.image(), block, slot, sent, got);
    QStringList lines{TXT_READ_BACK_DIFFERS};
    for (size_t i = 0; i < diffs.size() && i < size_t(MAX_LISTED_DIFFERENCES); ++i)
        lines << diffs[i].field + QStringLiteral(": записано ") + diffs[i].a + QStringLiteral(", прочитано ") +
                diffs[i].b;
    // With 23 differences the message lists 20 and ends with a line giving the remaining 3.
    if (diffs.size() > size_t(MAX_LISTED_DIFFERENCES))
        lines << QStringLiteral("… и ещё %1").arg(diffs.size() - size_t(MAX_LISTED_DIFFERENCES));
    setStatusText(0, QStringLiteral("Прочитано не то, что записано"));
    if (TPrompter* p = ex_.prompter())
        p->error(lines.join(QLatin1Char('\n')));
}

void TBlockForm::setModifiedState()
{
    const bool on = modified();
    // Further edits in a window already marked leave the title and the status text alone.
    if (on == isWindowModified())
        return;
    QString title = windowTitle().remove(MODIFIED_MARK);
    if (on) {
        // The placeholder has to be in the title before the modified flag is set, or Qt warns that
        // it is missing.
        setWindowTitle(title + MODIFIED_MARK);
        setWindowModified(true);
        // A message the edit itself caused (no plan known for a variant) stays;
        // the caption's mark says the rest.
        if (statusText(0).isEmpty())
            setStatusText(0, TXT_MODIFIED);
    } else {
        // Here the flag goes first: with it still set, changeEvent() would put the mark straight
        // back on the cleaned title.
        setWindowModified(false);
        setWindowTitle(title);
        // Only the two messages about edits are cleared; any other text in the panel stays.
        if (statusText(0) == TXT_MODIFIED || statusText(0) == TXT_READ_AGAIN)
            setStatusText(0, QString());
    }
}

// Setting the title here sends the same event again. The nested call finds the mark present and
// stops.
void TBlockForm::changeEvent(QEvent* event)
{
    // A window that names its slot in its caption sets the caption anew; the
    // mark of unwritten edits stays.
    if (event->type() == QEvent::WindowTitleChange && isWindowModified() && !windowTitle().contains(MODIFIED_MARK))
        setWindowTitle(windowTitle() + MODIFIED_MARK);
    QMainWindow::changeEvent(event);
}

// A cancelled question or a write that could not be queued keeps the window open. After a queued
// write it closes without waiting for the confirmation.
void TBlockForm::closeEvent(QCloseEvent* event)
{
    if (!settleEdits()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool TBlockForm::linked() const
{
    return ex_.linked();
}

bool TBlockForm::saveRunActive() const
{
    return SAVE_RUN_ACTIVE(ex_.state(), ex_.image());
}

#include "exchange/windows/block_form.h"

#include "exchange/exchange.h"
#include "exchange/slots.h"
#include "model/entry.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>

TBlockForm::TBlockForm(TExchange& ex, TFormId form, const QString& caption, const QString& closeName, QWidget* parent)
    : QMainWindow(parent)
    , ex_(ex)
    , link_(new TFormLink(ex, form, this))
{
    setWindowTitle(caption);
    setAttribute(Qt::WA_QuitOnClose, false);

    toolBar_ = addToolBar(QStringLiteral("Панель"));
    toolBar_->setMovable(false);
    fileMenu_ = menuBar()->addMenu(QStringLiteral("Файл"));
    controlMenu_ = menuBar()->addMenu(QStringLiteral("Управление"));

    auto* close = new QAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Закрыть окно"), this);
    close->setObjectName(closeName);
    close->setToolTip(QStringLiteral("Закрыть окно"));
    connect(close, &QAction::triggered, this, &QWidget::close);
    fileMenu_->addAction(close);
    toolBar_->addAction(close);
    toolBar_->addSeparator();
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
    link_->onRecord = [this](TBlockId block, int slot) { recordChanged(block, slot); };
    link_->onStateChanged = [this] { updateActions(); };
    link_->onPoll = [this] {
        if (isVisible() || pollsWhenHidden())
            queueOwnPolls();
    };
}

void TBlockForm::setSlot(int slot)
{
    link_->setSlot(slot);
    updateActions();
}

void TBlockForm::opened()
{
    updateActions();
    if (!linked() || saveRunActive()) {
        showStored();
        return;
    }
    for (TBlockId block : openReads())
        readBlock(block);
}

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
    if (!progressAction_) {
        toolBar_->addSeparator();
        progressAction_ = toolBar_->addWidget(progress_);
    }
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
    connect(a, &QAction::triggered, this, [run = std::move(run)] {
        if (run)
            run();
    });
    toolBar_->addAction(a);
    (menu ? menu : controlMenu_)->addAction(a);
    actions_.push_back({a, std::move(enabled)});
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

bool TBlockForm::writeBlock(TBlockId block, const QByteArray& payload)
{
    return ex_.writeBlock(block, slot(), payload);
}

bool TBlockForm::linked() const
{
    return ex_.linked();
}

bool TBlockForm::saveRunActive() const
{
    return SAVE_RUN_ACTIVE(ex_.state(), ex_.image());
}

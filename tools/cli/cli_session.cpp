#include "cli_session.h"

#include "link/rs232port.h"

#include <QEventLoop>
#include <QRegularExpression>
#include <array>

namespace {

// The CLI shows no live panel: the status batch only keeps the link watched.
// Bulk work (a read-all, paged blocks, the journal, the CLI's own requests)
// is served at the pace of the line in between.
constexpr int CLI_IDLE_PERIOD_MS = 1000;

QStringList serialPorts()
{
    return RS232NAMESLISTSYSTEM(true).split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts);
}

} // namespace

// The main window as the CLI has it: status texts are kept, the read-all's
// stage texts and percent and the transfers' positions go to the progress
// output, and the display lines and the time of each context are kept.
class TCliView : public TMainView {
public:
    TCliView(TExchange& ex, TCliEnv& env, TCliProgress& progress) : ex_(ex), env_(env), progress_(progress) { }

    void setStatusText(int panel, const QString& text) override
    {
        if (panel >= 0 && panel < int(panels.size()))
            panels[size_t(panel)] = text;
        if (panel == 1 && ex_.state().STAGE_REQ != ST_NONE)
            progress_.stage(text);
        if (panel == 0 && text.startsWith(QStringLiteral("Получено")))
            progress_.stage(text);
    }
    void setProgress(int pos, int max) override { progress_.transfer(pos, max); }
    void hideProgress() override { progress_.transfer(0, 0); }
    void setProgressLabel(const QString& text) override
    {
        bool ok = false;
        const int percent = QString(text).remove(QLatin1Char('%')).toInt(&ok);
        if (ok)
            progress_.percent(percent);
    }
    void refreshContext() override { contextAt = env_.now(); }
    void refreshJki(const QByteArray& bytes) override { jki = bytes; }

    std::array<QString, 3> panels;
    QByteArray jki;
    QDateTime contextAt;

private:
    TExchange& ex_;
    TCliEnv& env_;
    TCliProgress& progress_;
};

TCliSession::TCliSession(const QString& home, TCliEnv& env, TCliProgress& progress, TPrompter& prompter)
    : env_(env), progress_(progress), sys_(std::make_unique<TSystem>(home))
{
    TExchange& e = ex();
    view_ = std::make_unique<TCliView>(e, env_, progress_);
    e.setView(view_.get());
    e.setPrompter(&prompter);
    e.now = [this] { return env_.now(); };
    QObject::connect(&e, &TExchange::requestFailed, this, &TCliSession::onFailed);
    QObject::connect(&e, &TExchange::pollDue, this, [this] { ++drains_; });
    QObject::connect(&e, &TExchange::windowText, this, [this](TFormId, int, int panel, const QString& text) {
        if (panel == 0)
            formText0_ = text;
    });
    QObject::connect(
        &e, &TExchange::linkChanged, this,
        [this](bool linked) {
            // A transport that went away ends the connection without a failed
            // request; the port is marked closed just after this signal.
            if (!linked && !ex().isOpen()) {
                ++failures_;
                failure_ = QStringLiteral("связь с терминалом потеряна");
                if (!view_->panels[2].isEmpty())
                    failure_ += QStringLiteral(": ") + view_->panels[2];
            }
        },
        Qt::QueuedConnection);
}

TCliSession::~TCliSession()
{
    TExchange& e = ex();
    e.setView(nullptr);
    e.setPrompter(nullptr);
    e.saveParamArchive = nullptr;
    e.saveEvents = nullptr;
    e.refreshEventList = nullptr;
    e.listConfiguration = nullptr;
    e.packShownBlocks = nullptr;
    // The controller (and its link, which writes "serial.ini" as the program
    // does) goes before the view it reports to.
    sys_.reset();
}

const QByteArray& TCliSession::jki() const
{
    return view_->jki;
}

QDateTime TCliSession::contextArrived() const
{
    return view_->contextAt;
}

QString TCliSession::panelText(int panel) const
{
    return panel >= 0 && panel < int(view_->panels.size()) ? view_->panels[size_t(panel)] : QString();
}

void TCliSession::onFailed(const QString& id, int slot, int count, bool retry)
{
    (void)slot;
    (void)count;
    (void)retry;
    ++failures_;
    failure_ = QStringLiteral("терминал не ответил на запрос ") + id;
}

bool TCliSession::start(const TLinkChoice& choice)
{
    TExchange& e = ex();
    // The program asks for the serial number and a save once a second after
    // the first context; the CLI asks nothing unasked.
    e.state().FLAG_CANCELED_SAVE_ALL = true;
    e.setPortList(serialPorts());
    e.START(choice);
    if (env_.pollingMs > 0)
        e.link().SETTIMERPOLLING(env_.pollingMs);
    e.idlePeriodMs = CLI_IDLE_PERIOD_MS;
    if (!e.isOpen()) {
        failure_ = QStringLiteral("порт не открыт");
        if (!view_->panels[0].isEmpty())
            failure_ += QStringLiteral(": ") + view_->panels[0];
        return false;
    }
    // The first batch, then the configuration block the first context asks
    // for, then the queue runs empty.
    const int drainsAtStart = drains_;
    return waitUntil([&] { return e.linked() && e.state().FLAG_READ_PARAM && drains_ > drainsAtStart; }, true);
}

bool TCliSession::waitUntil(const std::function<bool()>& done, bool stopOnFailure)
{
    const int failuresAtStart = failures_;
    auto over = [&] { return done() || (stopOnFailure && failures_ != failuresAtStart) || !ex().isOpen(); };
    if (over())
        return done();
    QEventLoop loop;
    // Checked after the signal's own handling has finished, so the state the
    // controller leaves behind is what is looked at.
    auto check = [&] {
        if (over())
            loop.quit();
    };
    TExchange& e = ex();
    const auto queued = Qt::QueuedConnection;
    QObject::connect(&e, &TExchange::recordChanged, &loop, check, queued);
    QObject::connect(&e, &TExchange::linkChanged, &loop, check, queued);
    QObject::connect(&e, &TExchange::stageChanged, &loop, check, queued);
    QObject::connect(&e, &TExchange::windowText, &loop, check, queued);
    QObject::connect(&e, &TExchange::windowProgress, &loop, check, queued);
    QObject::connect(&e, &TExchange::pollDue, &loop, check, queued);
    QObject::connect(&e, &TExchange::answerArrived, &loop, check, queued);
    QObject::connect(&e, &TExchange::writeConfirmed, &loop, check, queued);
    QObject::connect(&e, &TExchange::requestFailed, &loop, check, queued);
    QObject::connect(&e, &TExchange::eventsCleared, &loop, check, queued);
    loop.exec();
    return done();
}

TCliSession::TStep TCliSession::step(const std::function<bool()>& queue, const std::function<bool()>& done)
{
    const int failuresAtStart = failures_;
    const int drainsAtStart = drains_;
    formText0_.clear();
    if (!queue()) {
        failure_ = QStringLiteral("запрос не поставлен в очередь");
        if (!view_->panels[0].isEmpty())
            failure_ += QStringLiteral(": ") + view_->panels[0];
        return TStep::NotTaken;
    }
    waitUntil([&] { return done() || drains_ > drainsAtStart; }, true);
    if (done())
        return TStep::Done;
    if (failures_ != failuresAtStart || !ex().isOpen())
        return TStep::Failed;
    failure_ = formText0_.isEmpty() ? QStringLiteral("ответ терминала не принят") : formText0_;
    return TStep::NotTaken;
}

bool TCliSession::relink()
{
    TExchange& e = ex();
    if (!e.isOpen())
        return false;
    return waitUntil([&] { return e.linked(); }, true);
}

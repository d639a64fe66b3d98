#pragma once
// A headless program run for the controller's tests: the real TSystem (link,
// device image, event store, access) in a temporary home folder, its link on
// a scripted line answered by the in-process simulator or by a script, and
// fakes of the main window, the operator and the module windows that record
// what the controller asks of them. Ticks are driven by hand.
#include "exchange/connection.h"
#include "exchange/form_link.h"
#include "exchange/system.h"
#include "exchange/transfers.h"
#include "link/scripted_transport.h"
#include "sim_frames.h"
#include "sim_terminal.h"

#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct FakeView : TMainView {
    std::array<QString, 3> panel;
    std::vector<std::pair<int, QString>> texts; // every status text, in order
    std::map<TLinkLed, TLed_sost> leds;
    QString caption, hint;
    bool open = false;
    int linkChanges = 0, opens = 0;
    int contextRefreshes = 0, trees = 0, promptTimers = 0, formularRefreshes = 0, versionRefreshes = 0;
    int filesTrees = 0, hides = 0, serialCloses = 0;
    QByteArray jki;
    bool busy = false;
    QString label;
    int progressPos = -1, progressMax = -1;

    std::function<void(int, const QString&)> onText;

    void setStatusText(int p, const QString& t) override
    {
        panel[size_t(p)] = t;
        texts.emplace_back(p, t);
        if (onText)
            onText(p, t);
    }
    void setLed(TLinkLed l, TLed_sost s) override { leds[l] = s; }
    void setProgress(int pos, int max) override
    {
        progressPos = pos;
        progressMax = max;
    }
    void hideProgress() override
    {
        ++hides;
        progressPos = progressMax = -1;
    }
    void setProgressLabel(const QString& t) override { label = t; }
    void linkChanged(const QString& c, const QString& h, bool o) override
    {
        caption = c;
        hint = h;
        open = o;
        ++linkChanges;
        opens += o ? 1 : 0;
    }
    void refreshContext() override { ++contextRefreshes; }
    void refreshJki(const QByteArray& b) override { jki = b; }
    void refreshVersions() override { ++versionRefreshes; }
    void refreshFormulars() override { ++formularRefreshes; }
    void showTree() override { ++trees; }
    void fillFilesTree() override { ++filesTrees; }
    void setBusyCursor(bool b) override { busy = b; }
    void startSavePromptTimer() override { ++promptTimers; }
    void serialClosed() override { ++serialCloses; }

    QStringList panelTexts(int p) const
    {
        QStringList out;
        for (const auto& [n, t] : texts)
            if (n == p)
                out << t;
        return out;
    }
};

struct FakePrompter : TPrompter {
    std::deque<bool> yesNo, okCancel;
    std::deque<EditChoice> editChoices; // none left: Cancel
    std::deque<std::optional<QString>> textAnswers;
    std::deque<Password> passwords;
    QStringList questions, errors;

    bool askYesNo(const QString&, const QString& text) override
    {
        questions << text;
        return pop(yesNo, false);
    }
    bool askOkCancel(const QString& title, const QString& text) override
    {
        questions << title + QStringLiteral(" | ") + text;
        return pop(okCancel, false);
    }
    std::optional<QString> askText(const QString& title, const QString& prompt, const QString&) override
    {
        questions << title + QStringLiteral(" | ") + prompt;
        return pop(textAnswers, std::optional<QString>());
    }
    Password askPassword(const QString& name) override
    {
        questions << QStringLiteral("password");
        return pop(passwords, Password{name, std::nullopt});
    }
    void error(const QString& text) override { errors << text; }
    void information(const QString& text) override { errors << text; }
    EditChoice askWriteEdits(const QString& title, const QString& text) override
    {
        questions << title + QStringLiteral(" | ") + text;
        return pop(editChoices, EditChoice::Cancel);
    }

    template <class T>
    static T pop(std::deque<T>& q, T fallback)
    {
        if (q.empty())
            return fallback;
        T v = q.front();
        q.pop_front();
        return v;
    }
};

// A module window as the controller's signals reach it: texts, progress,
// the records it shows, polls while shown, tickets, failures to retry and the
// journal choice.
struct FakeWindow {
    FakeWindow(TExchange& ex, TFormId f, bool s = false, int slot = -1) : link(ex, f), form(f), shown(s)
    {
        link.setSlot(slot);
        link.onText = [this](int p, const QString& t) { status[p] = t; };
        link.onProgress = [this](int pos, int max) {
            if (max <= 0) {
                ++hides;
                progressPos = progressMax = -1;
            } else {
                progressPos = pos;
                progressMax = max;
            }
        };
        link.onRecord = [this](TBlockId b, int) {
            const TBlockDef& def = BLOCK(b);
            bool shows = def.form == form;
            for (const TAlsoShown& also : def.alsoShown)
                shows = shows || (also.form == form && form != TFormId::main);
            if (shows && def.rdId)
                refreshed << QString::fromLatin1(def.rdId);
        };
        // The command receiver's window polls whenever it exists, the others while shown.
        link.onPoll = [this] {
            if (shown || form == TFormId::pa_prm)
                ++polls;
        };
        link.onWriteConfirmed = [this](const QString& id, uint8_t, int) { tickets << id; };
        link.onFailed = [this](const QString& id, int, int, bool retry) {
            if (!retry)
                return;
            repeats << id;
            if (onRepeat)
                onRepeat(id);
        };
        QObject::connect(&ex, &TExchange::eventChoice, &link, [this](int item) { eventChoice = item; });
    }
    TFormLink link;
    TFormId form;
    bool shown;
    QStringList refreshed, tickets, repeats;
    std::map<int, QString> status;
    int polls = 0, hides = 0, eventChoice = -1;
    int progressPos = -1, progressMax = -1;
    std::function<void(const QString&)> onRepeat;
};

// One request as it left the link: the identifier of the served entry and
// the frame's fields.
struct SentRequest {
    QString id;
    TSimRequest req;
    QByteArray frame;
};

struct ExchangeRig {
    // What a script answers to one request.
    struct Reply {
        enum Kind { Sim, Silence, Data } kind = Sim;
        QByteArray data;
    };
    using Script = std::function<Reply(const QString& id, const TSimRequest& r)>;
    static Reply toSim() { return {}; }
    static Reply silence() { return {Reply::Silence, {}}; }
    static Reply data(const QByteArray& d) { return {Reply::Data, d}; }
    static Reply bytes(int n, char fill = 0x11) { return {Reply::Data, QByteArray(n, fill)}; }

    QTemporaryDir home;
    qint64 simNowMs = 1709647629000; // a fixed terminal time: the simulator never moves by itself
    TSimTerminal sim{[this] { return simNowMs; }};
    TScriptedTransport line;
    FakeView view;
    FakePrompter prompter;
    std::unique_ptr<TSystem> sys;
    Script script; // consulted first when set; otherwise the simulator answers
    std::vector<SentRequest> sent;
    int archiveSaves = 0, eventSaves = 0, listRefreshes = 0;
    std::function<void()> onArchiveSave, onEventSave;

    explicit ExchangeRig(const QString& serialIni = {}, const QString& configIni = {})
    {
        if (!serialIni.isEmpty())
            writeFile(QStringLiteral("serial.ini"), serialIni);
        if (!configIni.isEmpty())
            writeFile(QStringLiteral("config.ini"), configIni);
        sys = std::make_unique<TSystem>(home.path());
        sys->exchange.idlePeriodMs = 0;
        TExchange& ex = sys->exchange;
        ex.link().SET_TRANSPORT_OVERRIDE(&line);
        ex.setView(&view);
        ex.setPrompter(&prompter);
        ex.now = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123)); };
        ex.saveParamArchive = [this] {
            ++archiveSaves;
            if (onArchiveSave)
                onArchiveSave();
            return true;
        };
        ex.saveEvents = [this] {
            ++eventSaves;
            if (onEventSave)
                onEventSave();
            return true;
        };
        ex.refreshEventList = [this] { ++listRefreshes; };
        line.setResponder([this](const QByteArray& frame) { return respond(frame); });
    }
    ~ExchangeRig() { sys.reset(); }

    TExchange& ex() { return sys->exchange; }
    TDeviceImage& img() { return sys->image; }
    TLink_mb& link() { return sys->exchange.link(); }

    void writeFile(const QString& name, const QString& text)
    {
        QFile f(home.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
    }

    QByteArray respond(const QByteArray& frame)
    {
        const auto r = PARSE_REQUEST(frame);
        if (!r)
            return {};
        const QString id = link().READ_REQ().ID;
        sent.push_back({id, *r, frame});
        const Reply reply = script ? script(id, *r) : toSim();
        switch (reply.kind) {
        case Reply::Sim:
            return sim.handleFrame(frame);
        case Reply::Silence:
            return {};
        case Reply::Data:
            return ANSWER_FRAME(r->STATION, r->FUNC, reply.data);
        }
        return {};
    }

    // Connected on a serial port of the test line, status batch queued.
    void start()
    {
        ex().setPortList({QStringLiteral("ttyS0")});
        ex().START({TLinkChoice::Kind::Port, {}, {}, QStringLiteral("ttyS0")});
        // Ticks are driven by hand as fast as the test runs: no idle pacing.
        ex().idlePeriodMs = 0;
    }
    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            link().OPERATE_MODBUS();
    }
    // Ticks until the condition holds; false when it did not within the bound.
    bool runUntil(const std::function<bool()>& done, int maxTicks = 20000)
    {
        for (int i = 0; i < maxTicks; ++i) {
            if (done())
                return true;
            link().OPERATE_MODBUS();
        }
        return done();
    }
    // Connected and linked: the first context has been handled.
    bool linked()
    {
        start();
        return runUntil([this] { return ex().linked(); });
    }
    // Queues the read of a block by its read identifier.
    bool read(const QString& rdId, int slot = -1)
    {
        const TBlockDef* b = BLOCK_BY_READ(rdId);
        return b && ex().readBlock(b->id, slot);
    }
    QStringList sentIds() const
    {
        QStringList ids;
        for (const SentRequest& s : sent)
            ids << s.id;
        return ids;
    }
    std::vector<SentRequest> sentWith(const QString& id) const
    {
        std::vector<SentRequest> out;
        for (const SentRequest& s : sent)
            if (s.id == id)
                out.push_back(s);
        return out;
    }
};

/*
 * Orders an oscillogram from the terminal, waits for it and formats it as a table. OSC_SETUP puts
 * the request into the recorder through the settings dialog's model, so the model's own refusals
 * apply here too. RUN_OSC then connects the exchange's signals to a TOscCycle and waits until the
 * cycle records, gives up or loses the link. OSC_CSV reads the beams the recorder holds
 * afterwards, so the order is setup, run, table.
 */
#include "cli_osc.h"

#include "analysis/osc_link.h"
#include "analysis/osc_setup.h"
#include "cli_session.h"
#include "exchange/exchange.h"

#include <QObject>
#include <algorithm>

// Every other text means prm; parseOscRequest has already limited the names to three.
TOscKind OSC_KIND(const QString& recorder)
{
    if (recorder == QLatin1String("prd"))
        return TOscKind::prd;
    if (recorder == QLatin1String("bmk"))
        return TOscKind::bmk;
    return TOscKind::prm;
}

// The operator's name wins, then the name in this recorder's signal groups, then the address
// itself: 0x1a becomes "0x001A", with the prefix kept out of toUpper.
QString OSC_BEAM_NAME(TOscKind kind, const TOscBeamArg& beam)
{
    if (!beam.name.trimmed().isEmpty())
        return beam.name.trimmed();
    for (const TSignalGroup& g : SIGNAL_GROUPS(kind))
        for (const TAddrFlt& e : g.entries)
            if (e.ADDR == beam.address)
                return e.NAME;
    return QStringLiteral("0x") + QStringLiteral("%1").arg(beam.address, 4, 16, QLatin1Char('0')).toUpper();
}

QString OSC_SETUP(const TOscRequest& r, TOscRecorder& rec)
{
    const TOscKind kind = OSC_KIND(r.recorder);
    TSetOscModel m(rec.profile());
    m.loadFrom(rec);
    m.clear();
    if (r.beams.size() > size_t(OSC_CHANNELS))
        return QStringLiteral("лучей не больше %1").arg(OSC_CHANNELS);
    // Beam i goes into slot i: view i div 2, curve i mod 2, as the dialog lays them out.
    for (size_t i = 0; i < r.beams.size(); ++i) {
        const TAddrFlt e{r.beams[i].address, OSC_BEAM_NAME(kind, r.beams[i]), {}};
        m.choose(int(i), &e);
    }
    if (r.trigger) {
        const TAddrFlt e{*r.trigger, OSC_BEAM_NAME(kind, {*r.trigger, {}}), {}};
        m.choose(OSC_TRIGGER, &e);
        m.mode = r.mode;
        m.threshold = QString::number(r.threshold);
    } else {
        // No trigger channel: the recorder starts at once.
        m.choose(OSC_TRIGGER, nullptr);
        m.mode = SYNC_AUTO;
    }
    m.div = r.div;
    if (r.size > 0) {
        // Counted after the channels are chosen, because they share the space: three filled
        // channels get a third each, rounded down. The max keeps an empty set from dividing by
        // zero.
        const int most = OSC_MAX_WORDS / std::max(1, m.filled());
        if (r.size > most)
            return QStringLiteral("--size: для %1 лучей не больше %2 слов").arg(m.filled()).arg(most);
        m.size = r.size;
    }
    const TSetOscModel::TAccept a = m.accept(rec);
    if (!a.refusal.isEmpty())
        return a.refusal;
    if (!a.taken)
        return QStringLiteral("заказ осциллограмм не принят");
    rec.applyTimeRange();
    return {};
}

// The longest column sets the number of rows. A channel with fewer samples, or none, leaves its
// cells empty, but its separator is still written so that later columns stay in place.
QByteArray OSC_CSV(const TOscRecorder& rec)
{
    QStringList header{QStringLiteral("t, мс")};
    size_t rows = 0;
    std::vector<const std::vector<int32_t>*> columns;
    for (int k = 0; k < OSC_CHANNELS; ++k) {
        const TOscBeam& b = rec.beams[size_t(k)];
        if (!b.set)
            continue;
        header << b.luch.name();
        columns.push_back(b.F.get());
        if (b.F)
            rows = std::max(rows, b.F->size());
    }
    QByteArray out = header.join(QLatin1Char(';')).toUtf8() + '\n';
    const double td = rec.TD_NCH;
    for (size_t s = 0; s < rows; ++s) {
        QByteArray line = QByteArray::number(double(s) * td, 'f', 5);
        for (const std::vector<int32_t>* f : columns) {
            line += ';';
            if (f && s < f->size())
                line += QByteArray::number((*f)[s]);
        }
        out += line + '\n';
    }
    return out;
}

// Only waitReady is read from r here; the channels, trigger and size must already be in rec, where
// OSC_SETUP puts them.
TOscResult RUN_OSC(TCliSession& s, const TOscRequest& r, TOscRecorder& rec)
{
    TOscResult result;
    TExchange& ex = s.ex();
    const TOscProfile& p = rec.profile();
    TOscExchangePort port(ex, p);
    TOscCycle cycle(rec, port);
    bool recorded = false;
    QString failed; // the recorder's request that went unanswered for good
    cycle.notes.status = [&s](int panel, const QString& text) {
        if (panel == 1 && !text.isEmpty())
            s.progress().stage(text);
    };
    cycle.notes.progress = [&s](int pos, int max) { s.progress().transfer(pos, std::max(0, max)); };
    cycle.notes.recorded = [&recorded] { recorded = true; };

    // Holds the connections: declared after cycle and the flags, it is destroyed before them, so
    // no signal can reach a lambda whose captures are gone.
    QObject ctx;
    QObject::connect(
        &ex, &TExchange::answerArrived, &ctx, [&cycle](const QString& id, int, uint16_t start, const QByteArray& data) {
            OSC_ROUTE_ANSWER(cycle, id, start, data);
        });
    QObject::connect(&ex, &TExchange::writeConfirmed, &ctx,
        [&cycle](const QString& id, uint8_t, int) { OSC_ROUTE_CONFIRMED(cycle, id); });
    QObject::connect(&ex, &TExchange::requestFailed, &ctx, [&](const QString& id, int, int, bool retry) {
        // A stripe is asked again while its failure count allows; the order
        // and the readiness poll have had their repeats.
        if (OSC_ROUTE_FAILED(cycle, id, retry) && (id != QLatin1String(p.stripeId) || !retry))
            failed = id;
    });
    QObject::connect(&ex, &TExchange::pollDue, &ctx, [&cycle] { cycle.poll(); });

    cycle.setActive(true);
    if (!cycle.order(true)) {
        result.exit = 1;
        result.error =
            QStringLiteral("заказ осциллограмм не отправлен (") + QString::fromUtf8(p.orderId) + QLatin1Char(')');
        return result;
    }
    if (!r.waitReady)
        cycle.readWithoutReady();
    // The handlers above only set flags or move the cycle on; this condition turns them into an
    // end: a record, a lost request, an idle cycle or a closed link.
    s.waitUntil(
        [&] { return recorded || !failed.isEmpty() || cycle.state() == TOscState::idle || !ex.isOpen(); }, false);
    cycle.setActive(false);
    s.progress().finish();
    // A finished record counts as success even when another ending condition holds as well.
    if (recorded) {
        result.ok = true;
        return result;
    }
    result.exit = 1;
    // The most specific cause is reported first: the unanswered request, then the session's
    // failure, then a general message.
    if (!failed.isEmpty())
        result.error = QStringLiteral("терминал не ответил на запрос ") + failed;
    else if (!s.failure().isEmpty())
        result.error = s.failure();
    else
        result.error = QStringLiteral("осциллограмма не прочитана");
    return result;
}

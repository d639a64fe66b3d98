/*
 * Connects the recorder's cycle to the exchange controller in both directions. The port queues the
 * cycle's requests under the identifiers of its profile and keeps the stripe failure count in the
 * controller's state. The route functions compare the identifier of a served request with the same
 * profile and call the cycle's matching handler; on false the cycle was not touched and the
 * request belongs to someone else.
 */
#include "analysis/osc_link.h"

#include "exchange/dispatch.h"
#include "exchange/exchange.h"

bool TOscExchangePort::linked() const
{
    return ex_.linked();
}

bool TOscExchangePort::queueOrder(const QByteArray& payload)
{
    return ex_.queueWrite(QString::fromUtf8(p_.orderId), payload);
}

bool TOscExchangePort::queueReady()
{
    return ex_.queueRead(QString::fromUtf8(p_.readyId));
}

bool TOscExchangePort::queueStripe(uint16_t start, uint16_t bytes)
{
    // A stripe asked again after a silence goes out even though the silence
    // marked the terminal as not answering: the next status answer says so
    // again, and the stripe's own repeats decide when to give up.
    return ex_.dispatch().queueRead(QString::fromUtf8(p_.stripeId), {.START = start, .COUNT = bytes});
}

// Returns a reference, so countFailure and resetFailures change the controller's own field; each
// window kind has its own, and one window's failures never stop another's read.
int32_t& TOscExchangePort::counter()
{
    TExchangeState& s = ex_.state();
    switch (p_.kind) {
    case TOscKind::prd:
        return s.CNT_ERR_PRD;
    case TOscKind::bmk:
        return s.CNT_ERR_PRM_BMK;
    case TOscKind::prm:
        break;
    }
    return s.CNT_ERR_PRM;
}

int TOscExchangePort::countFailure()
{
    return ++counter();
}

void TOscExchangePort::resetFailures()
{
    counter() = 0;
}

bool OSC_ROUTE_ANSWER(TOscCycle& c, const QString& id, uint16_t start, const QByteArray& data)
{
    const TOscProfile& p = c.profile();
    if (id == QLatin1String(p.readyId)) {
        c.readyAnswer(start, data);
        return true;
    }
    if (id == QLatin1String(p.stripeId)) {
        c.stripeAnswer(start, data);
        return true;
    }
    return false;
}

bool OSC_ROUTE_CONFIRMED(TOscCycle& c, const QString& id)
{
    if (id != QLatin1String(c.profile().orderId))
        return false;
    c.orderConfirmed();
    return true;
}

// Only a stripe failure passes `retry` on.
bool OSC_ROUTE_FAILED(TOscCycle& c, const QString& id, bool retry)
{
    const TOscProfile& p = c.profile();
    if (id == QLatin1String(p.orderId))
        c.orderFailed();
    else if (id == QLatin1String(p.readyId))
        c.readyFailed();
    else if (id == QLatin1String(p.stripeId))
        c.stripeFailed(retry);
    else
        return false;
    return true;
}

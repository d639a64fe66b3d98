#pragma once
// The recorder's cycle on the exchange controller: its requests by the
// identifiers of the window's profile, the stripe failure counter of the
// controller's state, and the routing of answers, confirmations and
// failures (by the identifier of the served request) back to the cycle.
#include "analysis/osc_cycle.h"

#include <QString>

class TExchange;

class TOscExchangePort : public TOscPort {
public:
    TOscExchangePort(TExchange& ex, const TOscProfile& p) : ex_(ex), p_(p) { }
    bool linked() const override;
    bool queueOrder(const QByteArray& payload) override;
    bool queueReady() override;
    bool queueStripe(uint16_t start, uint16_t bytes) override;
    int countFailure() override;
    void resetFailures() override;

private:
    int32_t& counter();
    TExchange& ex_;
    const TOscProfile& p_;
};

// True when the answer, confirmation or failure was the recorder's.
bool OSC_ROUTE_ANSWER(TOscCycle& c, const QString& id, uint16_t start, const QByteArray& data);
bool OSC_ROUTE_CONFIRMED(TOscCycle& c, const QString& id);
bool OSC_ROUTE_FAILED(TOscCycle& c, const QString& id, bool retry);

#pragma once
// Test rig: the link engine talking to the simulated terminal. The link is
// driven by calling its tick directly; `pump` runs between ticks (the event
// loop for the TCP server, a wait for line data for the pseudo-terminal).
#include "exchange/catalogue.h"
#include "sim_terminal.h"
#include <QDateTime>
#include <QStringList>
#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>

// What became of one request.
struct TExchangeResult {
    bool answered = false; // a read's answer arrived
    bool ticket = false;   // a write was confirmed
    bool failed = false;   // the link gave up after its repeats
    QByteArray data;       // the read's answer bytes
};

// 3 March 2025 12:00:00.000 on the terminal's clock.
inline qint64 simBaseTime()
{
    return QDateTime(QDate(2025, 3, 3), QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch();
}

class LinkDriver {
public:
    qint64 nowMs = simBaseTime();
    TSimTerminal sim{[this] { return nowMs; }, simBaseTime()};
    TLink_mb link;
    TReq_mb req{&link};
    QStringList simLog;
    std::function<void()> pump = [] {};

    LinkDriver()
    {
        sim.setLog([this](const QString& s) { simLog << s; });
        link.SETMODEBYTEADDRESS(2);
        link.SETMODEBYTECOUNT(2);
    }

    // Ticks until the queue is empty (at most maxTicks); false when it never emptied.
    bool drain(int maxTicks = 2000)
    {
        for (int i = 0; i < maxTicks; ++i) {
            if (link.NUM_REQ() == 0)
                return true;
            link.OPERATE_MODBUS();
            pump();
        }
        return link.NUM_REQ() == 0;
    }

    // Queues the identifier (a write sends `payload`, padded with zeros) and
    // serves it to the end.
    TExchangeResult run(const QString& id, const TReqArgs& args = {}, const QByteArray& payload = {})
    {
        TExchangeResult r;
        if (!SET_REQ_BY_ID(req, id, args)) {
            ADD_FAILURE() << "the catalogue refused " << id.toStdString();
            return r;
        }
        req.FDATA_REQ = [this, &r, payload](bool& Ok) {
            const TRequest_bus e = link.READ_REQ();
            if (e.MODE == moWrite) {
                for (int i = 0; i < e.COUNT_BYTE; ++i)
                    link.WRITEDATA(uint16_t(i), i < payload.size() ? uint8_t(payload[i]) : 0);
                return;
            }
            r.answered = true;
            r.data.clear();
            for (int i = 0; i < link.LENGTH_DATA_PRM(); ++i)
                r.data.append(char(link.READDATA(uint16_t(i))));
            Ok = false;
        };
        link.OnTicket = [&r] { r.ticket = true; };
        link.OnEvent_Err = [&r](bool&) { r.failed = true; };
        EXPECT_TRUE(req.WRITE_REQUEST());
        EXPECT_TRUE(drain()) << id.toStdString() << " never completed";
        req.FDATA_REQ = nullptr;
        link.OnTicket = nullptr;
        link.OnEvent_Err = nullptr;
        return r;
    }

    // Lines of the exchange log holding the text.
    int logCount(const QString& text) const
    {
        int n = 0;
        for (const QString& l : link.GETSTRLIST())
            n += l.contains(text) ? 1 : 0;
        return n;
    }
};

// The receive-error line of the exchange log.
inline const QString RECEIVE_ERROR = QStringLiteral("!!!  Ошибка приема");
inline const QString NO_ANSWER = QStringLiteral("***  Нет ответа от станции");

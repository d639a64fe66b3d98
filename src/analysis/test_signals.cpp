/*
 * Prepares the test-signal commands and the state of their controls. SETTEST turns a button press
 * into the next mode, its view and an ordered list of command ids; TEST_PAYLOAD supplies the bytes
 * for a test number. TTestSender keeps one command per id in flight and remembers when newer
 * settings call for a repeat. The remaining functions format the exchange counters and merge
 * answers into them.
 */
#include "analysis/test_signals.h"

#include "model/records.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t TEST_COMMAND = 0x14;

// Stores the low 16 bits, low byte first: 0x1234 becomes 34 12. The array must already reach at +
// 1.
void putWord(QByteArray& b, int at, int32_t v)
{
    b[at] = char(uint8_t(v));
    b[at + 1] = char(uint8_t(uint32_t(v) >> 8));
}

} // namespace

int32_t AMPL_CODE(int percent)
{
    // Multiplying before dividing keeps the precision; the fraction is dropped, so 50 gives 6225
    // and 100 gives 12451.
    return int32_t(percent) * 12451 / 100;
}

QByteArray OFF_TEST_PAYLOAD()
{
    // The explicit length keeps the second, zero byte, at which a plain C string would end.
    return QByteArray("\x14\x00", 2);
}

QByteArray TEST1_PAYLOAD(const TTestControls& c)
{
    QByteArray b(16, '\0');
    b[0] = char(TEST_COMMAND);
    b[1] = 1;
    putWord(b, 2, AMPL_CODE(c.A1));
    // Sent in tens, with the remainder dropped: 1234 goes out as 123.
    putWord(b, 4, c.F1 / 10);
    putWord(b, 6, AMPL_CODE(c.A2));
    putWord(b, 8, c.F2 / 10);
    return b;
}

QByteArray TEST2_PAYLOAD(const TTestControls& c)
{
    QByteArray b(4, '\0');
    b[0] = char(TEST_COMMAND);
    b[1] = 2;
    // Limits the value to one byte, so 300 is sent as 255 and not as 44.
    b[2] = char(uint8_t(std::clamp(c.PA, 0, 255)));
    b[3] = char((c.offF1 ? 1 : 0) | (c.offF2 ? 2 : 0));
    return b;
}

QByteArray TEST3_PAYLOAD(const TTestControls& c)
{
    QByteArray b(4, '\0');
    b[0] = char(TEST_COMMAND);
    b[1] = 3;
    uint8_t bits = 0;
    // Box k sets bit k: boxes 0 and 2 give 5.
    for (int k = 0; k < 4; ++k)
        if (c.rz[size_t(k)])
            bits |= uint8_t(1u << k);
    b[2] = char(bits);
    return b;
}

QByteArray TEST_PAYLOAD(int n, const TTestControls& c)
{
    switch (n) {
    case 1:
        return TEST1_PAYLOAD(c);
    case 2:
        return TEST2_PAYLOAD(c);
    case 3:
        return TEST3_PAYLOAD(c);
    default:
        return OFF_TEST_PAYLOAD();
    }
}

// Uses the same 1…3 range as TEST_PAYLOAD, so an id and its payload agree for every n, with the
// off command for the rest.
QString TEST_WRITE_ID(int n)
{
    return n >= 1 && n <= 3 ? QStringLiteral("wrTest%1").arg(n) : QStringLiteral("wrOffTest");
}

TTestView TEST_VIEW(int mode)
{
    TTestView v;
    for (int k = 0; k < 3; ++k)
        v.buttons[size_t(k)] = mode == k + 1 ? TEST_ON : TEST_OFF;
    v.tinted = mode >= 1 && mode <= 3 ? mode - 1 : -1;
    v.generator = mode == 1;
    v.command = mode == 2;
    v.rz = mode == 3;
    return v;
}

// Lists the commands for starting test n. The mode command depends on super and precedes the
// test's write; for other values of super it is left out.
TTestSend TEST_SEND(int n, uint8_t super)
{
    TTestSend s;
    if (super == MODE_VVEDEN) {
        s.takeOut = true;
        s.ids << QStringLiteral("wrSetTest");
    } else if (super == MODE_VIVEDEN) {
        s.ids << QStringLiteral("wrSetTest");
    }
    s.ids << TEST_WRITE_ID(n);
    if (n == 3)
        s.ids << QStringLiteral("rdRegTx");
    return s;
}

TTestStep SETTEST(int current, int n, uint8_t super)
{
    TTestStep s;
    // Pressing the button of the running test switches it off, as does a number outside 0…3.
    s.mode = (n < 0 || n > 3 || n == current) ? 0 : n;
    s.view = TEST_VIEW(s.mode);
    if (s.mode == 0) {
        s.ids << TEST_WRITE_ID(0);
        return s;
    }
    const TTestSend send = TEST_SEND(s.mode, super);
    s.takeOut = send.takeOut;
    // Mode commands first, then the registers: off, then the new test.
    QStringList ids = send.ids;
    // Inserting before the test's own id keeps the mode command first. Test 3 under MODE_VIVEDEN
    // gives wrSetTest, wrOffTest, wrTest3, rdRegTx.
    const int at = ids.indexOf(TEST_WRITE_ID(s.mode));
    ids.insert(at, TEST_WRITE_ID(0));
    s.ids = ids;
    s.clearBoxes = s.mode == 2;
    return s;
}

std::array<QString, 2> OFF_BOX_CAPTIONS(int pa)
{
    if (pa == 0)
        return {QStringLiteral("КС"), QStringLiteral("Связь")};
    return {QStringLiteral("F1"), QStringLiteral("F2")};
}

// Checking a box clears the other three, while unchecking touches only box k. An index outside 0…3
// returns the boxes unchanged.
std::array<bool, 4> CHECK_RZ(const std::array<bool, 4>& boxes, int k, bool checked)
{
    std::array<bool, 4> out = boxes;
    if (k < 0 || k > 3)
        return out;
    if (checked)
        out.fill(false);
    out[size_t(k)] = checked;
    return out;
}

QStringList NCHS_BUK_TEXTS(const TContext_nchs& n)
{
    return {
        QStringLiteral("Кадр (прм) = %1").arg(n.COUNTKADR_RX),
        QStringLiteral("Кадр (прд) = %1").arg(n.COUNTKADR_TX),
        QStringLiteral("Ошибки (прм) = %1").arg(n.ERR_RX),
        QStringLiteral("Ошибки обмена с БМК (S) = %1").arg(n.ERR_BMK_S),
        QStringLiteral("Ошибки обмена с БМК (L) = %1").arg(n.ERR_BMK_L),
        QStringLiteral("Ошибки огиб. = %1").arg(n.ERR_TX_SYNTEZ),
        QStringLiteral("Ошибки СЧ НЧС = %1").arg(n.ERR_TX_UOGIB),
        QStringLiteral("Код ошибки НЧС (прм) = %1").arg(n.CODE_ERR_PRM),
        QStringLiteral("Код ошибки НЧС (прд)= %1").arg(n.CODE_ERR_PRD),
        QStringLiteral("Ответы от БМК по Шкн = %1").arg(n.COUNT_LINK_BMK),
    };
}

QStringList NCHS_BMK_TEXTS(const TContext_nchs& n)
{
    return {
        QStringLiteral("Кадр (прм) = %1").arg(n.COUNTKADR_RX),
        QStringLiteral("Кадр (прд) = %1").arg(n.COUNTKADR_TX),
        QStringLiteral("Ошибки (прм) = %1").arg(n.ERR_RX),
        QStringLiteral("Ошибки обмена с БМК (S) = %1").arg(n.ERR_BMK_S),
        QStringLiteral("Ошибки обмена с БМК (L) = %1").arg(n.ERR_BMK_L),
        QStringLiteral("Ответы от БМК по Шкн = %1").arg(n.COUNT_LINK_BMK),
    };
}

// Lays the answer over the old record's bytes. A short answer updates only the leading fields and
// the rest keep their old values; bytes beyond SIZE are ignored.
TContext_nchs TAKE_NCHS(const TContext_nchs& old, const QByteArray& answer)
{
    uint8_t b[TContext_nchs::SIZE];
    old.store(b);
    const size_t n = std::min<size_t>(size_t(answer.size()), TContext_nchs::SIZE);
    std::memcpy(b, answer.constData(), n);
    TContext_nchs out;
    out.load(b);
    return out;
}

// Adds an idle entry for an unknown id, so the result is never null. Use the pointer before the
// next find(), which may append to the list.
TTestSender::TState* TTestSender::find(const QString& id)
{
    for (TState& s : states_)
        if (s.id == id)
            return &s;
    states_.push_back({id, false, false});
    return &states_.back();
}

// True means send now. While the id is in flight the request is only marked stale, so several
// requests merge into one repeat.
bool TTestSender::want(const QString& id)
{
    TState* s = find(id);
    if (s->inFlight) {
        s->stale = true;
        return false;
    }
    s->inFlight = true;
    return true;
}

// True means send again: want, want, done gives true, false, true. The entry is idle by then, so
// the repeat has to go through want() to be tracked.
bool TTestSender::done(const QString& id)
{
    TState* s = find(id);
    if (!s->inFlight)
        return false;
    s->inFlight = false;
    if (!s->stale)
        return false;
    s->stale = false;
    return true;
}

// Ends all flights at once and returns the ids that were asked for again meanwhile.
QStringList TTestSender::served()
{
    QStringList again;
    for (TState& s : states_) {
        if (s.inFlight && s.stale)
            again << s.id;
        s.inFlight = false;
        s.stale = false;
    }
    return again;
}

bool TTestSender::inFlight(const QString& id) const
{
    // Searches by itself because find() would add an entry for an unknown id.
    for (const TState& s : states_)
        if (s.id == id)
            return s.inFlight;
    return false;
}

#pragma once
// The transmitter's test signals and the low-frequency link counters
// without their widgets: the bytes of the test writes, the switch buttons'
// transition (which test runs, what the buttons say, which fields are
// enabled and which requests go out in which order), the sender that keeps
// at most one test write of each kind unsent, and the counter labels.
#include "model/records_channel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

// What the test page's fields hold.
struct TTestControls {
    int F1 = 1000; // Hz, 0…4000
    int A1 = 0;    // %, 0…100
    int F2 = 3800;
    int A2 = 0;
    int PA = 0; // command number, 0…100
    bool offF1 = false;
    bool offF2 = false;
    std::array<bool, 4> rz{}; // "Команда РЗ № 1…4"
};

// Amplitude code of a percentage: percent × 12451 div 100.
int32_t AMPL_CODE(int percent);

QByteArray OFF_TEST_PAYLOAD();
// 0x14 0x01, amplitude 1, F1 div 10, amplitude 2, F2 div 10, then six zero bytes.
QByteArray TEST1_PAYLOAD(const TTestControls& c);
// 0x14 0x02, the command number, bit 0 F1 off, bit 1 F2 off.
QByteArray TEST2_PAYLOAD(const TTestControls& c);
// 0x14 0x03, bit k for "Команда РЗ № k+1", then a zero byte.
QByteArray TEST3_PAYLOAD(const TTestControls& c);
QByteArray TEST_PAYLOAD(int n, const TTestControls& c);
QString TEST_WRITE_ID(int n); // "wrTest1"…"wrTest3", "wrOffTest" for 0

inline const QString TEST_ON = QStringLiteral("ВКЛ");
inline const QString TEST_OFF = QStringLiteral("ВЫКЛ");
inline constexpr uint32_t TEST_ON_COLOR = 0x008000;    // 0x00BBGGRR, green
inline constexpr uint32_t TEST_OFF_COLOR = 0x0000FF;   // red
inline constexpr uint32_t TEST_GROUP_COLOR = 0x00FF00; // lime

// What the page shows for a test mode.
struct TTestView {
    std::array<QString, 3> buttons; // switch buttons of tests 1…3
    int tinted = -1;                // group of the running test (0…2), -1 none
    bool generator = false;         // "F1 (Гц)", "A1 (%)", "F2 (Гц)", "A2 (%)"
    bool command = false;           // "ПА" and the boxes "Выключить F1, F2"
    bool rz = false;                // the four "Команда РЗ" boxes
    friend bool operator==(const TTestView&, const TTestView&) = default;
};
TTestView TEST_VIEW(int mode);

// The requests that send test n with the control unit in `super` mode:
// in work the take-out dialog comes first (it queues "wrSetIdle" when it is
// accepted, and nothing else goes out when it is not), out of work the
// terminal is put into test mode ("wrSetTest"); then the test write, and
// for test 3 the register read behind it.
struct TTestSend {
    bool takeOut = false;
    QStringList ids; // in order, after the take-out
    friend bool operator==(const TTestSend&, const TTestSend&) = default;
};
TTestSend TEST_SEND(int n, uint8_t super);

// SETTEST(n) from mode `current`: the new mode (pressing the running test's
// button, or n < 0, switches all off), its view, and the requests.
// Switching off sends "wrOffTest" alone, with no mode command and no
// take-out: a test is never started on the way to stopping one.
struct TTestStep {
    int mode = 0;
    TTestView view;
    bool takeOut = false;
    QStringList ids;
    bool clearBoxes = false; // test 2: the "Выключить F1, F2" boxes are cleared first
    friend bool operator==(const TTestStep&, const TTestStep&) = default;
};
TTestStep SETTEST(int current, int n, uint8_t super);

// Keeps at most one test write of each kind in flight: while one is queued
// and not yet confirmed, further changes only mark it stale, and when it is
// confirmed (or failed) one more goes out with the fields as they are then.
// A held spin arrow so sends its first and its last value, not every step.
class TTestSender {
public:
    // A write of `id` is wanted: true when it is to be queued now.
    bool want(const QString& id);
    // `id` was confirmed or failed: true when another is to be queued now.
    bool done(const QString& id);
    // The queue ran empty: nothing is in flight any more. Returns the writes
    // that were lost on the way with a change still waiting: to be queued now.
    QStringList served();
    bool inFlight(const QString& id) const;

private:
    struct TState {
        QString id;
        bool inFlight = false;
        bool stale = false;
    };
    TState* find(const QString& id);
    std::vector<TState> states_;
};

// Captions of the "Выключить F1, F2" boxes: "КС"/"Связь" for command 0,
// "F1"/"F2" otherwise.
std::array<QString, 2> OFF_BOX_CAPTIONS(int pa);
// Only one protection command at a time: checking box k clears the others.
std::array<bool, 4> CHECK_RZ(const std::array<bool, 4>& boxes, int k, bool checked);

// The ten labels of the control unit's counters page and the six of the
// auxiliary module's, each text followed by its value.
QStringList NCHS_BUK_TEXTS(const TContext_nchs& n);
QStringList NCHS_BMK_TEXTS(const TContext_nchs& n);
// The counters of at most 15 answer bytes; a shorter answer fills only its
// length, the rest keeps its value.
TContext_nchs TAKE_NCHS(const TContext_nchs& old, const QByteArray& answer);

#pragma once
// The exchange log: text lines of every frame sent and received, waits,
// failures and refusals, bounded to MAX_LIST lines by keeping the last
// MIN_LIST whenever the bound is reached. The main window shows it.
#include "link/link_types.h"

#include <QStringList>
#include <QTime>
#include <functional>

inline constexpr int MAX_LIST = 2500; // the log is trimmed on reaching this …
inline constexpr int MIN_LIST = 150;  // … to its last lines

class TExchangeLog {
public:
    // The clock of the time stamps (the local clock when empty).
    std::function<QTime()> CLOCK;

    void add(const QString& line);
    void clear() { lines_.clear(); }
    const QStringList& lines() const { return lines_; }

    // "[  time :  h:m:s.ms  ]", numbers without leading zeros.
    QString timeStamp() const;
    // "Идент. № …,  станция № …,  код функции XXh, … важность …" for the entry
    // with this function code and byte count.
    static QString fields(const TRequest_bus& e, uint8_t func, int count);
    // The bytes as "XXh  ", 20 a line, then an empty line.
    void addBytes(const uint8_t* bytes, int n);

    // The records of a transmitted frame, a received frame and a new request.
    void sentFrame(const TRequest_bus& e, const uint8_t* frame, int n);
    void receivedFrame(const TRequest_bus& e, uint8_t func, int length, const uint8_t* frame, int n);
    void newRequest(const TRequest_bus& e);

private:
    QStringList lines_;
};

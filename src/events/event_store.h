#pragma once
// The event store: a ring of the last MAX_EVENT decoded entries, the lists the
// journal window and the event files use, and the commands-on words (VKLKPA)
// that the indication panel shows as command lamps.
#include "events/event.h"
#include "model/codes.h"
#include <QList>
#include <array>
#include <vector>

class TEventStore {
public:
    static constexpr int MAX_EVENT = int(::MAX_EVENT);
    static constexpr int N_VKLKPA = 23; // entries 1..22 are used

    TEventStore();

    // Stores the entry at CURRENT_INDEX_EVENT (overwriting the oldest one once
    // the ring is full) and, when its check byte matched, lights its command lamp.
    void ADD_EVENT(const TEvent& ev);
    // Slot 0..MAX_EVENT-1; any other slot gives an empty record.
    const TEvent& EVENTSY(int slot) const;
    int COUNT_EVENT() const { return count_; }           // records held, at most MAX_EVENT
    int CURRENT_INDEX_EVENT() const { return current_; } // the slot the next record goes to
    int LAST_INDEX_EVENT() const { return last_; }       // the slot of the newest record
    // Empties the store and the commands-on words (the journal's reset).
    void CLEAR();

    // Commands-on words: bit k of entry i set means command k + 1 of channel i
    // was switched on since the last reset.
    void EVENT_TO_LONG(const TEvent& ev);
    void RESET_INDIK();
    // Entry 0..N_VKLKPA-1; any other entry reads 0.
    uint32_t VKLKPA(int index) const;

    QList<TEvent> EVLIST;     // every record of the last refresh of the journal window
    QList<TEvent> EVLISTREAD; // the records loaded from an event file

private:
    std::vector<TEvent> events_;
    int count_ = 0;
    int current_ = 0;
    int last_ = 0;
    std::array<uint32_t, N_VKLKPA> vklkpa_{};
};

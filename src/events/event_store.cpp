/*
 * Keeps decoded events in a fixed ring and collects switched-on commands as bits in per-channel
 * words. ADD_EVENT writes the slot, moves the indexes and passes valid entries to EVENT_TO_LONG,
 * which sets bits that stay until RESET_INDIK or CLEAR.
 */
#include "events/event_store.h"

TEventStore::TEventStore() : events_(MAX_EVENT) { }

void TEventStore::ADD_EVENT(const TEvent& ev)
{
    events_[size_t(current_)] = ev;
    last_ = current_;
    current_ = (current_ + 1) % MAX_EVENT;
    if (count_ < MAX_EVENT)
        ++count_;
    // A damaged entry is kept for the record, but its command is not trusted.
    if (ev.KS_VALID)
        EVENT_TO_LONG(ev);
}

const TEvent& TEventStore::EVENTSY(int slot) const
{
    static const TEvent empty;
    return slot >= 0 && slot < MAX_EVENT ? events_[size_t(slot)] : empty;
}

// The old records stay in events_, so readers must stay below COUNT_EVENT.
void TEventStore::CLEAR()
{
    current_ = 0;
    last_ = 0;
    count_ = 0;
    RESET_INDIK();
}

namespace {

// The commands-on entry of a source, or -1 when the source lights no lamp.
int lampIndex(const TEvent& ev)
{
    const bool port = ev.DATA >= 0 && ev.DATA <= 3;
    switch (ev.SOURCE) {
    case 16:
        return 10;
    case 17:
        return 1;
    case 18:
        // DATA is the port number here: source 18 with DATA 2 gives entry 4.
        return port ? 2 + ev.DATA : -1;
    case 19:
        return 8;
    case 20:
        return 19;
    case 21:
        return 16;
    case 22:
        return 17;
    case 23:
        return 9;
    case 24:
        return 6;
    case 25:
        return 7;
    case 26:
        return 11;
    case 27:
        return port ? 12 + ev.DATA : -1;
    case 28:
        return 18;
    case 36:
        return 1;
    default:
        return -1;
    }
}

} // namespace

void TEventStore::EVENT_TO_LONG(const TEvent& ev)
{
    const int index = lampIndex(ev);
    if (index < 0 || !(ev.TIP & EV_COM_PA) || ev.CODE != EVENT_ON_PA)
        return;
    // A mask takes precedence over a single command number. Without one, command 5 sets bit 4 of
    // the channel's own word, while command 40 sets bit 7 of entry 21 or 22 and is dropped for
    // other channels.
    if (ev.BITMASK != 0) {
        vklkpa_[size_t(index)] |= ev.BITMASK;
    } else if (ev.DATA >= 1 && ev.DATA <= 32) {
        vklkpa_[size_t(index)] |= 1u << (ev.DATA - 1);
    } else if (ev.DATA >= 33 && ev.DATA <= 64) {
        // Commands 33..64 of the voice channel have lamp words of their own.
        if (index == 9)
            vklkpa_[21] |= 1u << (ev.DATA - 33);
        else if (index == 19)
            vklkpa_[22] |= 1u << (ev.DATA - 33);
    }
}

void TEventStore::RESET_INDIK()
{
    // lampIndex never returns 0, so entry 0 stays zero.
    for (int i = 1; i < N_VKLKPA; ++i)
        vklkpa_[size_t(i)] = 0;
}

uint32_t TEventStore::VKLKPA(int index) const
{
    return index >= 0 && index < N_VKLKPA ? vklkpa_[size_t(index)] : 0;
}

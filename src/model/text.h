#pragma once
// Small text helpers of the listings and editors: yes/no words, command mask
// lists and the command lists of routing entries.
#include <QString>
#include <cstdint>
#include <span>

// tp 0: "Вкл"/"выкл"; tp 1: "да"/"нет"; any other tp: the empty text.
QString STRCHECK(bool value, int tp);

// The commands of a 32-bit mask (bit 0 is command 1) as " [ 1...4, 7, 9, 10 ]":
// runs of three or more as first...last, shorter runs number by number; "нет"
// when no bit is set.
QString STRMASK(uint32_t vol);

// A routing entry's command list as shown for editing, e.g. "ПА01,05,17".
// Without flagPrdDop valid numbers are 1…32; with it 33…64, and 1…32 are shown
// as value + 32. The first value outside the valid range ends the list.
QString ARRAYTOEDITSTR(std::span<const uint8_t> values, bool flagPrdDop);

struct TEditStrResult {
    size_t count = 0;     // elements stored
    bool dropped = false; // a number was outside 1…64, or did not fit in the buffer
};

// Parses a command list typed by the user ("ПА01,05,40") into buf. Digits
// accumulate; a comma or the end of the text completes the number; any other
// character discards the digits before it. Every completed number follows one
// rule: 1…32 is stored as it stands, 33…64 as value − 32, 0 and anything above
// 64 are not stored (an empty item between commas counts as 0). Numbers that
// do not fit in buf are not stored either. Both cases set `dropped`, so the
// editor can warn the user.
TEditStrResult EDITSTRTOARRAY(const QString& s, std::span<uint8_t> buf);

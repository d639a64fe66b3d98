#pragma once
// The control unit's command router without its widgets: the table image the
// terminal keeps, its records, the grid the routing window edits (one row per
// input command, one column per output device), decoding an image into that
// grid, encoding the grid back, the texts of rows, columns and cells, and the
// rows the router hands to the settings listing.
//
// Table image, as read from the terminal:
//   input list   1…10 routing device codes, then 0
//   output list  1…10 routing device codes, then 0
//   records      each followed by 0: input position, first command, run length
//                (bit 7: route disabled), then 1…10 targets of (output
//                position, first output command)
//   end          0 (an empty record)
// Positions are 1-based in the lists. Input command c + i of a run goes to
// output command n + i of every target; a record never crosses a 32-command
// device boundary.
//
// The terminal's bytes are checked before use: every read stays within the
// byte count, a record that breaks a rule is kept aside with its number and
// the reason (the window lists it, and a write that would leave it out asks
// first), and an image whose device lists cannot be read is a failed decode
// that leaves the grid as it was. Disabled records stay in the grid beside the
// routes: shown greyed, written back unless the engineer enables or deletes
// them.
#include "model/entry.h"
#include "model/listing.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

inline constexpr int ROUTER_DEVICES = 10;   // routing device codes 1…10, and list entries
inline constexpr int ROUTER_COMMANDS = 32;  // commands of every device
inline constexpr int ROUTER_TARGETS = 10;   // targets of one record
inline constexpr int ROUTER_RECORD_MIN = 5; // bytes of a record with one target
inline constexpr int ROUTER_RECORD_MAX = 23;
inline constexpr int ROUTER_TABLE_MAX = 1000; // the terminal's room for the table: no read is stored past it
inline constexpr int ROUTER_KS_BYTES = 2;     // the checksum word a write puts after the table
// The longest table image a write may carry, its final 0 included: with its
// checksum word it must fit in the terminal's 1000 bytes.
inline constexpr int ROUTER_WRITE_TABLE_MAX = ROUTER_TABLE_MAX - ROUTER_KS_BYTES;
// The smallest table: one input, one output, the end record.
inline constexpr int ROUTER_TABLE_MIN = 5;
inline constexpr uint8_t ROUTER_DISABLED = 0x80;
inline constexpr uint8_t DEV_IN = 1;   // input modules ВХ/ВХ16, output modules ВЫХ/ВЫХ16
inline constexpr uint8_t DEV_PRM = 9;  // command receiver / transmitter
inline constexpr uint8_t DEV_DOP = 10; // additional receiver / transmitter, commands 33…64

// Device names, quotation marks included ("\"Вх\"", "\"ПРД доп\""); the empty
// text for a code outside 1…10.
QString ROUTER_IN_NAME(int code);
QString ROUTER_OUT_NAME(int code);
inline bool ROUTER_CODE_VALID(int code)
{
    return code >= 1 && code <= ROUTER_DEVICES;
}

// --- Records and the table image ---

struct TRouterTarget {
    uint8_t OUT = 0; // output position, 1-based
    uint8_t N = 0;   // output command for the run's first input command
    friend bool operator==(const TRouterTarget&, const TRouterTarget&) = default;
};

struct TRouterRecord {
    uint8_t IN = 0;     // input position, 1-based
    uint8_t FIRST = 0;  // first input command of the run
    uint8_t LENGTH = 0; // run length
    bool DISABLED = false;
    std::vector<TRouterTarget> TARGETS;

    // The record's bytes without its 0 terminator.
    QByteArray bytes() const;
    friend bool operator==(const TRouterRecord&, const TRouterRecord&) = default;
};

// Why a record of the image was not taken.
enum class TRecordFault {
    UNTERMINATED, // no 0 before the byte count
    SHORT,        // fewer than 5 bytes
    LONG,         // more than 23 bytes
    HALF_TARGET,  // a target without its command
    INPUT,        // input position beyond the input list
    COMMAND,      // first command or run length outside 1…32, or a run past command 32
    OUTPUT,       // output position beyond the output list
    OUT_COMMAND,  // output command outside 1…32, or its run past command 32
};

// A record's own validity against lists of nIn inputs and nOut outputs; the
// first fault, none when valid.
std::optional<TRecordFault> RECORD_FAULT(const TRouterRecord& r, int nIn, int nOut);

// A record of a read image that was not taken, kept with where it stood so it
// can be listed and is never left out of a write without the engineer's word.
struct TRouterSkipped {
    TRecordFault FAULT = TRecordFault::SHORT;
    int NUMBER = 0;   // 1-based among the image's records, bad ones counted
    QByteArray BYTES; // the record's bytes without its 0 terminator
    friend bool operator==(const TRouterSkipped&, const TRouterSkipped&) = default;
};

// An image cut into its lists and records.
struct TRouterTable {
    std::vector<uint8_t> IN;             // input device codes
    std::vector<uint8_t> OUT;            // output device codes
    std::vector<TRouterRecord> RECORDS;  // valid records in image order, disabled ones included
    std::vector<TRouterSkipped> SKIPPED; // one entry per record not taken
    bool END = false;                    // the empty end record was found within the count
    int USED = 0;                        // bytes up to and including the end record (or the count)
};

struct TRouterDecode {
    bool OK = false; // false: the device lists could not be read
    QString WHY;     // the reason when not OK
    TRouterTable TABLE;
};

// GET_SUB_ARR: the bytes from `pos` up to the first 0 byte, at most `limit`,
// never at or beyond `count`. *terminated tells whether the 0 was found.
std::vector<uint8_t> GET_SUB_ARR(const uint8_t* image, int count, int pos, int limit, bool* terminated);

// Cuts an image of `count` bytes (0…1000) into its lists and records. Fails
// when count is outside 0…1000, or a device list is empty, has a code outside
// 1…10 or no 0 within 11 bytes; invalid records are kept in SKIPPED.
TRouterDecode DECODE_ROUTER(const uint8_t* image, int count);
TRouterDecode DECODE_ROUTER(const QByteArray& image);

// The table image of lists and records, with its final 0. No checks.
QByteArray ROUTER_IMAGE(
    const std::vector<uint8_t>& in, const std::vector<uint8_t>& out, const std::vector<TRouterRecord>& records);

// --- The grid ---

// The stored output commands of one cell (1…32 each, no repeats, in the order
// they were entered or read). The additional transmitter's column shows them
// 32 higher.
using TRouterCell = std::vector<uint8_t>;

struct TRouterGrid {
    std::vector<uint8_t> IN;  // NUMDEVINVECTOR
    std::vector<uint8_t> OUT; // NUMDEVOUTVECTOR
    // CELLS[row][column − 1]; 32 rows per input device, one cell per output device.
    std::vector<std::vector<TRouterCell>> CELLS;
    // Disabled records as read: shown greyed, not part of the cells, written
    // back after the routes so a read and a write change nothing in the
    // terminal; the engineer may enable or delete them.
    std::vector<TRouterRecord> DISABLED;
    // Records of the read image that break a rule. They cannot be written
    // back; a write leaves them out only when the engineer agrees.
    std::vector<TRouterSkipped> INVALID;

    // INIT_TABLE: empty rows and cells for the two lists.
    static TRouterGrid make(std::vector<uint8_t> in, std::vector<uint8_t> out);
    int rows() const { return int(CELLS.size()); }
    int columns() const { return int(OUT.size()); }
    // The additional-transmitter rule: the last output device is code 10, and
    // its column (the last one) shows commands 33…64.
    bool dopColumn(int column) const;
    // Code of the input device of a row, 0 outside the grid.
    uint8_t inCode(int row) const;
    // Output column 1…columns(); an empty cell outside the grid.
    const TRouterCell& cell(int row, int column) const;
    // Sets a cell: numbers outside 1…32 and repeats are dropped. False (and
    // nothing changed) outside the grid.
    bool setCell(int row, int column, const TRouterCell& numbers);
    // Adds one number unless the cell has it already.
    bool addToCell(int row, int column, uint8_t number);
    // The row carries at least one route: the row's check mark.
    bool hasRoute(int row) const;
    // Targets the row's record would carry (the numbers of all its cells).
    int targetCount(int row) const;
    // The output commands disabled records hold for a cell, in record order,
    // without repeats.
    TRouterCell disabledCell(int row, int column) const;
    // Indices into DISABLED of the records whose run covers the row.
    std::vector<int> disabledAt(int row) const;
    // The rows a disabled record's run covers (none for an index outside DISABLED).
    std::vector<int> disabledRows(int k) const;
    // Disabled record k becomes routes: its commands are added to its cells.
    // False (nothing changed) for an index outside DISABLED.
    bool enableDisabled(int k);
    // Disabled record k is dropped: the next write leaves it out.
    bool deleteDisabled(int k);
    friend bool operator==(const TRouterGrid&, const TRouterGrid&) = default;
};

struct TRouterGridDecode {
    bool OK = false;
    QString WHY;
    TRouterGrid GRID;
    int SKIPPED = 0; // records not taken (GRID.INVALID)
};

// REFRESH_ROUTE: the grid of an image of `count` bytes. Every valid enabled
// record adds its numbers to its cells (merged, without repeats); disabled
// and invalid records are kept aside. On failure GRID is empty and WHY says
// why.
TRouterGridDecode REFRESH_ROUTE(const uint8_t* image, int count);
TRouterGridDecode REFRESH_ROUTE(const QByteArray& image);
// The same from records already cut (the default table).
TRouterGrid GRID_FROM_TABLE(const TRouterTable& t);

// The status note of a decode that skipped records ("Пропущено неверных
// записей таблицы маршрутизации: 3"); empty when nothing was skipped.
QString ROUTER_SKIPPED_TEXT(int skipped);
// The text of a failed decode.
QString ROUTER_FAILED_TEXT(const QString& why);
// Why a record was not taken, for lists of nIn inputs and nOut outputs.
QString ROUTER_FAULT_TEXT(TRecordFault fault, int nIn, int nOut);
// The grid row an invalid record names (its input position and first
// command), none when they do not point into the grid.
std::optional<int> ROUTER_SKIPPED_ROW(const TRouterGrid& g, const TRouterSkipped& s);
// One line of the window's list of invalid records: «Запись № 3, № входа 005:
// первая команда или длина серии вне 1…32 (байты 01 1E 04 02 01)».
QString ROUTER_INVALID_TEXT(const TRouterGrid& g, const TRouterSkipped& s);
// What a write asks before it leaves n invalid records out.
QString ROUTER_DROP_QUESTION(int n);
// One line of the window's list of disabled records: «№ 009..016 "Вх"2 -
// ПА09..16 → "ПРД" ПА09..16».
QString ROUTER_DISABLED_TEXT(const TRouterGrid& g, const TRouterRecord& r);

// CODE_FROM_ITEM: the record of one row (input position row div 32 + 1, first
// command row mod 32 + 1, length 1, a target for every number of every cell,
// columns in order). The row's check mark is not consulted.
TRouterRecord CODE_FROM_ITEM(const TRouterGrid& g, int row);
// CODE_FROM_GROUP: the record starting at `row` with the rows that join it;
// *next is the first row after it. A first row with command 32 never groups.
TRouterRecord CODE_FROM_GROUP(const TRouterGrid& g, int row, int* next);

// The size rule of a write: a table image of n bytes (its final 0 included)
// and its checksum word must fit in 1000 bytes. The refusal names the limit.
TPackResult ROUTER_SIZE_REFUSAL(int n);

// CODE_FROM_LIST: encodes the grid into `out` (lists, records, the disabled
// records, the final 0). Refuses, leaving `out` as it was, when a device list
// is empty (the table was never read) or malformed, a row names more than 10
// targets or a number outside 1…32, the grid still holds invalid records (the
// caller clears INVALID once the engineer agrees to leave them out), or the
// image with its checksum word would pass 1000 bytes.
TPackResult CODE_FROM_LIST(const TRouterGrid& g, QByteArray& out);

// The table a write sends for a grid. When the grid is exactly what a stored
// image of `count` bytes decodes to, every record of it valid and nothing after
// its end record, the stored bytes themselves are sent: a table read and
// written back unchanged reaches the terminal byte for byte as it was read,
// its records not regrouped. Otherwise the grid is encoded (CODE_FROM_LIST,
// with its refusals). Either way the size rule holds.
TPackResult ROUTER_WRITE_TABLE(const TRouterGrid& g, const uint8_t* stored, int count, QByteArray& out);

// --- Texts ---

// Fixed columns of the grid.
inline constexpr int ROUTER_ROW_CAPTION_WIDTH = 80;
inline constexpr int ROUTER_NAME_WIDTH = 180;
inline constexpr int ROUTER_COLUMN_WIDTH = 120;
inline const QString ROUTER_ROW_CAPTION = QStringLiteral("№ входа");
inline const QString ROUTER_NAME_CAPTION = QStringLiteral("Наименование входа");

// Output column 1…n: «1 - "Вых"».
QString ROUTER_COLUMN_CAPTION(const TRouterGrid& g, int column);
// "001" for row 0.
QString ROUTER_ROW_NUMBER(int row);
// «"Вх"1 - ПА05», «"ЦС1" - ПА05», «"ПРМ доп" - ПА33».
QString ROUTER_ROW_NAME(const TRouterGrid& g, int row);
// «ПА05,09»; 32 higher in the additional transmitter's column; empty: no route.
QString ROUTER_CELL_TEXT(const TRouterGrid& g, int row, int column);
// The same for the commands disabled records hold in the cell (shown greyed).
QString ROUTER_DISABLED_CELL_TEXT(const TRouterGrid& g, int row, int column);
// Picture of a routing device: code − 1 (−1 for none).
int ROUTER_ROW_PICTURE(const TRouterGrid& g, int row);
int ROUTER_COLUMN_PICTURE(const TRouterGrid& g, int column);
// The second status panel for a selected row: "№ 005 Вх.сигн.: … , Вых.сигн.: …",
// or "Нет подключения" for a row without a route.
QString ROUTER_ROW_STATUS(const TRouterGrid& g, int row);

// --- Listing ---

// LISTING_PARAM: the router's rows of the settings listing. firmware is the
// control unit's version byte (× 10).
std::vector<TListParam> ROUTER_LISTING(const TRouterGrid& g, int firmware);
void LISTING_PARAM(const TRouterGrid& g, int firmware, TListing& out);

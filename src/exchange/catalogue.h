#pragma once
// The request catalogue: every exchange with the terminal by its identifier,
// with its kind, station, function, start address and byte count, and the
// rules by which computed stations, addresses and counts are formed. Every
// window builds its requests here by identifier; no other code writes a
// station, a function code or an address.
#include "link/link_mb.h"
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// ---------------------------------------------------------------------------
// Stations

inline constexpr uint8_t STATION_PUI = 1;   // front panel unit
inline constexpr uint8_t STATION_BU = 2;    // control unit
inline constexpr uint8_t STATION_BMK = 3;   // auxiliary command module
inline constexpr uint8_t STATION_VCH2 = 17; // the "ВЧ2" block (fixed)
inline constexpr int N_RACK_SLOTS = 8;      // interface blocks: station 32 + slot
inline constexpr int N_BMK_SLOTS = 5;       // auxiliary module blocks: station 16 + slot

// Station of the interface block in rack slot 0…7; nothing for another slot.
std::optional<uint8_t> RACK_STATION(int slot);
// Station of the block in slot 0…4 of the auxiliary module; nothing for another slot.
std::optional<uint8_t> BMK_STATION(int slot);

// ---------------------------------------------------------------------------
// Address spaces

// Host RAM pages (start = page × 256 + offset).
enum : uint8_t {
    VIRT_PAGE_CONTEXT = 0,
    VIRT_PAGE_FORMULAR = 1,
    VIRT_PAGE_CONTEXT2 = 2,
    VIRT_PAGE_CLOCK = 3,
    VIRT_PAGE_CONTEXT_PRM = 4,
    VIRT_PAGE_CONTEXT_PRD = 5,
    VIRT_PAGE_IZM_BMK = 6,
    VIRT_PAGE_NCHS = 8,
    VIRT_PAGE_INDIK = 16,
    VIRT_PAGE_DISP = 17,
    VIRT_PAGE_NARAB = 48,
    VIRT_PAGE_VERS_PUI = 49,
    VIRT_PAGE_REVISION = 254,
};
inline constexpr uint16_t BEG_ADR_VERS_PUI = 12544;

constexpr uint16_t RAM_ADDR(uint8_t page, uint8_t offset)
{
    return uint16_t(page * 256 + offset);
}
// Settings: block identifier in the low byte, 128-byte page in the high byte.
constexpr uint16_t EEPROM_ADDR(uint8_t page, uint8_t block)
{
    return uint16_t(page * 256 + block);
}
constexpr uint8_t EEPROM_PAGE(uint16_t start)
{
    return uint8_t(start >> 8);
}
constexpr uint8_t EEPROM_BLOCK(uint16_t start)
{
    return uint8_t(start & 0xFF);
}

// DSP data memory (word addresses).
inline constexpr uint16_t DSP_OSC_ORDER = 0xCFF2;
inline constexpr uint16_t DSP_OSC_READY = 0xCFFF;
inline constexpr uint16_t DSP_REG_TX = 0xB81C;
inline constexpr uint16_t DSP_GIST_1 = 0xB902;
inline constexpr uint16_t DSP_GIST_2_SECT = 0xB982; // second histogram with the section flag
inline constexpr uint16_t DSP_GIST_2 = 0xBA02;
inline constexpr uint16_t DSP_BOI_RETR = 0xC700; // + 8 × row of the БОИ retransmission view
inline constexpr int MAX_GIST_BYTES = 128;

// ---------------------------------------------------------------------------
// The catalogue

// How an entry's station is found.
enum class TStationRule : uint8_t {
    FIXED,     // the entry's own station
    RACK_SLOT, // 32 + rack slot 0…7
    BMK_SLOT,  // 16 + auxiliary module slot 0…4
};

// Values the caller supplies (bits of TReqDef::ARGS).
enum : uint8_t {
    ARG_START = 1,   // the start address (event sequence, stripe, histogram, БОИ row)
    ARG_COUNT = 2,   // the byte count, at most the entry's COUNT_BYTE
    ARG_PAGE = 4,    // the page of a paged block: start = page × 256 + BEG_ADRESS
    ARG_CONTEXT = 8, // the count follows the front-panel version (CONTEXT_COUNT)
};

struct TReqDef {
    const char* ID;
    TMode_operate MODE; // moRead or moWrite
    TStationRule RULE;
    uint8_t ADRESS; // the station when FIXED
    uint8_t CODE_FUNC;
    uint16_t BEG_ADRESS;  // the start, or the block identifier of a paged block
    uint16_t COUNT_BYTE;  // the count, or the largest count a caller may give
    uint8_t ARGS = 0;     // ARG_* the caller must give
    uint8_t OPT_ARGS = 0; // ARG_* the caller may give (БОИ continuation reads)
};

// Every identifier, one row each.
std::span<const TReqDef> REQ_CATALOGUE();
// The row of an identifier; nullptr for an unknown one.
const TReqDef* FIND_REQ(const QString& id);

// Computed values for SET_REQ_BY_ID.
struct TReqArgs {
    int SLOT = -1;       // rack slot (RACK_SLOT) or auxiliary module slot (BMK_SLOT)
    int VERS_PO_PUI = 0; // front-panel version byte last read (0: none read yet)
    int PAGE = -1;
    int START = -1;
    int COUNT = -1;
};

// Fills the descriptor for the identifier with SET_RD_REQ or SET_WR_REQ.
// False, leaving the descriptor as it was, for an unknown identifier, a slot
// outside the rule's range, a missing value, a page above 7, or a count above
// the entry's limit.
bool SET_REQ_BY_ID(TReq_mb& req, const QString& id, const TReqArgs& args = {});

// ---------------------------------------------------------------------------
// Builders

// Auto-repeat off, wait 20, repeats 2, station 1, count 97, start 0, function 73, read.
void SET_DEF_RD(TReq_mb& req);
// Auto-repeat off, wait 40, repeats 2, station 2, count 0, start 0, function 68,
// write, identifier "wrParamPrc".
void SET_DEF_WR(TReq_mb& req);
void SET_RD_REQ(TReq_mb& req, uint8_t station, uint8_t func, uint16_t start, uint16_t count, const QString& id);
void SET_WR_REQ(TReq_mb& req, uint8_t station, uint8_t func, uint16_t start, uint16_t count, const QString& id);

// Ticks to wait for an answer and repeats after silence, by kind and function.
struct TWaitRepeat {
    int32_t WAIT;
    int32_t REPEAT;
};
TWaitRepeat WAIT_BY_FUNC(TMode_operate mode, uint8_t func);

// ---------------------------------------------------------------------------
// Computed rules

// Bytes of "rdContext": 80 once the front-panel version byte is 50 or more, else 40.
uint16_t CONTEXT_COUNT(int versPoPui);

// Event buffer. Each read asks the next sequence number (ADDR_EVENT + 1). An
// answer of a full packet asks at once for the packet after it, at the served
// start + 1; a shorter answer ends the run; a longer one is ignored.
inline constexpr int EVENT_PACKET = 128;
constexpr uint16_t NEXT_EVENT_ADDR(uint16_t addrEvent)
{
    return uint16_t(addrEvent + 1);
}
struct TEventStep {
    bool IGNORED = false;   // longer than a packet: nothing is taken
    bool FULL = false;      // a full packet: read the next one at once
    uint16_t NEXT_ADDR = 0; // the new ADDR_EVENT (served start + 1)
};
TEventStep EVENT_STEP(uint16_t servedStart, int n);

// Oscillogram stripes: n = min(remaining, 124) words at the address, count 2·n.
inline constexpr int STRIPE_WORDS = 124;
inline constexpr uint16_t MAX_STRIPE_ADDRESS = 0xFF83;
struct TStripePlan {
    bool QUEUED = false; // a stripe is to be read
    uint16_t START = 0;
    uint16_t COUNT = 0; // bytes
    int REMAINING = 0;  // words left after it
    uint16_t NEXT_ADDRESS = 0;
    bool MORE = false; // more than one stripe remained: others follow
};
TStripePlan PLAN_STRIPE(int remaining, uint16_t address);
// Queues the stripe PLAN_STRIPE gives under the window's identifier ("rdOscPrm",
// "rdOscPrd", "rdOscPrm_bmk") and advances remaining and address. Returns MORE.
bool WRITE_STRIPE_REQUEST(TReq_mb& req, const QString& id, int& remaining, uint16_t& address);

// Paged settings blocks (routing table, voice transmitter block), read and
// written in 128-byte pages at page × 256 + block identifier.
struct TPagedBlock {
    uint8_t ID;          // block identifier
    uint16_t MAX_BYTES;  // the record's size: no page read is stored past it
    uint16_t NEXT_COUNT; // count asked after a full page
    uint16_t WRITE_MAX;  // the longest write image
};
// The routing table: at most 1000 bytes; a write carries a table that fits
// there with its checksum word (998 bytes at most), after its length word.
inline constexpr TPagedBlock PAGED_ROUTER = {29, 1000, 128, 1002};
// The voice transmitter block: 148 bytes, 128 then 20.
inline constexpr TPagedBlock PAGED_TCH_PRD = {20, 148, 20, 148};
inline constexpr int PAGE_BYTES = 128;
inline constexpr int MAX_PAGES = 8;

struct TPage {
    uint16_t START;
    uint16_t COUNT;
    friend bool operator==(const TPage&, const TPage&) = default;
};
// The first page of a paged read.
TPage FIRST_READ_PAGE(const TPagedBlock& b);
// What to do with an answer of n bytes to the page at servedStart.
struct TPagedReadStep {
    bool STORE = false; // take the bytes, at OFFSET of the collection buffer
    int OFFSET = 0;
    std::optional<TPage> NEXT; // the page to ask next; none: the read is over
};
TPagedReadStep PAGED_READ_STEP(const TPagedBlock& b, uint16_t servedStart, int n);
// The pages a whole block of `size` bytes is read in (the answers as a terminal
// holding exactly that many bytes gives them).
std::vector<TPage> PLAN_PAGED_READ(const TPagedBlock& b, int size);
// The pages of a write of `total` bytes: min(remaining, 128) per page. Empty
// when total is 0 or does not fit the block (routing table: its length + 4).
std::vector<TPage> PLAN_PAGED_WRITE(const TPagedBlock& b, int total);
// The routing table's write image: the length word (n + 2), the n table bytes,
// the 16-bit sum of the table bytes; both words low byte first. Empty for a
// table of 0 bytes, or one that with its checksum word passes 1000 bytes.
QByteArray ROUTER_WRITE_IMAGE(const QByteArray& table);
// Where a read routing table ends: the byte after its empty end record (the
// input list, the output list, the records, each closed by a 0, then a 0).
// Nothing when a list is empty or the end record is not within the bytes.
// Bytes after it are not the table's: a last page that came with more bytes
// than the terminal holds.
std::optional<int> ROUTER_TABLE_END(const QByteArray& image);

// The БОИ settings parts: where a part is read and written and how long it is.
struct TBoiPart {
    const char* RD_ID;
    const char* WR_ID;
    uint16_t RD_START;
    uint16_t WR_START;
    uint16_t LENGTH;
};
inline constexpr TBoiPart BOI_PARTS[] = {
    {"rdParam_boi_1", "wrParam_boi_1", 0, 0, 128},
    {"rdParam_boi_2", "wrParam_boi_2", 129, 1, 128},
    {"rdParam_boi_dop", "wrParam_boi_dop", 258, 2, 1},
};
// The read that completes part 0…2 answered short: served start + 128 and the
// bytes still missing (at most 128), given the bytes received so far. Nothing
// when the part is complete, for the additional byte (never continued) and
// for a part outside 0…2.
std::optional<TPage> BOI_CONTINUATION(int part, uint16_t servedStart, int received);

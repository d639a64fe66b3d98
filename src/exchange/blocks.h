#pragma once
// The table of blocks: one row per record the program reads from the
// terminal, with everything the exchange, the read-all sequence, the archive
// and the windows need to know about it — its read and write requests, the
// window that shows it, the answer sizes it takes, the texts shown when it
// has been read or written, its progress step, its read-all stage, its
// archive key, and the actions that read and write it. A new block window is
// one row here, its editor and its form.
#include "exchange/forms.h"
#include "exchange/state.h"
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class TDeviceImage;

enum class TBlockId : uint8_t {
    // Control unit and front panel
    Context,
    Jki,
    VerPui,
    ContextPui,
    RevPui,
    RevBu,
    Formular,
    Param,
    ParamPui,
    // Channel modules
    ParamVh,
    ParamOkPrm,
    ParamOkPrd,
    ParamOkSerPrd,
    ParamDsPrm,
    ParamDsPrd,
    ParamDsSerPrd,
    ParamTchPrm,
    ParamTchPrd,
    ParamKd,
    ContextPrm,
    ContextPrd,
    Indik,
    Router,
    NchsBuk,
    RegTx,
    // Interface blocks of the rack (one copy per slot)
    ContextIn,
    ParamIn,
    ContextOut,
    ParamOut,
    ContextIn16,
    ParamIn16,
    ContextOut16,
    ParamOut16,
    ContextSign,
    ParamSign,
    ContextSdh,
    ParamSdh,
    ContextTaAts,
    ParamTaAts,
    ContextMmo,
    ParamMmo,
    ContextBoi,
    ParamBoi, // three parts, read and written one by one
    // Auxiliary command module and its blocks (one copy per module slot)
    ContextBmk,
    FormularBmk,
    ParamBmk,
    ParamBmkPrd,
    ParamBmkPrm,
    NchsBmk,
    Koef1BmkPrm,
    Koef2BmkPrm,
    PorogBmkPrm,
    IzmBmkPrm,
    KoefPrm2,
    ContextUm,
    ParamUm,
    CoefUm,
    CoefLf,
    ContextVch1,
    ParamVch1,
    ContextVch2,
    ParamVch2,
    COUNT
};

// How a block's station is found, and so which copy an answer fills.
enum class TSlotRule : uint8_t {
    None, // one record for the terminal
    Rack, // one copy per rack slot 0…7
    Bmk,  // one copy per auxiliary module slot 0…4
};

// When the block may be written (the control unit's mode byte SUPER, or the
// auxiliary module's own).
enum class TWriteGate : uint8_t {
    Linked,      // whenever the terminal answers
    NotInWork,   // SUPER ≠ 1 (the take-out dialog runs while in work)
    TakenOut,    // SUPER = 2
    BmkTakenOut, // the auxiliary module's SUPER = 2 (it is taken out on its own)
};

// A window that shows the record too, with the text for its panel 1.
struct TAlsoShown {
    TFormId form = TFormId::main;
    const char* text = nullptr; // nullptr: redraw only
};

struct TBlockDef {
    TBlockId id;
    const char* name;   // the block's short name (logs, tests)
    const char* rdId;   // its read request; nullptr when it is never read
    const char* wrId;   // its write request; nullptr when it is never written
    TFormId form;       // the window that shows and edits it
    TSlotRule slotRule;
    // Answers: at least minLen bytes (-1: the bytes asked), at most maxLen;
    // shortLen: a documented shorter answer of older firmware (the missing
    // tail is zeroed), 0 when there is none.
    int minLen;
    int maxLen;
    int shortLen;
    const char* readText;  // panel 1 of the window after a read; nullptr: none
    std::array<TAlsoShown, 2> alsoShown;
    const char* writeText; // panel 1 of the window after a confirmed write
    bool writeSlotNumber;  // the write text is followed by the slot number 1…8
    bool markSave;         // a confirmed write sets FLAG_SAVE_PARAM
    int readStep;          // main progress bar step (of 14) when a read is queued; 0: none
    int writeStep;         // … when a write is sent
    int stage;             // the read-all stage that reads it; 0: none (slot stages: see below)
    const char* archiveKey; // nullptr: saved under its slot's key, or not at all
    const char* readAction; // the actions that read and write it ("aReadParamKd")
    const char* writeAction;
    TWriteGate gate;
    bool takeOut;  // a write goes through the take-out dialog while the terminal is in work
    bool paged;    // read and written in 128-byte pages
    bool progress; // an answer hides the progress bars of its window and the main window
};

// Every row, in the order of TBlockId.
std::span<const TBlockDef> BLOCKS();
const TBlockDef& BLOCK(TBlockId id);
// The row read by / written by an identifier; nullptr for none.
const TBlockDef* BLOCK_BY_READ(const QString& rdId);
const TBlockDef* BLOCK_BY_WRITE(const QString& wrId);
const TBlockDef* BLOCK_BY_ACTION(const QString& action);
// The row a read-all stage 2…17 or 26…31 reads; nullptr for another stage.
const TBlockDef* BLOCK_BY_STAGE(int stage);

// The blocks of an interface-block or auxiliary-module window kind, read in
// this order when the window is opened or its slot is read by the read-all
// sequence: context, then settings. Empty for other windows.
std::span<const TBlockId> WINDOW_BLOCKS(TFormId form);
// The window kind of an interface block (by the rack kind code), or of an
// auxiliary-module block; nullopt when the kind has no window with reads.
std::optional<TFormId> RACK_FORM(uint8_t tip);
std::optional<TFormId> BMK_FORM(uint8_t tip);

// The records an archive file fills: its key's rows (a slot block's key
// names the block of the slot it was loaded for, "Param_in3" slot 2).
struct TBlockSlot {
    TBlockId block;
    int slot;
    friend bool operator==(const TBlockSlot&, const TBlockSlot&) = default;
};
std::vector<TBlockSlot> BLOCKS_OF_ARCHIVE_KEY(const QString& key, int slot);

// Whether an answer of n bytes to a read of the block is taken (asked: the
// bytes the request asked for).
bool ACCEPTS(const TBlockDef& b, int n, int asked);

// --- The records ---
// Size of the block's record (the routing table: its largest size); 0 for a
// block without one (the display lines).
size_t RECORD_SIZE(TBlockId id);
// The record of a slot (ignored for TSlotRule::None) as bytes (the routing
// table: its bytes in use); empty when the slot is out of range or the block
// has no record.
QByteArray RECORD_BYTES(const TDeviceImage& d, TBlockId id, int slot);
// Replaces the record with an answer: n bytes, the tail beyond them zeroed.
// Bytes beyond the record are not taken. A settings answer that leaves out
// the checksum word gets the word computed over the bytes it holds. False
// (nothing changed) for a slot out of range or a block without a record.
bool STORE_RECORD(TDeviceImage& d, TBlockId id, int slot, const uint8_t* data, int n, bool checksumLeftOut = false);

// The slot whose copy an answer from a station fills: rack stations 32…39 →
// 0…7, module stations 16…20 → 0…4 ("ВЧ2" answers at 17: slot 1); -1 for a
// block without copies.
int SLOT_OF_STATION(TSlotRule rule, uint8_t station);

/*
 * Turns a request identifier and its arguments into a filled TReq_mb, and works out how a transfer
 * too long for one packet is split. SET_REQ_BY_ID finds the row in a constant table, settles
 * station, start and count from it and the arguments, and hands them to SET_RD_REQ or SET_WR_REQ,
 * which add the defaults and the waiting time. The planning functions for stripes, pages, events
 * and the routing table keep no state: the caller carries the position from one step to the next.
 * WRITE_STRIPE_REQUEST is the one function here that also queues what it has built.
 */
#include "exchange/catalogue.h"
#include <algorithm>
#include <array>

namespace {

// Short aliases for the table's columns: identifier, direction, station rule, station, function
// code, start, byte count, required arguments, optional arguments. The byte count is the default
// and also the upper limit for a count given by the caller.
constexpr auto R = moRead;
constexpr auto W = moWrite;
// The station column is used for FIXED rows only. RACK and BMK rows carry 0 there, because their
// station is worked out from the slot when the request is built.
constexpr auto FIXED = TStationRule::FIXED;
constexpr auto RACK = TStationRule::RACK_SLOT;
constexpr auto BMK = TStationRule::BMK_SLOT;

// Short names of the function codes used in the table.
constexpr uint8_t RD_RAM = READ_DATA_HOST_RAM;
constexpr uint8_t WR_RAM = WRITE_DATA_HOST_RAM;
constexpr uint8_t RD_EE = READ_DATA_HOST_EEPROM;
constexpr uint8_t WR_EE = WRITE_DATA_HOST_EEPROM;
constexpr uint8_t RD_DSP = READ_DATA_DSP_DM;
constexpr uint8_t WR_DSP = WRITE_DATA_DSP_DM;
constexpr uint8_t CTRL = WRITE_HOST_CONTROL_REG;

// Stripe addresses advance in words while a request counts bytes, hence the factor of 2: 124 words
// are asked for as 248 bytes.
constexpr uint16_t STRIPE_BYTES = 2 * STRIPE_WORDS; // 248

// clang-format off
constexpr std::array CATALOGUE = std::to_array<TReqDef>({
    // Main window: control unit and front panel.
    {"rdContext",       R, FIXED, STATION_BU,  RD_RAM, RAM_ADDR(VIRT_PAGE_CONTEXT, 0), 80, ARG_CONTEXT},
    {"rdJKI",           R, FIXED, STATION_PUI, RD_RAM, RAM_ADDR(VIRT_PAGE_DISP, 0), 81},
    {"rdVerPui",        R, FIXED, STATION_PUI, RD_RAM, BEG_ADR_VERS_PUI, 1},
    {"rdContextPui",    R, FIXED, STATION_PUI, RD_RAM, RAM_ADDR(VIRT_PAGE_NARAB, 0), 4},
    {"rdRevPui",        R, FIXED, STATION_PUI, RD_RAM, RAM_ADDR(VIRT_PAGE_REVISION, 0), 4},
    {"rdRevBu",         R, FIXED, STATION_BU,  RD_RAM, RAM_ADDR(VIRT_PAGE_REVISION, 0), 4},
    {"rdFormular",      R, FIXED, STATION_BU,  RD_RAM, RAM_ADDR(VIRT_PAGE_FORMULAR, 0), 16},
    {"rdIndik",         R, FIXED, STATION_BU,  RD_RAM, RAM_ADDR(VIRT_PAGE_INDIK, 0), 160},
    // The whole 15-byte context: the relay-protection codes are its last byte.
    {"rdContextPrm",    R, FIXED, STATION_BU,  RD_RAM, RAM_ADDR(VIRT_PAGE_CONTEXT_PRM, 0), 15},
    {"rdContextPrd",    R, FIXED, STATION_BU,  RD_RAM, RAM_ADDR(VIRT_PAGE_CONTEXT_PRD, 0), 6},
    {"rdParam",         R, FIXED, STATION_BU,  RD_EE, 16, 41},
    {"wrParam",         W, FIXED, STATION_BU,  WR_EE, 16, 41},
    {"rdParamPui",      R, FIXED, STATION_PUI, RD_EE, 0, 16},
    {"wrParamPui",      W, FIXED, STATION_PUI, WR_EE, 0, 17},
    {"rdParamKd",       R, FIXED, STATION_BU,  RD_EE, 2, 14},
    {"wrParamKd",       W, FIXED, STATION_BU,  WR_EE, 2, 14},
    {"rdParamVh",       R, FIXED, STATION_BU,  RD_EE, 17, 40},
    {"wrParamVh",       W, FIXED, STATION_BU,  WR_EE, 17, 40},
    {"rdParamDsPrd",    R, FIXED, STATION_BU,  RD_EE, 21, 42},
    {"wrParamDsPrd",    W, FIXED, STATION_BU,  WR_EE, 21, 42},
    {"rdParamOKPrd",    R, FIXED, STATION_BU,  RD_EE, 22, 18},
    {"wrParamOkPrd",    W, FIXED, STATION_BU,  WR_EE, 22, 18},
    {"rdParamTchPrm",   R, FIXED, STATION_BU,  RD_EE, 23, 113},
    {"wrParamTchPrm",   W, FIXED, STATION_BU,  WR_EE, 23, 113},
    {"rdParamDsPrm",    R, FIXED, STATION_BU,  RD_EE, 24, 43},
    {"wrParamDsPrm",    W, FIXED, STATION_BU,  WR_EE, 24, 43},
    {"rdParamOKPrm",    R, FIXED, STATION_BU,  RD_EE, 25, 19},
    {"wrParamOkPrm",    W, FIXED, STATION_BU,  WR_EE, 25, 19},
    {"rdParamOkSerPrd", R, FIXED, STATION_BU,  RD_EE, 32, 9},
    {"wrParamOkSerPrd", W, FIXED, STATION_BU,  WR_EE, 32, 9},
    {"rdParamDsSerPrd", R, FIXED, STATION_BU,  RD_EE, 33, 9},
    {"wrParamDsSerPrd", W, FIXED, STATION_BU,  WR_EE, 33, 9},
    {"rdParamTchPrd",   R, FIXED, STATION_BU,  RD_EE, PAGED_TCH_PRD.ID, PAGE_BYTES, ARG_PAGE | ARG_COUNT},
    {"wrParamTchPrd",   W, FIXED, STATION_BU,  WR_EE, PAGED_TCH_PRD.ID, PAGE_BYTES, ARG_PAGE | ARG_COUNT},
    {"rdRouter",        R, FIXED, STATION_BU,  RD_EE, PAGED_ROUTER.ID, PAGE_BYTES, ARG_PAGE | ARG_COUNT},
    {"wrRouter",        W, FIXED, STATION_BU,  WR_EE, PAGED_ROUTER.ID, PAGE_BYTES, ARG_PAGE | ARG_COUNT},
    {"wrClock",         W, FIXED, STATION_BU,  WR_RAM, RAM_ADDR(VIRT_PAGE_CLOCK, 0), 8},
    {"wrSetWork",       W, FIXED, STATION_BU,  WRITE_HOST_SET_WORK, 0, 3},
    {"wrSetIdle",       W, FIXED, STATION_BU,  WRITE_HOST_SET_IDLE, 0, 3},
    {"wrSetTest",       W, FIXED, STATION_BU,  WRITE_HOST_SET_TEST, 0, 3},
    {"wrSetControl",    W, FIXED, STATION_BU,  CTRL, 0, 3},
    {"rdEventBuf",      R, FIXED, STATION_PUI, READ_DATA_HOST_EVENT_BUF, 0, 0, ARG_START},
    {"wrEventTail",     W, FIXED, STATION_PUI, WRITE_TAIL_EVENT_BUF, 0, 3},

    // Command receiver and transmitter windows.
    {"wrStartOsc",      W, FIXED, STATION_BU,  WR_DSP, DSP_OSC_ORDER, 28},
    {"rdEndOsc",        R, FIXED, STATION_BU,  RD_DSP, DSP_OSC_READY, 2},
    {"rdOscPrm",        R, FIXED, STATION_BU,  RD_DSP, 0, STRIPE_BYTES, ARG_START | ARG_COUNT},
    {"rdOscPrd",        R, FIXED, STATION_BU,  RD_DSP, 0, STRIPE_BYTES, ARG_START | ARG_COUNT},
    {"rdDataDsp",       R, FIXED, STATION_BU,  RD_DSP, 0, MAX_GIST_BYTES, ARG_START | ARG_COUNT},
    {"rdNchs_buk",      R, FIXED, STATION_BU,  RD_RAM, RAM_ADDR(VIRT_PAGE_NCHS, 0), 15},
    {"wrNchs_buk",      W, FIXED, STATION_BU,  WR_RAM, RAM_ADDR(VIRT_PAGE_NCHS, 0), 0},
    {"rdRegTx",         R, FIXED, STATION_BU,  RD_DSP, DSP_REG_TX, 8},
    {"wrTest1",         W, FIXED, STATION_BU,  CTRL, 0, 16},
    {"wrTest2",         W, FIXED, STATION_BU,  CTRL, 0, 4},
    {"wrTest3",         W, FIXED, STATION_BU,  CTRL, 0, 4},
    {"wrOffTest",       W, FIXED, STATION_BU,  CTRL, 0, 2},

    // Auxiliary command module.
    {"rdContext_bmk",   R, FIXED, STATION_BMK, RD_RAM, RAM_ADDR(VIRT_PAGE_CONTEXT, 0), 40},
    {"rdFormular_bmk",  R, FIXED, STATION_BMK, RD_RAM, RAM_ADDR(VIRT_PAGE_FORMULAR, 0), 16},
    {"rdKoef_prm2",     R, FIXED, STATION_BMK, RD_EE, 16, 4},
    {"wrKoef_prm2",     W, FIXED, STATION_BMK, WR_EE, 16, 4},
    {"wrSetWorkBmk",    W, FIXED, STATION_BMK, WRITE_HOST_SET_WORK, 0, 3},
    {"wrSetIdleBmk",    W, FIXED, STATION_BMK, WRITE_HOST_SET_IDLE, 0, 3},
    {"rdParam_bmk",     R, FIXED, STATION_BMK, RD_EE, 16, 22},
    {"wrParam_bmk",     W, FIXED, STATION_BMK, WR_EE, 16, 22},
    {"rdParamBmkPrd",   R, FIXED, STATION_BMK, RD_EE, 31, 10},
    {"wrParamBmkPrd",   W, FIXED, STATION_BMK, WR_EE, 31, 12},
    {"rdParamBmkPrm",   R, FIXED, STATION_BMK, RD_EE, 32, 12},
    {"wrParamBmkPrm",   W, FIXED, STATION_BMK, WR_EE, 32, 14},
    {"rdKoef1BmkPrm",   R, FIXED, STATION_BMK, RD_EE, 33, 8},
    {"wrKoef1BmkPrm",   W, FIXED, STATION_BMK, WR_EE, 33, 8},
    {"rdKoef2BmkPrm",   R, FIXED, STATION_BMK, RD_EE, 34, 8},
    {"wrKoef2BmkPrm",   W, FIXED, STATION_BMK, WR_EE, 34, 8},
    {"rdPorogBmkPrm",   R, FIXED, STATION_BMK, RD_EE, 35, 4},
    {"wrPorogBmkPrm",   W, FIXED, STATION_BMK, WR_EE, 35, 4},
    {"rdIzmBmkPrm",     R, FIXED, STATION_BMK, RD_RAM, RAM_ADDR(VIRT_PAGE_IZM_BMK, 0), 13},
    {"rdNchs_bmk",      R, FIXED, STATION_BMK, RD_RAM, RAM_ADDR(VIRT_PAGE_NCHS, 0), 15},
    {"wrNchs_bmk",      W, FIXED, STATION_BMK, WR_RAM, RAM_ADDR(VIRT_PAGE_NCHS, 0), 0},
    {"wrStartOsc_bmk",  W, FIXED, STATION_BMK, WR_DSP, DSP_OSC_ORDER, 28},
    {"rdEndOsc_bmk",    R, FIXED, STATION_BMK, RD_DSP, DSP_OSC_READY, 2},
    {"rdOscPrm_bmk",    R, FIXED, STATION_BMK, RD_DSP, 0, STRIPE_BYTES, ARG_START | ARG_COUNT},

    // Interface blocks of the rack. Settings reads leave out the checksum word.
    {"rdContext_in",       R, RACK, 0, RD_RAM, 0, 12},
    {"rdParam_in",         R, RACK, 0, RD_EE, 0, 30},
    {"wrParam_in",         W, RACK, 0, WR_EE, 0, 32},
    {"wrControlReg_in",    W, RACK, 0, CTRL, 0, 3},   // ВХ and ВХ16
    {"rdContext_out",      R, RACK, 0, RD_RAM, 0, 13},
    {"rdParam_out",        R, RACK, 0, RD_EE, 0, 30},
    {"wrParam_out",        W, RACK, 0, WR_EE, 0, 32},
    {"wrControlReg_out",   W, RACK, 0, CTRL, 0, 3},
    {"rdContext_in16",     R, RACK, 0, RD_RAM, 0, 32},
    {"rdParam_in16",       R, RACK, 0, RD_EE, 0, 34},
    {"wrParam_in16",       W, RACK, 0, WR_EE, 0, 36},
    {"rdContext_out16",    R, RACK, 0, RD_RAM, 0, 18},
    {"rdParam_out16",      R, RACK, 0, RD_EE, 0, 35},
    {"wrParam_out16",      W, RACK, 0, WR_EE, 0, 37},
    {"wrControlReg_out16", W, RACK, 0, CTRL, 0, 3},
    {"rdContext_sign",     R, RACK, 0, RD_RAM, 0, 9},
    {"rdParam_sign",       R, RACK, 0, RD_EE, 0, 5},
    {"wrParam_sign",       W, RACK, 0, WR_EE, 0, 7},
    {"wrControlReg_sign",  W, RACK, 0, CTRL, 0, 3},
    {"rdContext_sdh",      R, RACK, 0, RD_RAM, 0, 64},
    {"rdParam_sdh",        R, RACK, 0, RD_EE, 0, 22},
    {"wrParam_sdh",        W, RACK, 0, WR_EE, 0, 24},
    {"wrControlReg_sdh",   W, RACK, 0, CTRL, 0, 3},
    {"rdContext_ta_ats",   R, RACK, 0, RD_RAM, 0, 15},
    {"rdParam_ta_ats",     R, RACK, 0, RD_EE, 0, 24},
    {"wrParam_ta_ats",     W, RACK, 0, WR_EE, 0, 26},
    {"wrControlReg_ta_ats",W, RACK, 0, CTRL, 0, 3},
    {"rdContext_mmo",      R, RACK, 0, RD_RAM, 0, 8},
    {"rdParam_mmo",        R, RACK, 0, RD_EE, 0, 11},
    {"wrParam_mmo",        W, RACK, 0, WR_EE, 0, 13},
    {"rdContext_boi",      R, RACK, 0, RD_RAM, 0, 48},
    {"wrContext_boi",      W, RACK, 0, WR_RAM, 0, 2},
    {"rdDsp_boi",          R, RACK, 0, RD_DSP, DSP_BOI_RETR, 32, ARG_START},
    {"rdParam_boi_1",      R, RACK, 0, RD_EE, BOI_PARTS[0].RD_START, PAGE_BYTES, 0, ARG_START | ARG_COUNT},
    {"rdParam_boi_2",      R, RACK, 0, RD_EE, BOI_PARTS[1].RD_START, PAGE_BYTES, 0, ARG_START | ARG_COUNT},
    {"rdParam_boi_dop",    R, RACK, 0, RD_EE, BOI_PARTS[2].RD_START, 1},
    {"wrParam_boi_1",      W, RACK, 0, WR_EE, BOI_PARTS[0].WR_START, PAGE_BYTES},
    {"wrParam_boi_2",      W, RACK, 0, WR_EE, BOI_PARTS[1].WR_START, PAGE_BYTES},
    {"wrParam_boi_dop",    W, RACK, 0, WR_EE, BOI_PARTS[2].WR_START, 1},

    // Blocks of the auxiliary module: "УМ" and "ВЧ1" by slot, "ВЧ2" fixed.
    {"rdContext_um",       R, BMK, 0, RD_RAM, 0, 53},
    {"rdParam_um",         R, BMK, 0, RD_EE, 0, 7},
    {"wrParam_um",         W, BMK, 0, WR_EE, 0, 9},
    {"wrContext_um",       W, BMK, 0, WR_RAM, 0, 1},
    {"rdCoefUm_um",        R, BMK, 0, CODE_READ_KOEF_UM, 0, 8},
    {"rdCoefLf_um",        R, BMK, 0, CODE_READ_KOEF_LF, 0, 8},
    {"wrCoefUm_um",        W, BMK, 0, CODE_WRITE_KOEF_UM, 0, 8},
    {"wrCoefLf_um",        W, BMK, 0, CODE_WRITE_KOEF_LF, 0, 8},
    {"wrULf_um",           W, BMK, 0, CODE_CALIBR_LF_WRITE, 0, 4},
    {"rdContext_vch1",     R, BMK, 0, RD_RAM, 0, 34},
    {"rdParam_vch1",       R, BMK, 0, RD_EE, 0, 12},
    {"wrParam_vch1",       W, BMK, 0, WR_EE, 0, 14},
    {"wrControlReg_vch1",  W, BMK, 0, CTRL, 0, 3},
    {"rdContext_vch2",     R, FIXED, STATION_VCH2, RD_RAM, 0, 13},
    {"rdParam_vch2",       R, FIXED, STATION_VCH2, RD_EE, 0, 7},
    {"wrParam_vch2",       W, FIXED, STATION_VCH2, WR_EE, 0, 9},
});
// clang-format on

} // namespace

// Maps a rack slot to its station, so slot 3 answers at 35. A slot out of range gives nullopt,
// which makes SET_REQ_BY_ID refuse the request instead of addressing some other station.
std::optional<uint8_t> RACK_STATION(int slot)
{
    if (slot < 0 || slot >= N_RACK_SLOTS)
        return std::nullopt;
    return uint8_t(32 + slot);
}

// The same for the auxiliary module's slots: slot 0 is station 16 and slot 4 is station 20. The
// "vch2" rows do not pass through here, since their station is fixed in the table.
std::optional<uint8_t> BMK_STATION(int slot)
{
    if (slot < 0 || slot >= N_BMK_SLOTS)
        return std::nullopt;
    return uint8_t(16 + slot);
}

// The span refers to a constant table that lives as long as the program, so it may be kept.
std::span<const TReqDef> REQ_CATALOGUE()
{
    return CATALOGUE;
}

// A linear search with a case-sensitive comparison: the table spells "rdParamOKPrd" but
// "wrParamOkPrd", so an identifier must be passed exactly as its row has it. The pointer refers
// into the constant table and must not be freed; nullptr means there is no such row.
const TReqDef* FIND_REQ(const QString& id)
{
    for (const TReqDef& d : CATALOGUE)
        if (id == QLatin1String(d.ID))
            return &d;
    return nullptr;
}

// Builds the request from its row. Every check comes before the first write to req, so when false
// is returned req is as it was. Keep that order when adding a check.
bool SET_REQ_BY_ID(TReq_mb& req, const QString& id, const TReqArgs& args)
{
    const TReqDef* d = FIND_REQ(id);
    if (!d)
        return false;
    // Stays empty when a slot rule is given a slot out of range; the test after the switch then
    // covers both slot rules at once.
    std::optional<uint8_t> station;
    switch (d->RULE) {
    case TStationRule::FIXED:
        station = d->ADRESS;
        break;
    case TStationRule::RACK_SLOT:
        station = RACK_STATION(args.SLOT);
        break;
    case TStationRule::BMK_SLOT:
        station = BMK_STATION(args.SLOT);
        break;
    }
    if (!station)
        return false;

    // ARGS are the arguments a row demands, OPT_ARGS those it merely accepts. An argument in
    // neither set is refused below rather than ignored, so a caller's mistake does not end in a
    // request for the wrong bytes.
    const uint8_t allowed = d->ARGS | d->OPT_ARGS;
    uint16_t start = d->BEG_ADRESS;
    uint16_t count = d->COUNT_BYTE;
    // The 80 bytes in the row are only the longest case; the real count depends on the front
    // panel's version.
    if (d->ARGS & ARG_CONTEXT)
        count = CONTEXT_COUNT(args.VERS_PO_PUI);
    // For a paged row BEG_ADRESS holds the number of the EEPROM block, not a complete address; the
    // page is joined to it here.
    if (d->ARGS & ARG_PAGE) {
        if (args.PAGE < 0 || args.PAGE >= MAX_PAGES)
            return false;
        start = EEPROM_ADDR(uint8_t(args.PAGE), uint8_t(d->BEG_ADRESS));
    }
    // A negative value means "not given". Without a start, a row that demands one fails, and a row
    // that only accepts one, such as "rdParam_boi_1", keeps its own BEG_ADRESS.
    if (args.START >= 0) {
        if (!(allowed & ARG_START) || args.START > 0xFFFF)
            return false;
        start = uint16_t(args.START);
    } else if (d->ARGS & ARG_START) {
        return false;
    }
    // Same rule for the count, with the row's own count as the ceiling: "rdOscPrm" takes 248 bytes
    // but refuses 249. Zero counts as given.
    if (args.COUNT >= 0) {
        if (!(allowed & ARG_COUNT) || args.COUNT > d->COUNT_BYTE)
            return false;
        count = uint16_t(args.COUNT);
    } else if (d->ARGS & ARG_COUNT) {
        return false;
    }

    if (d->MODE == moRead)
        SET_RD_REQ(req, *station, d->CODE_FUNC, start, count, id);
    else
        SET_WR_REQ(req, *station, d->CODE_FUNC, start, count, id);
    return true;
}

// Puts every field this module handles into a known state, so a reused request carries nothing
// over from its previous use. When called through SET_RD_REQ, only the mode and FAUTO_REPEAT keep
// these values; setFive replaces the rest.
void SET_DEF_RD(TReq_mb& req)
{
    req.FAUTO_REPEAT = false;
    req.FCOUNT_IN_WAITE = 20;
    req.FCOUNT_REPEAT = 2;
    req.FADRESS = STATION_PUI;
    req.FCOUNT_BYTE = 97;
    req.FBEG_ADRESS = 0;
    req.FCODE_FUNC = READ_DATA_HOST_RAM;
    req.SETMODE_OP(moRead);
    req.FID.clear();
}

// The counterpart for writes: it starts from the control unit's station and a wait of 40 instead
// of 20.
void SET_DEF_WR(TReq_mb& req)
{
    req.FAUTO_REPEAT = false;
    req.FCOUNT_IN_WAITE = 40;
    req.FCOUNT_REPEAT = 2;
    req.FADRESS = STATION_BU;
    req.FCOUNT_BYTE = 0;
    req.FBEG_ADRESS = 0;
    req.FCODE_FUNC = WRITE_DATA_HOST_EEPROM;
    req.SETMODE_OP(moWrite);
    req.FID = QStringLiteral("wrParamPrc");
}

// Gives the wait and the number of repeats for a function code. Writes wait longer than reads, and
// EEPROM and FRAM writes longest, at 60. Any mode other than moRead is treated as a write, and a
// code without its own case gets the default of its direction.
TWaitRepeat WAIT_BY_FUNC(TMode_operate mode, uint8_t func)
{
    if (mode == moRead) {
        switch (func) {
        case READ_DATA_DSP_DM:
            return {40, 2};
        case READ_DATA_HOST_RAM:
            return {30, 2};
        case READ_DATA_HOST_EEPROM:
            return {40, 2};
        case READ_DATA_HOST_EVENT_BUF:
            // Repeated like the others: the repeat carries the same sequence
            // number, so the terminal sends the lost packet again. A read
            // with the next number would confirm a packet never received.
            return {30, 2};
        case READ_DATA_SERIAL_FRAM:
            return {40, 2};
        default:
            return {20, 2};
        }
    }
    switch (func) {
    case WRITE_DATA_HOST_RAM:
        return {40, 2};
    case WRITE_DATA_HOST_EEPROM:
    case WRITE_DATA_SERIAL_FRAM:
        return {60, 2};
    default:
        return {40, 2};
    }
}

namespace {
// Fills the five fields that tell one request from another, then the timing. The wait is looked up
// by req.FMODE, so the mode must already be set when this is called.
void setFive(TReq_mb& req, uint8_t station, uint8_t func, uint16_t start, uint16_t count, const QString& id)
{
    req.FADRESS = station;
    req.FCODE_FUNC = func;
    req.FBEG_ADRESS = start;
    req.FCOUNT_BYTE = count;
    req.FID = id;
    const TWaitRepeat w = WAIT_BY_FUNC(req.FMODE, func);
    req.FCOUNT_IN_WAITE = w.WAIT;
    req.FCOUNT_REPEAT = w.REPEAT;
}
} // namespace

void SET_RD_REQ(TReq_mb& req, uint8_t station, uint8_t func, uint16_t start, uint16_t count, const QString& id)
{
    // The defaults must come first: they set the mode that setFive reads, and they would overwrite
    // the station, address and identifier if they ran after it.
    SET_DEF_RD(req);
    setFive(req, station, func, start, count, id);
}

void SET_WR_REQ(TReq_mb& req, uint8_t station, uint8_t func, uint16_t start, uint16_t count, const QString& id)
{
    SET_DEF_WR(req);
    setFive(req, station, func, start, count, id);
}

// Front panels from version 50 on take the full 80-byte context; 49 and below, including a zero or
// negative version, get the 40-byte one.
uint16_t CONTEXT_COUNT(int versPoPui)
{
    return versPoPui >= 50 ? 80 : 40;
}

// Decides what follows an event buffer answer. The address here is a packet's sequence number, not
// a byte offset, so it grows by 1 whatever the packet's length, and wraps from 0xFFFF to 0. An
// answer longer than EVENT_PACKET is ignored and the number stays, so the same packet is asked for
// again.
TEventStep EVENT_STEP(uint16_t servedStart, int n)
{
    TEventStep s;
    if (n > EVENT_PACKET) {
        s.IGNORED = true;
        s.NEXT_ADDR = servedStart;
        return s;
    }
    s.FULL = n == EVENT_PACKET;
    s.NEXT_ADDR = uint16_t(servedStart + 1);
    return s;
}

// Plans one stripe of a long DSP read; remaining and address are in words, COUNT in bytes. For 300
// words from 0x1000 the stripes are 248 bytes at 0x1000, 248 at 0x107C and 104 at 0x10F8, leaving
// 176, 52 and 0 words.
TStripePlan PLAN_STRIPE(int remaining, uint16_t address)
{
    TStripePlan p;
    if (remaining <= 0 || address > MAX_STRIPE_ADDRESS)
        return p;
    // An address of at most 0xFF83 leaves room for a whole stripe below 0x10000.
    const int n = std::min(remaining, STRIPE_WORDS);
    p.QUEUED = true;
    p.START = address;
    p.COUNT = uint16_t(2 * n);
    p.REMAINING = remaining - n;
    p.NEXT_ADDRESS = uint16_t(address + n);
    // Compared with the amount before this stripe, so exactly 124 remaining words make a last
    // stripe with nothing to follow.
    p.MORE = remaining > STRIPE_WORDS;
    return p;
}

// Queues the next stripe and moves the caller's position. True means that more stripes remain.
// False covers both the last stripe and a failure; they differ in remaining, which is 0 after the
// last stripe and unchanged after a failure. The identifier must name a row that takes both a
// start and a count.
bool WRITE_STRIPE_REQUEST(TReq_mb& req, const QString& id, int& remaining, uint16_t& address)
{
    const TStripePlan p = PLAN_STRIPE(remaining, address);
    if (!p.QUEUED || !SET_REQ_BY_ID(req, id, {.START = p.START, .COUNT = p.COUNT}))
        return false;
    if (!req.WRITE_REQUEST()) // the queue refused it: nothing advances, the caller may try again
        return false;
    remaining = p.REMAINING;
    address = p.NEXT_ADDRESS;
    return p.MORE;
}

// A record shorter than a page is asked for by its own size, so the first request never reaches
// past MAX_BYTES.
TPage FIRST_READ_PAGE(const TPagedBlock& b)
{
    return {EEPROM_ADDR(0, b.ID), uint16_t(std::min<int>(PAGE_BYTES, b.MAX_BYTES))};
}

// Judges one answer of a paged read: whether to store it, at which offset, and which page to ask
// for next. For a 300-byte record, a full answer to page 1 is stored at offset 128, and page 2 is
// asked for with at most 44 bytes.
TPagedReadStep PAGED_READ_STEP(const TPagedBlock& b, uint16_t servedStart, int n)
{
    TPagedReadStep s;
    // The block number inside the served address must match, so an answer that belongs to another
    // block is not stored in this record. The step returned then neither stores nor continues.
    if (n < 0 || n > PAGE_BYTES || EEPROM_BLOCK(servedStart) != b.ID)
        return s;
    const int offset = EEPROM_PAGE(servedStart) * PAGE_BYTES;
    if (offset + n > b.MAX_BYTES) // never past the record
        return s;
    s.STORE = true;
    s.OFFSET = offset;
    const int next = offset + PAGE_BYTES;
    // A short page marks the end of the data, so only a full one leads on. A full page that ends
    // exactly at MAX_BYTES stops as well.
    if (n == PAGE_BYTES && next < b.MAX_BYTES)
        s.NEXT = TPage{EEPROM_ADDR(uint8_t(EEPROM_PAGE(servedStart) + 1), b.ID),
            uint16_t(std::min<int>(b.NEXT_COUNT, b.MAX_BYTES - next))};
    return s;
}

// Lists the pages a read of size bytes would take by running PAGED_READ_STEP on the answers to be
// expected, so the plan cannot drift from the real sequence. The first page is listed even for
// size 0. With NEXT_COUNT at 128 and a larger MAX_BYTES, 256 bytes take three pages: the second is
// full, so a third is asked for and comes back empty.
std::vector<TPage> PLAN_PAGED_READ(const TPagedBlock& b, int size)
{
    std::vector<TPage> pages;
    size = std::clamp(size, 0, int(b.MAX_BYTES));
    std::optional<TPage> page = FIRST_READ_PAGE(b);
    while (page) {
        pages.push_back(*page);
        const int offset = EEPROM_PAGE(page->START) * PAGE_BYTES;
        // The length of the answer to expect: what is left of the data from this page on, but no
        // more than was asked.
        const int answer = std::clamp(size - offset, 0, int(page->COUNT));
        page = PAGED_READ_STEP(b, page->START, answer).NEXT;
    }
    return pages;
}

// Splits a write into pages: 300 bytes become 128, 128 and 44. The total is known here, so 256
// bytes make just two pages, without the empty one a read may need. A total that is not positive
// or is above WRITE_MAX gives no pages at all, rather than a cut-off write.
std::vector<TPage> PLAN_PAGED_WRITE(const TPagedBlock& b, int total)
{
    std::vector<TPage> pages;
    if (total <= 0 || total > b.WRITE_MAX)
        return pages;
    for (int p = 0; p * PAGE_BYTES < total; ++p)
        pages.push_back({EEPROM_ADDR(uint8_t(p), b.ID), uint16_t(std::min(PAGE_BYTES, total - p * PAGE_BYTES))});
    return pages;
}

// Finds the length of the routing table at the start of a buffer, counting its closing 0; bytes
// after that are not looked at. The bytes 1 2 0 3 0 5 6 0 0 hold the inputs 1 2, the outputs 3 and
// one record 5 6, and give 9. A table without records is valid: 1 0 3 0 0 gives 5.
std::optional<int> ROUTER_TABLE_END(const QByteArray& image)
{
    const int n = int(image.size());
    int pos = 0;
    for (int list = 0; list < 2; ++list) { // inputs, outputs: never empty
        if (pos >= n || image[pos] == 0)
            return std::nullopt;
        while (pos < n && image[pos] != 0)
            ++pos;
        // The list ran to the end of the buffer without its closing 0, so the table is incomplete.
        if (pos == n)
            return std::nullopt;
        ++pos;
    }
    // Records are closed by a 0; a 0 where a record would start ends the table.
    while (pos < n) {
        if (image[pos] == 0)
            return pos + 1;
        while (pos < n && image[pos] != 0)
            ++pos;
        // After a record without its closing 0 this steps beyond n; the loop then ends and the
        // result is nullopt.
        ++pos;
    }
    return std::nullopt;
}

// Wraps a table for writing: a length word of n + 2, the table, then the checksum, both words low
// byte first. The table 01 00 becomes 04 00 01 00 01 00. An empty result means that the table was
// empty or too long.
QByteArray ROUTER_WRITE_IMAGE(const QByteArray& table)
{
    const int n = int(table.size());
    if (n < 1 || n + 2 > PAGED_ROUTER.MAX_BYTES)
        return {};
    // A 16-bit sum over the table's bytes alone, without the length word, wrapping at 65536. The
    // cast to uint8_t matters where char is signed: a byte of 0xFF would otherwise subtract 1
    // instead of adding 255.
    uint16_t sum = 0;
    for (char c : table)
        sum = uint16_t(sum + uint8_t(c));
    QByteArray image;
    image.reserve(n + 4);
    image.append(char((n + 2) & 0xFF)).append(char((n + 2) >> 8));
    image.append(table);
    image.append(char(sum & 0xFF)).append(char(sum >> 8));
    return image;
}

// Gives the follow-up request for a settings part longer than one page, or nullopt when the part
// is complete. With a LENGTH of 200 and 128 bytes received, 72 are asked for, 128 further on. The
// count is capped at a page, which is also the most that the "rdParam_boi_1" and "rdParam_boi_2"
// rows accept.
std::optional<TPage> BOI_CONTINUATION(int part, uint16_t servedStart, int received)
{
    if (part < 0 || part > 1) // the additional byte is never continued
        return std::nullopt;
    const int missing = BOI_PARTS[part].LENGTH - received;
    if (missing <= 0)
        return std::nullopt;
    return TPage{uint16_t(servedStart + PAGE_BYTES), uint16_t(std::min(missing, PAGE_BYTES))};
}
